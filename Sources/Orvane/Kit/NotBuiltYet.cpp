/*
 * Lays out a fixed placeholder page: a heading, one line of text and a stretch that takes the
 * remaining height, so both texts stay at the top. The background colour is read from the theme at
 * each paint, so a repaint is enough to pick up a new one.
 */
#include "Kit/NotBuiltYet.h"

#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

NotBuiltYet::NotBuiltYet(const QString &title, QWidget *parent) : QWidget(parent)
{
    Theme::repaintOnChange(this);
    setObjectName(QStringLiteral("notBuiltYet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xxxl,
                               Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xxxl);
    layout->setSpacing(Theme::metrics().spacing.s);
    auto *heading =
        new ThemedLabel(title, Fonts::system(Theme::metrics().font.title, QFont::DemiBold),
                        Theme::foreground, this);
    heading->setObjectName(QStringLiteral("title"));
    layout->addWidget(heading);
    layout->addWidget(new ThemedLabel(QStringLiteral("This screen is not built yet."),
                                      Fonts::system(Theme::metrics().font.body), Theme::secondary,
                                      this));
    layout->addStretch(1);
}

void NotBuiltYet::paintEvent(QPaintEvent *)
{
    // The temporary painter lasts until the end of the statement, so painting has ended before the
    // method returns.
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
}

} // namespace Orvane
