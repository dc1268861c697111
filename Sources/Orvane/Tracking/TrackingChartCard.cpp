/*
 * Puts together the rank chart card and decides on each setContent what has to be redrawn. Content
 * equal to the last drawn returns early; otherwise the lines come from linesFor, which remembers
 * one result for all cards, and hasEnoughData chooses between the plot row and the waiting text.
 * The legend and the plot are then filled from the same lines. The plot itself is borrowed:
 * ensureChart gets it from the module on first need, and the destructor offers it back.
 */
#include "Tracking/TrackingChartCard.h"

#include "Kit/Fonts.h"
#include "Kit/HSegmented.h"
#include "Kit/Panel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Tracking/RankChartModule.h"
#include "Tracking/TrackingRankPlot.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <optional>

namespace Orvane {

namespace {

// The legend's 8-point swatch, 4 below the row's top.
class Swatch final : public QWidget {
public:
    Swatch(ColorPair color, QWidget *parent) : QWidget(parent), m_color(color)
    {
        // Twelve high, so that the circle of 8 drawn from y 4 just fits.
        setFixedSize(8, 12);
        // The pair is turned into a colour inside paintEvent, so a repaint is all a theme switch
        // needs.
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().color(m_color));
        painter.drawEllipse(QRectF(0, 4, 8, 8));
    }

private:
    ColorPair m_color;
};

// The lines of the last list drawn, kept: a card made again over the same list (the tab shown
// again) finds them worked out. The list is held, so its buffer can't be reused by another.
// Lines of another time zone (the user travelled) group their checks into other days.
QList<TrackingChart::Line> linesFor(const QList<TrackedKeyword> &items, const QSet<QString> &selection,
                                    const QDateTime &now, int rangeDays, const QTimeZone &zone)
{
    // Holds every argument that TrackingChart::lines depends on, next to its result; a new
    // argument there must be added here and to the comparison below.
    struct Kept {
        QList<TrackedKeyword> items;
        QSet<QString> selection;
        QDateTime now;
        int rangeDays = 0;
        QByteArray zone;
        QList<TrackingChart::Line> lines;
    };
    static std::optional<Kept> kept;
    // Items are compared by buffer and size, not row by row. QDateTime equality compares instants,
    // so the time spec is checked on its own. A hit also returns the same point ids, which a new
    // call would replace.
    if (!kept || kept->items.constData() != items.constData() || kept->items.size() != items.size() ||
        kept->rangeDays != rangeDays || kept->now != now || kept->now.timeSpec() != now.timeSpec() ||
        kept->selection != selection || kept->zone != zone.id())
        kept = Kept{items, selection, now, rangeDays, zone.id(),
                    TrackingChart::lines(items, selection, now, rangeDays, zone)};
    return kept->lines;
}

} // namespace

TrackingChartCard::TrackingChartCard(QWidget *parent, RankChartModule *module)
    : QWidget(parent), m_module(module ? module : &RankChartModule::shared())
{
    m_range = new HSegmented({{7, QStringLiteral("7D")}, {30, QStringLiteral("30D")}, {90, QStringLiteral("90D")}});
    m_range->setControlSize(ControlSize::Small);
    m_range->setToolTip(QStringLiteral("Days of history to show"));
    m_range->setAccessibleName(QStringLiteral("Range"));
    // A pick only reports the day count; the card changes when setContent is called with it. The
    // action is looked up at click time, so it may be set after construction.
    connect(m_range, &HSegmented::activated, this, [this](const QVariant &value) {
        if (m_onRange)
            m_onRange(value.toInt());
    });

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_plotRow = new QWidget(body);
    auto *row = m_plotLayout = new QHBoxLayout(m_plotRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.xl);
    m_legend = new QWidget(m_plotRow);
    m_legend->setFixedWidth(TrackingChart::legendWidth);
    auto *legendColumn = new QVBoxLayout(m_legend);
    legendColumn->setContentsMargins(0, 0, 0, 0);
    legendColumn->setSpacing(Theme::metrics().spacing.m);
    legendColumn->addStretch(1);
    m_legendRows = std::make_unique<RowStack<LegendEntry>>(
        legendColumn, [](const LegendEntry &line, QWidget *parent) -> QWidget * {
            auto *entry = new QWidget(parent);
            auto *row = new QHBoxLayout(entry);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(Theme::metrics().spacing.s);
            row->addWidget(new Swatch(line.color, entry), 0, Qt::AlignTop);
            auto *name =
                new ThemedLabel(line.keyword, Fonts::system(Theme::metrics().font.footnote),
                                Theme::foreground, entry);
            name->setMaximumLines(2);
            row->addWidget(name, 1, Qt::AlignTop);
            return entry;
        });
    row->addWidget(m_legend, 0, Qt::AlignTop);
    bodyColumn->addWidget(m_plotRow);
    m_empty = new ThemedLabel(QString::fromUtf8(TrackingChart::emptyText),
                              Fonts::system(Theme::metrics().font.body), Theme::secondary, body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(TrackingChart::height);
    bodyColumn->addWidget(m_empty);

    m_panel = new Panel(QStringLiteral("Rank over time"), m_range, false, body, this);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_panel);
    frame->addStretch(1);
    setFixedHeight(TrackingChart::cardHeight);
}

TrackingChartCard::~TrackingChartCard()
{
    // This runs before the base destructor deletes the child widgets, so it is the last moment at
    // which the module can take the plot. When it refuses, the pointer stays and the plot is not
    // handed over.
    if (m_chart && m_module->keep(m_chart))
        m_chart = nullptr;
}

void TrackingChartCard::setContent(const QList<TrackedKeyword> &items, const QSet<QString> &selection,
                                   const QList<ListingChange> &changes, const QDateTime &now,
                                   int rangeDays, const QTimeZone &zone)
{
    // Set before the early return, so the control shows the given range even when nothing is
    // redrawn.
    m_range->setSelection(rangeDays);
    if (m_drawn && m_drawn->same(items, selection, changes, now, rangeDays) && m_drawn->zone == zone.id())
        return;
    // Cleared first and filled again only after the plot has its content. A call that ends in the
    // waiting text or without a plot therefore never counts as drawn, and the next call goes
    // through all steps again.
    m_drawn.reset();
    QList<TrackingChart::Line> lines = linesFor(items, selection, now, rangeDays, zone);
    const bool enough = TrackingChart::hasEnoughData(lines, zone);
    // Both visibilities come from one flag, so exactly one of the two is set to show.
    m_plotRow->setVisible(enough);
    m_empty->setVisible(!enough);
    if (!enough)
        return;
    // The legend must come first, as the lines are moved into the plot below.
    rebuildLegend(lines);
    if (ensureChart()) {
        m_chart->setContent(std::move(lines), TrackingChart::markers(changes, now, rangeDays), zone);
        // Keeping the list here holds its buffer alive, which the pointer comparison in same()
        // depends on.
        m_drawn = Drawn{items, selection, changes, now, rangeDays, zone.id()};
    }
}

bool TrackingChartCard::Drawn::same(const QList<TrackedKeyword> &otherItems, const QSet<QString> &otherSelection,
                                    const QList<ListingChange> &otherChanges, const QDateTime &otherNow,
                                    int otherRangeDays) const
{
    // The same buffer holds the same keywords: a list that changed was detached or made anew.
    return items.constData() == otherItems.constData() && items.size() == otherItems.size() &&
           rangeDays == otherRangeDays && now == otherNow && selection == otherSelection &&
           changes == otherChanges;
}

bool TrackingChartCard::ensureChart()
{
    // Either pointer means the module was already asked. A failure is remembered by its label, so
    // this card doesn't try again or log twice.
    if (m_chart || m_unavailable)
        return m_chart != nullptr;
    // The plot goes first in the row, before the legend.
    if ((m_chart = m_module->make(m_plotRow))) {
        // The stretch of 1 gives the plot the width left beside the legend, which is fixed.
        m_plotLayout->insertWidget(0, m_chart->widget(), 1, Qt::AlignTop);
        return true;
    }
    qWarning("The rank chart can't be shown: %s", qUtf8Printable(m_module->failure()));
    m_unavailable = new ThemedLabel(
        QStringLiteral("The rank chart can't be shown: %1").arg(m_module->failure()),
        Fonts::system(Theme::metrics().font.body), Theme::secondary, m_plotRow);
    m_unavailable->setWordWrap(true);
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_unavailable->setMinimumHeight(TrackingChart::height);
    m_plotLayout->insertWidget(0, m_unavailable, 1);
    return false;
}

void TrackingChartCard::rebuildLegend(const QList<TrackingChart::Line> &lines)
{
    // Entries keep the order and colours of the lines, so each swatch matches its curve.
    QList<LegendEntry> entries;
    for (const TrackingChart::Line &line : lines)
        entries.append({line.keyword, line.color});
    m_legendRows->set(entries);
}

} // namespace Orvane
