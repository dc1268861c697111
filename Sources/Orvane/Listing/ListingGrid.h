#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include "Storage/UserDefaults.h"

#include <functional>
#include <memory>
#include <set>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace Orvane {

class HButton;
class HDropdown;
class ListingEditorStore;

// The store's grid as a table: one row per app and language, one column per chosen field after
// the "App · Language" column. Edits write the store's draft at once.
class ListingGridModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        ChangedRole = Qt::UserRole + 1,
        ErrorRole,
        LimitRole,
        TickedRole,
        // The first issue's level (an `IssueMark`), the first error's message, and every
        // message; the sizes apart: "13/100", over the limit, "13 B".
        IssueMarkRole,
        FirstErrorRole,
        CountRole,
        OverLimitRole,
        BytesRole,
        // The app's name and the language code, drawn one under the other.
        AppNameRole,
        LocaleRole,
    };
    enum class IssueMark { None, Error, Warning };
    // The tick of the row's selection, "App · Language", then one column per chosen field.
    static constexpr int tickColumn = 0;
    static constexpr int nameColumn = 1;
    static constexpr int firstField = 2;

    explicit ListingGridModel(ListingEditorStore &store, QObject *parent = nullptr);
    // Takes the store's rows and columns again; a shape change resets the model.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString fieldAt(int column) const;
    QString rowIDAt(int row) const;
    // The header's tick: on while the grid has rows and every one is ticked; switching it
    // ticks every row or none.
    bool allTicked() const;
    void setAllTicked(bool on);

private:
    ListingEditorStore &m_store;
    QStringList m_columns;
    int m_rows = 0;
};

// Draws a cell's value with its state (edited, over the limit) and its problem (the first
// issue's symbol, the first error's message), and edits it in a line editor over its field.
class ListingGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Where a field's cell draws its parts, for a cell whose error takes `errorLines` lines.
    struct CellParts {
        QRect field;
        QRect sizes;
        QRect symbol;
        QRect error;
    };
    // Where the app and language column draws its two lines.
    struct NameParts {
        QRect name;
        QRect locale;
    };

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // Where a row's tick is drawn in its cell.
    static QRect tickRect(const QRect &cell);
    static CellParts cellParts(const QRect &cell, int errorLines);
    static NameParts nameParts(const QRect &cell);
    // The first error's message as drawn in a cell `width` wide: at most two lines, the second
    // elided when the message runs longer.
    static QStringList errorLines(const QString &message, int width);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// The grid's column headers, with the tick that selects every row or none above the ticks.
class ListingGridHeader final : public QHeaderView {
    Q_OBJECT

public:
    ListingGridHeader(ListingGridModel *model, QWidget *parent = nullptr);
    QCheckBox *tick() const { return m_tick; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void placeTick();

    ListingGridModel *m_model;
    QCheckBox *m_tick;
};

// The store's grid drawn as a table, read-only, with a tick per row bound to the store's
// selection; the sheet adds editing and the cell menu and reloads the model when the store
// changes. On its own it shows a grid as it stands, for a page that only displays it.
class BulkGridView final : public QTableView {
    Q_OBJECT

public:
    explicit BulkGridView(ListingEditorStore &store, QWidget *parent = nullptr);
    ListingGridModel *gridModel() const { return m_model; }
    // The ids of the ticked rows: the store's selection.
    std::set<QString> selectedRowIDs() const;
    // Ticks exactly the rows with these ids; ids the grid lacks are ignored.
    void selectRowIDs(const std::set<QString> &ids);
    // The height that shows the header and every row without scrolling.
    int fullHeight() const;
    // A cell's editor is open.
    bool editing() const { return state() == EditingState; }

private:
    void sizeColumns();

    ListingEditorStore &m_store;
    ListingGridModel *m_model;
};

// "Edit several languages": the field choice, the bulk bar, the grid and its CSV buttons.
class ListingGridSheet final : public QDialog {
    Q_OBJECT

public:
    // The file to import, or none when the user cancelled; tests replace it.
    using ChooseFile = std::function<std::optional<QString>(QWidget *parent)>;

    static constexpr const char *bulkFieldKey = "bulkEdit.bulkField";
    static constexpr const char *bulkValueKey = "bulkEdit.bulkValue";

    // `settings`: where the bulk bar keeps its field and value (the app's own suite).
    ListingGridSheet(ListingEditorStore &store, std::shared_ptr<UserDefaults> settings = nullptr,
                     QWidget *parent = nullptr);
    QString bulkField() const;
    QString bulkValue() const;
    void render();
    BulkGridView *table() const { return m_table; }
    ListingGridModel *model() const { return m_model; }
    HButton *applyButton() const { return m_apply; }
    void setChooseFile(ChooseFile choose) { m_choose = std::move(choose); }
    // "Import CSV…": reads the chosen file into the grid.
    void importFile();
    // "Export CSV…".
    void exportFile();
    // "Apply to 2 Selected", or "Apply to all languages" with nothing selected.
    static QString applyTitle(std::size_t selected);
    // The ids of the ticked rows (the store's selection).
    std::set<QString> selectedRowIDs() const;
    // The cell menu's actions: "Fill Down", "Apply to All Selected Rows" and, for a changed
    // cell, "Revert to Current".
    QStringList cellActions(const QModelIndex &index) const;
    void runCellAction(const QModelIndex &index, const QString &action);
    QWidget *languageButtons() const { return m_languages; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void renderLanguages();
    QString remembered(const QString &key, const QString &fallback) const;
    void remember(const QString &key, const QString &value);

    ListingEditorStore &m_store;
    std::shared_ptr<UserDefaults> m_settings;
    QWidget *m_languages;
    QStringList m_languageCodes;
    std::vector<QCheckBox *> m_fieldChecks;
    HDropdown *m_bulkField;
    QLineEdit *m_bulkValue;
    HButton *m_apply;
    BulkGridView *m_table;
    ListingGridModel *m_model;
    ChooseFile m_choose;
};

} // namespace Orvane
