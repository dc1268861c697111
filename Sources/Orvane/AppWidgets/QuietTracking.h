#pragma once

#include "State/AppState.h"
#include "Support/Completion.h"

#include <QPointer>

#include <cstdint>

namespace Orvane {

// Tracks a competitor from a results table without a word: the watch list shows the outcome,
// so a failure here has nothing to add.
inline void trackCompetitorQuietly(QPointer<AppState> state, std::int64_t id)
{
    Async::detach([](QPointer<AppState> state, std::int64_t id) -> QCoro::Task<> {
        try {
            if (state) {
                QCoro::Task<> adding = state->requests().addCompetitor(id);
                co_await adding;
            }
        } catch (...) {
        }
    }(std::move(state), id));
}

} // namespace Orvane
