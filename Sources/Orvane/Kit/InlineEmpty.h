#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QWidget>

namespace Orvane {

class SymbolTile;
class ThemedLabel;

// A small note inside a panel: a tinted symbol tile beside a title and a message that wraps.
// Assistive technology reads it as one element.
class InlineEmpty final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int tileEdge = 30;

    InlineEmpty(Icon symbol, const QString &title, const QString &message, ColorPair tint,
                QWidget *parent = nullptr);

    SymbolTile *tile() const { return m_tile; }
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *messageLabel() const { return m_message; }

private:
    SymbolTile *m_tile;
    ThemedLabel *m_title;
    ThemedLabel *m_message;
};

} // namespace Orvane
