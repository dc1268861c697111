#pragma once

#include "EngineAPI/AppRow.h"

#include <QList>
#include <QWidget>

namespace Orvane {

// A row of small app icons (the apps that share a keyword): the first ten, each named by its
// tooltip.
class IconStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconSize = 20;
    static constexpr int spacing = 4;
    static constexpr int shownApps = 10;

    explicit IconStrip(const QList<AppRow> &apps = {}, QWidget *parent = nullptr);

    void setApps(const QList<AppRow> &apps);
    QList<QWidget *> icons() const { return m_icons; }

private:
    QList<AppRow> m_apps;
    QList<QWidget *> m_icons;
};

} // namespace Orvane
