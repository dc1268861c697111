#pragma once

#include "AI/ChatControlFeature.h"
#include "Kit/Icons.h"
#include "State/Route.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace Orvane {

class AppState;

// The one table from a route to its screen, and from the window's sheets to their content.
// Screens of subsystems that are not built yet stand here as a page with their title and a
// "not built yet" line; each entry is replaced when its screen arrives.
class AppFeatureContent final {
public:
    // The screen of `route` on `state` (the opened app's child, or the root without one). The
    // settings of a screen are read from the state's suite, except for the integrations and
    // settings screens, which read the standard defaults.
    static QWidget *make(Route route, AppState &state, QWidget *parent = nullptr);

    // The chat's app-control sheet and the store-app detail sheet, each window-modal with its
    // own toast host.
    static QDialog *chatControlsSheet(ChatControlFeature feature, AppState &state, QWidget *parent);
    static QDialog *appDetailSheet(std::int64_t appID, AppState &state, QWidget *parent);

    // The page that stands for a screen not built yet.
    static QWidget *notBuiltYet(const QString &title, QWidget *parent = nullptr);
    // A full-area state without mascot: symbol, title, message and an optional primary action.
    static QWidget *emptyState(Icon symbol, const QString &title, const QString &message,
                               const QString &actionTitle = {},
                               std::function<void()> action = {}, QWidget *parent = nullptr);
};

} // namespace Orvane
