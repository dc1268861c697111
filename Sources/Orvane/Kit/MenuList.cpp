/*
 * Shows the options that a MenuModel's query lets through as a column of rows, under an optional
 * search field. Typing goes to the model, whose queryChanged comes back to sync the field, toggle
 * the clear button and rebuild the rows, while highlightChanged just scrolls. A click on a row
 * hands its option's value to the pick callback. Rows are numbered by their place in the filtered
 * list, so the model's highlight indexes m_rows directly. The model is held by plain pointer and
 * has to outlive the list.
 */
#include "Kit/MenuList.h"

#include "Kit/Fonts.h"
#include "Kit/MenuModel.h"
#include "Kit/MenuRow.h"
#include "Kit/Painting.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace Orvane {

namespace {

// The 1-point line under the search field, kept inside the list's border.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect().adjusted(1, 0, -1, 0), Theme::shared().color(Theme::border));
    }
};

// Lets the rounded surface painted by the list show through; the scroll area, its viewport and the
// content would otherwise fill their rectangles over it.
void makeTransparent(QWidget *widget)
{
    widget->setAutoFillBackground(false);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
}

} // namespace

MenuList::MenuList(QList<HOption> options, QVariant selected, bool searchable, MenuModel *model,
                   std::function<void(const QVariant &)> pick, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_selected(std::move(selected)),
      m_searchable(searchable), m_model(model), m_pick(std::move(pick)), m_scroll(new QScrollArea(this)),
      m_content(new QWidget), m_stack(new QVBoxLayout(m_content))
{
    const Theme &theme = Theme::shared();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (m_searchable) {
        auto *header = new QWidget(this);
        header->setFixedHeight(headerHeight);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(Theme::metrics().spacing.l, 0, Theme::metrics().spacing.l, 0);
        row->setSpacing(Theme::metrics().spacing.s);
        row->addWidget(new SymbolView(Icon::Magnifyingglass, 13, Theme::muted, header));
        m_search = new QLineEdit(header);
        m_search->setFrame(false);
        m_search->setPlaceholderText(QStringLiteral("Type to search"));
        m_search->setAccessibleName(QStringLiteral("Search options"));
        m_search->setFont(Fonts::system(Theme::metrics().font.body));
        QPalette palette = m_search->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, theme.color(Theme::foreground));
        palette.setColor(QPalette::PlaceholderText, theme.color(Theme::muted));
        palette.setColor(QPalette::Highlight, theme.color(Theme::accent));
        palette.setColor(QPalette::HighlightedText, theme.color(Theme::white));
        m_search->setPalette(palette);
        row->addWidget(m_search, 1);
        m_clear = new SymbolButton({Icon::XmarkCircleFill, 13, Icons::Weight::Regular, Theme::muted},
                                   QStringLiteral("Clear search"), header);
        m_clear->setFocusPolicy(Qt::NoFocus);
        row->addWidget(m_clear);
        m_clear->setVisible(!m_model->query().isEmpty());
        m_search->setText(m_model->query());
        // textEdited fires for the user's edits but not for setText, so copying the model's query
        // into the field does not feed back into the model.
        connect(m_search, &QLineEdit::textEdited, m_model, &MenuModel::setQuery);
        connect(m_clear, &QAbstractButton::clicked, this, [this] {
            // The query goes first, so that the full list is back before the highlight moves to
            // its first row.
            m_model->setQuery(QString());
            m_model->setHighlight(0);
        });
        column->addWidget(header);
        column->addWidget(new Divider(this));
    }

    makeTransparent(m_scroll);
    makeTransparent(m_scroll->viewport());
    makeTransparent(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position, which highlightChanged and showEvent
    // move.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_stack->setContentsMargins(listPadding, listPadding, listPadding, listPadding);
    m_stack->setSpacing(Theme::metrics().spacing.hair);
    m_stack->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_content);
    column->addWidget(m_scroll);
    column->addStretch(1);

    connect(m_model, &MenuModel::queryChanged, this, [this](const QString &query) {
        // setText moves the cursor to the end even when the text is equal, which would disturb
        // typing in the middle of a query.
        if (m_search && m_search->text() != query)
            m_search->setText(query);
        if (m_clear)
            m_clear->setVisible(!query.isEmpty());
        rebuild();
    });
    connect(m_model, &MenuModel::highlightChanged, this, &MenuList::highlightChanged);
    Theme::repaintOnChange(this);
    rebuild();
}

int MenuList::listHeight(int shown, bool searchable)
{
    // At least one row is counted, which leaves room for the empty note. Four rows take 4 * 31 + 2
    // * 5 = 134; ten take 320, which a searchable list cuts to 300 and a plain one keeps; eleven
    // would take 351, so the plain list stops at 336.
    return std::min(searchable ? searchableCap : plainCap, std::max(shown, 1) * rowPitch + 2 * listPadding);
}

SymbolButton *MenuList::clearButton() const
{
    return m_clear && !m_model->query().isEmpty() ? m_clear : nullptr;
}

QLabel *MenuList::emptyNote() const
{
    return m_empty;
}

QPainterPath MenuList::shape() const
{
    return Painting::continuousRect(QRectF(rect()), cornerRadius);
}

QPainterPath MenuList::innerShape() const
{
    // The radius shrinks by the same 1 as the edges, so the inner curve runs parallel to the
    // border.
    return Painting::continuousRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 1);
}

QSize MenuList::sizeHint() const
{
    const int shown = int(m_rows.size());
    // The extra 1 is the divider. Three rows with a search field give 36 + 1 + 103 = 140.
    return QSize(200, (m_searchable ? headerHeight + 1 : 0) + listHeight(shown, m_searchable));
}

void MenuList::rebuild()
{
    // Deleting a row also takes it out of m_stack, so the old rows are gone before new ones are
    // added.
    for (MenuRow *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    delete m_empty;
    m_empty = nullptr;

    const QList<HOption> shown = m_model->filtered(m_options);
    for (int i = 0; i < shown.size(); ++i) {
        auto *row = new MenuRow(shown[i], i, shown[i].value == m_selected, m_model, m_content);
        const QVariant value = shown[i].value;
        connect(row, &QAbstractButton::clicked, this, [this, value] { m_pick(value); });
        m_stack->addWidget(row);
        m_rows << row;
    }
    if (shown.isEmpty()) {
        m_empty = new QLabel(QStringLiteral("No matches"), m_content);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setFixedHeight(30);
        m_empty->setFont(Fonts::system(Theme::metrics().font.footnote));
        QPalette palette = m_empty->palette();
        palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::muted));
        m_empty->setPalette(palette);
        m_stack->addWidget(m_empty);
    }
    m_scroll->setFixedHeight(listHeight(int(shown.size()), m_searchable));
    m_content->adjustSize();
    // The fixed scroll height above follows the number of matches, so sizeHint has changed and the
    // parent's layout has to ask again.
    updateGeometry();
}

void MenuList::highlightChanged(int highlight)
{
    // The least scrolling that shows the whole row.
    if (highlight >= 0 && highlight < m_rows.size()) {
        // Rows just added by a rebuild have no geometry until the layout runs, and the scrolling
        // would aim at stale positions.
        m_content->layout()->activate();
        m_scroll->ensureWidgetVisible(m_rows[highlight], 0, 0);
    }
}

void MenuList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centring and focusing are for the first show; a later one leaves the scroll position as it
    // is.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The chosen row starts in the middle of the list.
    const int highlight = m_model->highlight();
    if (highlight >= 0 && highlight < m_rows.size()) {
        m_content->layout()->activate();
        const QRect row = m_rows[highlight]->geometry();
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // In a viewport 300 high, a row centred at y 200 puts the bar at 50; one centred at 100
        // would give -50 and is held at the minimum.
        bar->setValue(std::clamp(row.center().y() - m_scroll->viewport()->height() / 2, bar->minimum(),
                                 bar->maximum()));
    }
    if (m_search)
        m_search->setFocus(Qt::PopupFocusReason);
}

void MenuList::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(), theme.color(Theme::surface));
    // The pen is 1 wide and centred on its path, so insetting by half keeps the whole stroke
    // within the widget.
    painter.strokePath(Painting::continuousRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5),
                       QPen(theme.color(Theme::controlBorder), 1));
}

} // namespace Orvane
