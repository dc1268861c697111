#pragma once

#include "Kit/HOption.h"

#include <QPainterPath>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace Orvane {

class MenuModel;
class MenuRow;
class SymbolButton;

// The content of a pop-up menu: optional search field, scrolling rows with highlight and check
// mark, or "No matches". Made once per opening; only the model's query and highlight change.
class MenuList final : public QWidget {
    Q_OBJECT

public:
    static constexpr int headerHeight = 36;
    static constexpr int rowPitch = 31;
    static constexpr int listPadding = 5;
    static constexpr int searchableCap = 300;
    static constexpr int plainCap = 336;
    static constexpr qreal cornerRadius = 12;

    MenuList(QList<HOption> options, QVariant selected, bool searchable, MenuModel *model,
             std::function<void(const QVariant &)> pick, QWidget *parent = nullptr);

    // The height of the scrolling rows for a number of shown options.
    static int listHeight(int shown, bool searchable);

    bool isSearchable() const { return m_searchable; }
    QLineEdit *searchField() const { return m_search; }
    // Present only while the query is not empty.
    SymbolButton *clearButton() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    QList<MenuRow *> rows() const { return m_rows; }
    // "No matches", while nothing matches.
    QLabel *emptyNote() const;
    // The rounded surface, and the area inside its border that the content draws in.
    QPainterPath shape() const;
    QPainterPath innerShape() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void highlightChanged(int highlight);

    QList<HOption> m_options;
    QVariant m_selected;
    bool m_searchable;
    MenuModel *m_model;
    std::function<void(const QVariant &)> m_pick;
    QLineEdit *m_search = nullptr;
    SymbolButton *m_clear = nullptr;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_stack;
    QLabel *m_empty = nullptr;
    QList<MenuRow *> m_rows;
    bool m_shownOnce = false;
};

} // namespace Orvane
