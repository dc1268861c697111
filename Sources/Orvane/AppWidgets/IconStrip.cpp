/*
 * Keeps a left-aligned row of icons and rebuilds it whole when the app list differs.
 */
#include "AppWidgets/IconStrip.h"

#include "Kit/AppIcon.h"

#include <QBoxLayout>

namespace Orvane {

IconStrip::IconStrip(const QList<AppRow> &apps, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setApps(apps);
}

void IconStrip::setApps(const QList<AppRow> &apps)
{
    // The full list is compared, so a change past the last shown app rebuilds too.
    if (apps == m_apps && !m_icons.isEmpty())
        return;
    m_apps = apps;
    // Deleting a widget also takes it out of the layout, leaving the row empty for the new icons.
    for (QWidget *icon : std::as_const(m_icons))
        delete icon;
    m_icons.clear();
    for (const AppRow &app : apps.mid(0, shownApps)) {
        auto *icon = new AppIcon(app.icon, app.name, iconSize, this);
        icon->setToolTip(app.name);
        layout()->addWidget(icon);
        m_icons << icon;
    }
    updateGeometry();
}

} // namespace Orvane
