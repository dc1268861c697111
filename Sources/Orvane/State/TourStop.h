#pragma once

#include "State/Route.h"

#include <QList>
#include <QString>

#include <optional>

namespace Orvane {

class AppState;

// One stop of the guided tour: the screen it shows, the tab and section of that screen, the
// tour target to highlight and the bubble's texts.
struct TourStop {
    struct Tab {
        // The setting under which the screen keeps its tab, and the tab's identifying text.
        QString key;
        QString value;
        bool operator==(const Tab &) const = default;
    };

    Route route = Route::Overview;
    std::optional<Tab> tab;
    std::optional<QString> section;
    QString target;
    QString title;
    QString text;

    bool operator==(const TourStop &) const = default;

    // Every stop, in tour order.
    static const QList<TourStop> &all();

    // Puts the tour's demo root state where this stop shows: the opened app's pending screen
    // inputs cleared, the tab stored, the section set, the sample inputs given, then the route.
    // A state without demo answers or without an opened app is left as it is.
    void prepare(AppState &state) const;
};

} // namespace Orvane
