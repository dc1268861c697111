#pragma once

#include "Kit/Icons.h"
#include "State/Route.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace Orvane {

class AppState;

// The one table from a route to its screen, the store-app detail sheet and the full-area
// states the window shows in a screen's place. The chat's app-control sheet shows these screens
// and is made by the window itself, so this table does not know it.
class AppFeatureContent final {
public:
    // The screen of `route` on `state` (the opened app's child, or the root without one). The
    // settings of a screen are read from the state's suite, except for the integrations and
    // settings screens, which read the standard defaults.
    static QWidget *make(Route route, AppState &state, QWidget *parent = nullptr);

    // The store-app detail sheet, window-modal with its own toast host.
    static QDialog *appDetailSheet(std::int64_t appID, AppState &state, QWidget *parent);

    // A full-area state without mascot: symbol, title, message and an optional primary action.
    static QWidget *emptyState(Icon symbol, const QString &title, const QString &message,
                               const QString &actionTitle = {},
                               std::function<void()> action = {}, QWidget *parent = nullptr);
};

} // namespace Orvane
