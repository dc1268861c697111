/*
 * Turns one KeywordOverlap::Badge into a small widget: a muted label followed by an icon and a
 * number in the colour of its tone. Everything is laid out in the constructor and not updated
 * afterwards.
 */
#include "Competitors/MetricBadge.h"

#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLocale>

namespace Orvane {

ColorPair MetricBadge::toneColor(KeywordOverlap::Tone tone)
{
    switch (tone) {
    case KeywordOverlap::Tone::Good:
        return Theme::success;
    case KeywordOverlap::Tone::Mixed:
        return Theme::warning;
    // Leaves the switch for the return below, which gives the danger colour and also covers a
    // value outside the named tones.
    case KeywordOverlap::Tone::Bad:
        break;
    }
    return Theme::danger;
}

MetricBadge::MetricBadge(KeywordOverlap::Badge badge, QWidget *parent)
    : QWidget(parent), m_badge(std::move(badge))
{
    // Read from m_badge, as the parameter has been moved from by now.
    setToolTip(m_badge.help);
    setAccessibleName(m_badge.accessibility);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.tight);
    row->addWidget(new ThemedLabel(m_badge.label, Fonts::system(Theme::metrics().font.badge),
                                   Theme::muted, this));
    const ColorPair tone = toneColor(m_badge.tone);
    auto *group = new QHBoxLayout;
    group->setSpacing(Theme::metrics().spacing.xxs);
    // An unknown symbol name gives no icon, and the number stands alone.
    if (const std::optional<Icon> symbol = Icons::fromSymbolName(m_badge.symbol))
        group->addWidget(new SymbolView(*symbol, 8, tone, this));
    // Written in the default locale, so digit grouping follows it.
    group->addWidget(new ThemedLabel(QLocale().toString(qlonglong(m_badge.value)),
                                     Fonts::system(Theme::metrics().font.caption, QFont::DemiBold),
                                     tone, this));
    row->addLayout(group);
}

} // namespace Orvane
