/*
 * Shows a list of insights as a column of cards under a heading. setInsights keeps the list,
 * replaces the cards and gives each one the icon, tint and sentence that look() picks for its
 * insight. A click on a card that acts runs the callback held by the panel. The wording and the
 * look are static functions of the insight alone, so they can be used without a panel.
 */
#include "Tracking/TrackingInsightsPanel.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Panel.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// The singular is for exactly 1: "1 spot", but "0 spots" and "4 spots".
QString spots(std::int64_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" spot") : QStringLiteral(" spots"));
}

// One insight's card; a plain button when it has an action.
class InsightCard final : public QAbstractButton {
public:
    InsightCard(const TrackingInsightsPanel::Look &look, bool acts, QWidget *parent)
        : QAbstractButton(parent), m_tint(look.tint)
    {
        setText(look.text);
        setAccessibleName(look.text);
        // A card without an action is still a button by type, so it is kept out of the tab order
        // and gets neither the hand cursor nor the tooltip.
        setFocusPolicy(acts ? Qt::StrongFocus : Qt::NoFocus);
        if (acts) {
            setCursor(Qt::PointingHandCursor);
            setToolTip(QStringLiteral("Open the Listing tab"));
        }
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.l,
                                Theme::metrics().spacing.l, Theme::metrics().spacing.l);
        row->setSpacing(Theme::metrics().spacing.m);
        auto *symbol = new SymbolView(look.icon, 12, look.tint, this);
        symbol->setTopPadding(2);
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto *text = new ThemedLabel(look.text, Fonts::system(Theme::metrics().font.body),
                                     Theme::foreground, this);
        text->setWordWrap(true);
        // The label covers most of the card; letting mouse events through leaves hover and clicks
        // to the button under it.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 1, Qt::AlignTop);
        // The hint is the least height: the card may grow but is not squeezed below it, which
        // would cut off wrapped text.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        Theme::repaintOnChange(this);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    // Wrapped text gets taller as the card gets narrower, so the height for a width is left to the
    // row layout, which the constructor must have set.
    int heightForWidth(int w) const override { return layout()->heightForWidth(w); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide straddles its path. Moving the path in by half a pixel keeps the whole
        // stroke inside the widget and on pixel centres.
        const QPainterPath shape = Painting::continuousRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
        painter.fillPath(shape, theme.color(Theme::surfaceSecondary));
        painter.setPen(QPen(theme.color(Tint{m_tint, 0.35}), 1));
        painter.drawPath(shape);
    }

private:
    ColorPair m_tint;
};

} // namespace

// Puts the keyword in single quotes and words the move by kind. A drop of 5 for photo editor reads
// "'photo editor' fell 5 spots in 7 days."; a climb without a listing change ends right after the
// spots.
QString TrackingInsightsPanel::sentence(const TrackingInsight &insight)
{
    const QString keyword = u'\'' + insight.keyword + u'\'';
    switch (insight.kind) {
    case TrackingInsight::Kind::BigMove:
        return keyword + QStringLiteral(" jumped ") + spots(insight.spots) +
               (insight.after ? QStringLiteral(" after your ") + *insight.after + QStringLiteral(" change")
                              : QString()) +
               u'.';
    case TrackingInsight::Kind::Drop:
        return keyword + QStringLiteral(" fell ") + spots(insight.spots) + QStringLiteral(" in 7 days.");
    case TrackingInsight::Kind::Missing:
        return keyword + QStringLiteral(" isn\u2019t in your listing.");
    }
    // Reached just for a value outside the named kinds; the switch has no default, so compilers
    // can warn when a new kind is not handled here.
    return keyword;
}

TrackingInsightsPanel::Look TrackingInsightsPanel::look(const TrackingInsight &insight)
{
    switch (insight.kind) {
    case TrackingInsight::Kind::BigMove:
        return {Icon::ArrowUp, Theme::success, sentence(insight)};
    case TrackingInsight::Kind::Drop:
        return {Icon::ArrowDown, Theme::danger, sentence(insight)};
    case TrackingInsight::Kind::Missing:
        // Leaves the switch for the warning look below, which also serves a value outside the
        // named kinds.
        break;
    }
    return {Icon::ExclamationmarkTriangle, Theme::warning, sentence(insight)};
}

TrackingInsightsPanel::TrackingInsightsPanel(QWidget *parent) : QWidget(parent)
{
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Panel::spacing);
    auto *heading = new QWidget(content);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(Theme::metrics().spacing.s);
    headingRow->addWidget(new SymbolView(Icon::Sparkles, 13, Theme::foreground, heading));
    headingRow->addWidget(new ThemedLabel(
        QStringLiteral("Insights"), Fonts::system(Theme::metrics().font.body, QFont::DemiBold),
        Theme::foreground, heading));
    headingRow->addStretch(1);
    m_column->addWidget(heading);
    auto *panel = new Panel(std::nullopt, nullptr, false, content, this);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(panel);
    // Takes up the spare height, so the panel stays at the top instead of stretching.
    frame->addStretch(1);
}

void TrackingInsightsPanel::setInsights(const QList<TrackingInsight> &insights)
{
    // An equal list keeps the present cards, and with them keyboard focus and a press in progress.
    // Without cards there is nothing to keep, so the rebuild runs.
    if (insights == m_insights && !m_cards.isEmpty())
        return;
    m_insights = insights;
    for (QWidget *card : m_cards)
        delete card;
    m_cards.clear();
    for (const TrackingInsight &insight : insights) {
        const bool acts = insight.kind == TrackingInsight::Kind::Missing;
        // The parent is the content widget that m_column lays out, so a card belongs to the same
        // widget as the heading.
        auto *card = new InsightCard(look(insight), acts, m_column->parentWidget());
        if (acts)
            connect(card, &QAbstractButton::clicked, this, [this] {
                // The callback is looked up at the click, not when the card is made, so it may be
                // set or changed after setInsights. Until one is set, a click does nothing.
                if (m_openListing)
                    m_openListing();
            });
        m_column->addWidget(card);
        m_cards.append(card);
    }
}

} // namespace Orvane
