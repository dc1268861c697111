/*
 * Lays a comparison out as widgets: a header with the picker and score, a card of metric rows, and
 * up to two small lines below. The constructor does all the building and works the metrics out
 * once, so the score, the rows and the tip come from one list. A pick only passes the competitor's
 * id to the callback; the rows here are not rebuilt by it. The card's background is painted behind
 * the cells from positions read back from its layout.
 */
#include "Competitors/HeadToHeadPanel.h"

#include "Kit/AppIcon.h"
#include "Kit/Fonts.h"
#include "Kit/HDropdown.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// The metric grid's card, its header band and a divider above every metric row, each half-way
// between two rows of the layout.
class Grid final : public QWidget {
public:
    explicit Grid(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    // The row positions come from the layout at paint time, so the band and dividers follow when
    // rows change height.
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), Theme::metrics().radius.card, Theme::metrics().radius.card);
        painter.fillPath(card, theme.color(Theme::surface));
        // Clipping to the rounded card keeps the square header band and the full-width lines from
        // spilling past its corners.
        painter.setClipPath(card);
        // The cast is unchecked: this widget must have a QGridLayout installed before it is first
        // painted.
        const auto *cells = static_cast<QGridLayout *>(layout());
        // Starts at 1 because each pass draws the boundary above row r. If row 0 ends at 40 and
        // row 1 begins at 64, the line falls at 52, and on the first pass the header band fills
        // everything above it. The band is filled before the line, which would otherwise be partly
        // covered.
        for (int r = 1; r < cells->rowCount(); ++r) {
            const int y = (cells->cellRect(r - 1, 0).bottom() + cells->cellRect(r, 0).top()) / 2;
            if (r == 1)
                painter.fillRect(QRect(0, 0, width(), y), theme.color(Theme::surfaceSecondary));
            painter.setPen(QPen(theme.color(Theme::border), 1));
            // The half-pixel offset centres the one-pixel pen on a pixel row; on a whole
            // coordinate antialiasing would smear it over two rows.
            painter.drawLine(QPointF(0, y + 0.5), QPointF(width(), y + 0.5));
        }
    }
};

struct VerdictLook {
    Icon icon;
    ColorPair iconColor;
    ColorPair textColor;
};

// Maps a verdict to its icon and colours. Unknown leaves the switch for the final return, so a
// value outside the enum also gets the neutral look. Even and Unknown share colours and differ
// only in the icon.
VerdictLook look(HeadToHead::Verdict verdict)
{
    switch (verdict) {
    case HeadToHead::Verdict::Better:
        return {Icon::CheckmarkCircleFill, Theme::success, Theme::success};
    case HeadToHead::Verdict::Worse:
        return {Icon::XmarkCircleFill, Theme::danger, Theme::danger};
    case HeadToHead::Verdict::Even:
        return {Icon::MinusCircle, Theme::muted, Theme::secondary};
    case HeadToHead::Verdict::Unknown:
        break;
    }
    return {Icon::QuestionmarkCircle, Theme::muted, Theme::secondary};
}

// Builds one heading of the grid, with a small icon only when an app is passed; the median and
// difference columns have none.
QWidget *headerCell(const QString &text, std::optional<AppRow> app, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.s);
    if (app)
        row->addWidget(new AppIcon(app->icon, app->name, 20, cell));
    auto *label = new ThemedLabel(
        text, Fonts::system(Theme::metrics().font.footnote, QFont::Medium), Theme::secondary, cell);
    label->setMinimumWidth(20);
    // Ignoring the text's own width stops a long app name from widening its column and pushing the
    // others aside. The name may then not fit, so the tooltip carries it in full.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(text);
    row->addWidget(label, 1);
    return cell;
}

} // namespace

// Everything below reads m_model, since the parameter has already been moved from. The callback
// may be empty, in which case picks do nothing.
HeadToHeadPanel::HeadToHeadPanel(HeadToHead model, std::function<void(std::int64_t)> choose, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("headToHead"));
    const QList<HeadToHead::Metric> metrics = m_model.metrics();
    const std::optional<AppRow> rival = m_model.rival();

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Theme::metrics().spacing.m);

    auto *header = new QHBoxLayout;
    header->setSpacing(Theme::metrics().spacing.m);
    header->addWidget(new ThemedLabel(QStringLiteral("You vs"),
                                      Fonts::system(Theme::metrics().font.body, QFont::DemiBold),
                                      Theme::foreground, this));
    // The median stands apart from the competitors listed under it.
    QList<HOption> options{{QVariant::fromValue<qlonglong>(0), QStringLiteral("Median competitor"), {},
                            !m_model.others.isEmpty()}};
    for (const AppRow &row : m_model.others)
        options.append({QVariant::fromValue<qlonglong>(row.id), row.name, HOption::Icon::fromApp(row.icon)});
    m_picker = new HDropdown(QString(), options, QStringLiteral("Median competitor"), std::nullopt,
                             std::nullopt, false, this);
    m_picker->setAccessibleName(QStringLiteral("Compare with"));
    m_picker->setControlSize(ControlSize::Small);
    // Uses the rival actually found, not the stored id, so an id that is no longer in the list
    // shows the median entry, in step with the columns below. It is set before the signal is
    // connected, so this first selection can't reach the callback.
    m_picker->setSelection(QVariant::fromValue<qlonglong>(rival ? rival->id : 0));
    // The callback is captured by value because it has to outlive the constructor. The panel as
    // context object ends the connection when the panel is destroyed.
    connect(m_picker, &HDropdown::activated, this, [choose](const QVariant &value) {
        if (choose)
            choose(value.toLongLong());
    });
    header->addWidget(m_picker);
    header->addStretch(1);
    auto *score =
        new ThemedLabel(HeadToHead::score(metrics), Fonts::system(Theme::metrics().font.footnote),
                        Theme::secondary, this);
    score->setObjectName(QStringLiteral("score"));
    header->addWidget(score);
    stack->addLayout(header);

    auto *grid = new Grid(this);
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.ml,
                              Theme::metrics().spacing.xl, Theme::metrics().spacing.ml);
    cells->setHorizontalSpacing(Theme::metrics().spacing.xl);
    cells->setVerticalSpacing(Theme::metrics().spacing.xxl);
    // The metric names keep a fixed 140 while the three value columns share the remaining width
    // through equal stretch. The labels in column 0 are fixed to the same 140, so the two numbers
    // must change together.
    cells->setColumnMinimumWidth(0, 140);
    for (int c = 1; c <= 3; ++c)
        cells->setColumnStretch(c, 1);
    auto *metricHead = new ThemedLabel(QStringLiteral("Metric"),
                                       Fonts::system(Theme::metrics().font.footnote, QFont::Medium),
                                       Theme::secondary, grid);
    metricHead->setFixedWidth(140);
    cells->addWidget(metricHead, 0, 0);
    cells->addWidget(headerCell(QStringLiteral("You · ") + m_model.me.name, m_model.me, grid), 0, 1);
    // The heading depends on the same rival that metrics() used, so it names the app whose values
    // stand in the column.
    cells->addWidget(rival ? headerCell(QStringLiteral("Them · ") + rival->name, rival, grid)
                           : headerCell(QStringLiteral("Median competitor"), std::nullopt, grid),
                     0, 2);
    cells->addWidget(headerCell(QStringLiteral("Difference"), std::nullopt, grid), 0, 3);
    for (int i = 0; i < metrics.size(); ++i) {
        const HeadToHead::Metric &metric = metrics[i];
        // Row 0 holds the headings, so metric i goes to row i + 1. The painted dividers rely on
        // this: they treat row 0 as the header band.
        const int r = i + 1;
        auto *name = new ThemedLabel(metric.name, Fonts::system(Theme::metrics().font.body),
                                     Theme::secondary, grid);
        name->setFixedWidth(140);
        cells->addWidget(name, r, 0);
        cells->addWidget(new ThemedLabel(metric.mine,
                                         Fonts::system(Theme::metrics().font.body, QFont::DemiBold),
                                         Theme::foreground, grid),
                         r, 1);
        cells->addWidget(new ThemedLabel(metric.theirs, Fonts::system(Theme::metrics().font.body),
                                         Theme::foreground, grid),
                         r, 2);
        const VerdictLook style = look(metric.verdict);
        auto *diff = new QWidget(grid);
        diff->setObjectName(QStringLiteral("diff"));
        auto *diffRow = new QHBoxLayout(diff);
        diffRow->setContentsMargins(0, 0, 0, 0);
        diffRow->setSpacing(Theme::metrics().spacing.s);
        diffRow->addWidget(new SymbolView(style.icon, 13, style.iconColor, diff));
        diffRow->addWidget(new ThemedLabel(metric.diff, Fonts::system(Theme::metrics().font.body),
                                           style.textColor, diff),
                           1);
        // Each metric carries a tip, but it is advice for catching up, so it is offered only where
        // the app is behind.
        if (metric.verdict == HeadToHead::Verdict::Worse)
            diff->setToolTip(metric.tip);
        cells->addWidget(diff, r, 3);
    }
    stack->addWidget(grid);
    // Absent when no metric is Worse, and then no empty line is left in the stack.
    if (const std::optional<QString> tip = HeadToHead::keyTip(metrics)) {
        auto *line = new ThemedLabel(*tip, Fonts::system(Theme::metrics().font.footnote),
                                     Theme::muted, this);
        line->setObjectName(QStringLiteral("keyTip"));
        line->setWordWrap(true);
        stack->addWidget(line);
    }
    // Appears only in median mode with at least one app from another category. It is in the
    // smaller caption size, below the tip.
    if (const std::optional<QString> note = m_model.categoryNote()) {
        auto *line = new ThemedLabel(*note, Fonts::system(Theme::metrics().font.caption),
                                     Theme::muted, this);
        line->setObjectName(QStringLiteral("categoryNote"));
        line->setWordWrap(true);
        stack->addWidget(line);
    }
}

} // namespace Orvane
