#pragma once

#include "Chat/PromptLibrary.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;

namespace Orvane {

class BotView;
class HButton;
class LazyColumn;
class ThemedLabel;

// One prompt of the library's list: its mascot, title (with a pencil when the prompt has a part
// to fill in), detail and an action mark; a click hands on the prompt with the app's name in it.
class PromptLibraryRow final : public QAbstractButton {
    Q_OBJECT

public:
    PromptLibraryRow(PromptLibraryItem item, const QString &appName, QWidget *parent = nullptr);

    const PromptLibraryItem &item() const { return m_item; }
    // The text the row hands on.
    QString resolved() const;
    bool hovered() const { return m_hover; }
    bool showsPencil() const;
    void setHovered(bool hover);

signals:
    void picked(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    PromptLibraryItem m_item;
    QString m_appName;
    QWidget *m_pencil = nullptr;
    bool m_hover = false;
};

// The prompt library's drawer: a search field, category chips and the matching prompts in one
// section per category. It keeps only what the user typed and picked since it was last reset;
// a choice goes out through `picked` (the host puts it in the composer and closes the drawer).
class PromptLibraryDrawer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int drawerWidth = 460;

    explicit PromptLibraryDrawer(QWidget *parent = nullptr);

    // "{app}" becomes the trimmed name, or "my app" without one; nothing else changes.
    static QString resolve(const QString &prompt, const QString &appName);
    // "1 prompt", "0 prompts".
    static QString countText(int count);

    // A fresh start for each opening: the whole library for `appName`, the search field focused.
    void reset(const QString &appName);

    QString query() const;
    void setQuery(const QString &query);
    const std::optional<PromptCategory> &category() const { return m_category; }
    // A chip's click: the chosen category, or back to all when it is already chosen.
    void chooseChip(std::optional<PromptCategory> category);
    // "Show all prompts".
    void showAll();
    // Return in the search field: the first result, when there is one.
    void pickFirst();

    // What is shown, for tests.
    struct Section {
        PromptCategory category;
        QStringList ids;
        bool operator==(const Section &) const = default;
    };
    const std::vector<Section> &sections() const { return m_sections; }
    QLineEdit *searchField() const { return m_field; }
    QAbstractButton *clearButton() const { return m_clear; }
    QAbstractButton *chip(std::optional<PromptCategory> category) const;
    QAbstractButton *closeButton() const { return m_close; }
    bool showsEmptyState() const;
    HButton *showAllButton() const { return m_showAll; }
    QString footerText() const;
    // The row of a prompt once it is made (rows are made as they scroll into view).
    PromptLibraryRow *row(const QString &id) const;
    QScrollArea *list() const { return m_scroll; }

signals:
    void picked(const QString &text);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One line of the list: a section header or a prompt.
    struct Entry {
        std::optional<PromptCategory> header;
        int count = 0;
        PromptLibraryItem item;
        bool operator==(const Entry &other) const
        {
            return header == other.header && (header || item.id == other.item.id) &&
                   count == other.count;
        }
    };

    void render();
    QWidget *makeEntry(int index, QWidget *parent);
    void placePinnedHeader();

    QString m_appName;
    std::optional<PromptCategory> m_category;
    std::vector<PromptLibraryItem> m_results;
    std::vector<Section> m_sections;
    std::vector<Entry> m_entries;

    QAbstractButton *m_close = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_field = nullptr;
    QAbstractButton *m_clear = nullptr;
    std::vector<std::pair<std::optional<PromptCategory>, QAbstractButton *>> m_chips;
    QStackedLayout *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    LazyColumn *m_column = nullptr;
    QWidget *m_pinned = nullptr;
    QWidget *m_empty = nullptr;
    HButton *m_showAll = nullptr;
    ThemedLabel *m_count = nullptr;
    // A placement of the pinned header is queued.
    bool m_placing = false;
};

} // namespace Orvane
