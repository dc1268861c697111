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
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(6);
    auto *heading = new ThemedLabel(title, Fonts::system(24, QFont::DemiBold), Theme::foreground, this);
    heading->setObjectName(QStringLiteral("title"));
    layout->addWidget(heading);
    layout->addWidget(new ThemedLabel(QStringLiteral("This screen is not built yet."),
                                      Fonts::system(13), Theme::secondary, this));
    layout->addStretch(1);
}

void NotBuiltYet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
}

} // namespace Orvane
