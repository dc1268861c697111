#pragma once

#include "State/AppState.h"

#include <QString>

#include <cstdint>

namespace Orvane {

// What a competitors screen's data depends on: the storefront, the selected own app (0 for
// none) and, for screens that reload after a sync, the time of the last sync. A load captures it
// when it starts and writes only while the state still has it.
struct ScreenKey {
    QString storefront;
    std::int64_t appID = 0;
    std::int64_t syncSeconds = 0;

    bool operator==(const ScreenKey &) const = default;

    static ScreenKey of(const AppState &state, bool withSync)
    {
        ScreenKey key;
        key.storefront = state.navigation().storefront();
        key.appID = state.selectedAppID().value_or(0);
        if (withSync && state.sync().lastSync())
            key.syncSeconds = state.sync().lastSync()->date.toSecsSinceEpoch();
        return key;
    }
};

} // namespace Orvane
