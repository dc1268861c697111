#include "Kit/InlineEmpty.h"

#include "Kit/Fonts.h"
#include "Kit/SymbolTile.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>

namespace Orvane {

InlineEmpty::InlineEmpty(Icon symbol, const QString &title, const QString &message, ColorPair tint,
                         QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    m_tile = new SymbolTile(symbol, tint, {tileEdge, 8, 14, Icons::Weight::Medium, 0.12});
    row->addWidget(m_tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.xxs);
    m_title = new ThemedLabel(title, Fonts::system(Theme::metrics().font.body, QFont::Medium),
                              Theme::foreground);
    m_message =
        new ThemedLabel(message, Fonts::system(Theme::metrics().font.footnote), Theme::secondary);
    m_message->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    // Kept at the top by a stretch, not an alignment: an aligned layout gets only its size hint's
    // height, which cuts off a message that wraps to more lines than the hint assumed.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    setAccessibleName(title);
    setAccessibleDescription(message);
}

} // namespace Orvane
