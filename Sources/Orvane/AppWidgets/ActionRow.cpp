/*
 * Lays out a row with a mascot or symbol tile at the left, a title above a detail text, and a
 * button that runs the caller's action. Everything is set up in the constructor from the Content
 * passed in.
 */
#include "AppWidgets/ActionRow.h"

#include "AppWidgets/SectionBot.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/SymbolTile.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/BotMoods.h"

#include <QBoxLayout>

namespace Orvane {

ActionRow::ActionRow(Content content, BotMoods *moods, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, Theme::metrics().spacing.s, 0, Theme::metrics().spacing.s);
    row->setSpacing(Theme::metrics().spacing.l);
    // A mascot needs both a bot and its moods. A bot without moods trips the assertion in debug
    // builds; where assertions are off, the row shows the tile. So one of m_bot and m_tile is set
    // and the other stays null.
    if (content.bot && moods) {
        m_bot = new SectionBot(*moods, *content.bot, 30, true, false);
        row->addWidget(m_bot, 0, Qt::AlignVCenter);
    } else {
        Q_ASSERT_X(!content.bot, "ActionRow", "a row with a mascot needs the mascots' moods");
        m_tile = new SymbolTile(content.symbol, content.tint, {30, 8, 15, Icons::Weight::Regular, 0.12});
        row->addWidget(m_tile, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.xxs);
    texts->addWidget(new ThemedLabel(content.title,
                                     Fonts::system(Theme::metrics().font.body, QFont::Medium),
                                     Theme::foreground));
    m_detail = new ThemedLabel(content.detail, Fonts::system(Theme::metrics().font.footnote),
                               Theme::secondary);
    m_detail->setMaximumLines(detailLines);
    texts->addWidget(m_detail);
    // The texts take the free width, which pushes the button to the right end.
    row->addLayout(texts, 1);
    row->addStretch(0);
    m_button = new HButton(content.button, HButton::Kind::Secondary);
    m_button->setControlSize(ControlSize::Small);
    // The action is moved into the closure, so content.action must not be used afterwards. The
    // check matters because calling an empty std::function throws.
    connect(m_button, &HButton::clicked, this, [action = std::move(content.action)] {
        if (action)
            action();
    });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
}

} // namespace Orvane
