#pragma once

#include "Mascots/Bot.h"
#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace Orvane {

class BotMoods;
class HButton;
class SectionBot;
class SymbolTile;
class ThemedLabel;

// A suggestion with one button: a mascot (following its moods) or a tinted symbol tile, a
// title, a detail of at most two lines, and the button at the right end.
class ActionRow final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        std::optional<Bot> bot;
        Icon symbol = Icon::InfoCircleFill;
        ColorPair tint = Theme::accent;
        QString title;
        QString detail;
        QString button;
        std::function<void()> action;
    };

    static constexpr int detailLines = 2;

    // `moods` is needed for a mascot.
    ActionRow(Content content, BotMoods *moods, QWidget *parent = nullptr);

    SectionBot *mascot() const { return m_bot; }
    SymbolTile *tile() const { return m_tile; }
    ThemedLabel *detailLabel() const { return m_detail; }
    HButton *button() const { return m_button; }

private:
    SectionBot *m_bot = nullptr;
    SymbolTile *m_tile = nullptr;
    ThemedLabel *m_detail;
    HButton *m_button;
};

} // namespace Orvane
