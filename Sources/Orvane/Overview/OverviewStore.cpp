/*
 * Holds the keywords and competitor count last delivered and hands them out as one Inputs value.
 * Navigation, app and sync signals share one handler, which announces a change and, once start()
 * has run, compares key() with m_watched to decide whether to load again. A load reads keywords
 * first and competitors second, off to the side in an Answer; the members change only when the
 * loader delivers it.
 */
#include "Overview/OverviewStore.h"

#include "BackgroundSync/BackgroundSync.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/Storefronts.h"

namespace Orvane {

OverviewStore::OverviewStore(AppState &state, QObject *parent)
    : QObject(parent), m_state(&state), m_notifier(this, [this] { emit changed(); })
{
    const auto reread = [this] {
        // Announced even when the key stays the same: pending checks going from 5 to 4 alter
        // inputs() but not the key, which holds only whether the number is zero.
        notify();
        if (m_started && key() != m_watched)
            follow();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state, &AppState::appsChanged, this, reread);
    connect(&state.sync(), &SyncService::statusChanged, this, reread);
}

OverviewStore::Key OverviewStore::key() const
{
    if (!m_state)
        return {};
    const std::optional<SyncSummary> &last = m_state->sync().lastSync();
    return Key{m_state->selectedAppID().value_or(0), m_state->navigation().storefront(),
               last ? last->date.toSecsSinceEpoch() : 0, m_state->sync().pendingRankChecks() == 0};
}

OverviewFigures::Inputs OverviewStore::inputs(const QDateTime &now) const
{
    OverviewFigures::Inputs in;
    in.keywords = m_keywords;
    in.competitorCount = m_competitorCount;
    in.loading = loading();
    in.loaded = m_loaded;
    in.now = now;
    in.backgroundOn = m_backgroundOn;
    if (m_state) {
        in.pendingRankChecks = m_state->sync().pendingRankChecks();
        in.lastSync = m_state->sync().lastSync();
        in.storefrontName = Storefronts::name(m_state->navigation().storefront());
    }
    return in;
}

void OverviewStore::start()
{
    if (m_started)
        return;
    m_started = true;
    follow();
}

void OverviewStore::follow()
{
    // Remembered before loading, so a signal that arrives mid-load with the same key does not
    // start a second load.
    m_watched = key();
    if (m_state && m_state->selectedAppID())
        reload();
    else
        m_loader.cancel();
}

QCoro::Task<> OverviewStore::readBackground(QPointer<OverviewStore> self)
{
    BackgroundSync *background = self && self->m_state ? self->m_state->host().backgroundSync : nullptr;
    if (!background)
        co_return;
    QCoro::Task<bool> asking = background->isEnabled();
    const bool on = co_await asking;
    // The store may be destroyed while the answer is awaited, so `self` is tested again before any
    // member is touched.
    if (!self || self->m_backgroundOn == on)
        co_return;
    self->m_backgroundOn = on;
    self->notify();
}

Completion<> OverviewStore::reload()
{
    Completion<> ended;
    if (m_state && m_state->selectedAppID()) {
        Async::detach(readBackground(this));
        ended = m_loader.run(
            key(),
            [state = m_state](Key key, CancellationToken token) -> QCoro::Task<Answer> {
                Answer answer;
                if (!state)
                    throw CancellationError();
                QCoro::Task<QList<TrackedKeyword>> reading = state->requests().trackedKeywords(key.appID);
                answer.keywords = co_await reading;
                if (!state || token.isCancelled())
                    throw CancellationError();
                try {
                    QCoro::Task<QList<std::int64_t>> listing = state->requests().competitorIDs();
                    const QList<std::int64_t> ids = co_await listing;
                    answer.competitorCount = ids.size();
                } catch (...) {
                    // Kept beside the keywords instead of thrown, so a failed competitor read
                    // still delivers them.
                    answer.competitorFailure = std::current_exception();
                }
                co_return answer;
            },
            [this](Answer answer) {
                m_keywords = std::move(answer.keywords);
                // Without a new count the earlier one stays.
                if (answer.competitorCount)
                    m_competitorCount = answer.competitorCount;
                m_loaded = true;
                if (answer.competitorFailure)
                    m_loader.report(answer.competitorFailure);
                notify();
            },
            [this](const QString &) {
                // Set after a failure too: m_loaded means that a load has ended, not that it
                // succeeded.
                m_loaded = true;
                notify();
            });
    } else {
        ended = Completion<>::done();
    }
    return ended;
}

} // namespace Orvane
