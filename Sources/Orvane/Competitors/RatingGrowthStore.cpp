/*
 * Loads the rating-growth signal of one app and keeps it as a list of at most one entry. start()
 * and stop() follow the view, and while active a new storefront or sync date loads again. The load
 * reads the app's row for its name and icon, then the engine's signals, and decode() merges the
 * two. Failed reads are absorbed on the way, so they end as a missing name or an empty list
 * instead of an error.
 */
#include "Competitors/RatingGrowthStore.h"

#include "State/AppState.h"
#include "Support/Completion.h"

#include <algorithm>
#include <cstdio>

namespace Orvane {

// The row's name wins over the reply's; without either, id 42 reads "App 42". The icon has no such
// fallback and stays empty without a row.
RatingGrowthStore::Signal RatingGrowthStore::Signal::decode(std::int64_t id, const CompetitorsAPI::WatchSignals &reply,
                                                            const std::optional<AppRow> &row)
{
    Signal signal;
    signal.id = id;
    if (row)
        signal.name = row->name;
    else
        signal.name = reply.name.value_or(QStringLiteral("App %1").arg(id));
    signal.icon = row ? row->icon : std::nullopt;
    signal.status = reply.status;
    signal.recent = reply.recent;
    signal.prior = reply.prior;
    signal.accelerating = reply.accelerating;
    signal.chartAppearances = reply.chartAppearances;
    signal.note = reply.note;
    return signal;
}

QString RatingGrowthStore::Signal::growthText() const
{
    // printf's rounding, half to even on the binary value: 3.25 reads 3.2.
    char digits[64];
    // The size limit cuts off an extremely large figure instead of writing past the buffer.
    std::snprintf(digits, sizeof digits, "%.1f", recent.value_or(0));
    return QString::fromLatin1(digits) + QStringLiteral(" ratings/day");
}

void RatingGrowthStore::sort(QList<Signal> &list)
{
    // The −1 puts a missing figure below a real 0: none, 0.0, 3.2 becomes 3.2, 0.0, none.
    std::stable_sort(list.begin(), list.end(), [](const Signal &a, const Signal &b) {
        return a.recent.value_or(-1) > b.recent.value_or(-1);
    });
}

RatingGrowthStore::RatingGrowthStore(AppState &state, std::int64_t appID, QObject *parent)
    : CompetitorStore(state, parent), m_appID(appID)
{
    const auto reread = [this] {
        // Status changes that leave the storefront and last sync date alone do not start a load.
        if (m_active && m_loader.key() != key())
            beginLoad();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state.sync(), &SyncService::statusChanged, this, reread);
}

QString RatingGrowthStore::loadKey() const
{
    const AppState *app = state();
    if (!app)
        return {};
    const std::optional<SyncSummary> &sync = app->sync().lastSync();
    return QString::number(m_appID) + u'|' + app->navigation().storefront() + u'|' +
           (sync ? QString::number(double(sync->date.toMSecsSinceEpoch()) / 1000.0, 'f', 3)
                 : QStringLiteral("0"));
}

RatingGrowthStore::Key RatingGrowthStore::key() const
{
    const AppState *app = state();
    // The app id is kept even without a state, whereas loadKey() is then empty.
    if (!app)
        return {m_appID, {}, std::nullopt};
    const std::optional<SyncSummary> &sync = app->sync().lastSync();
    return {m_appID, app->navigation().storefront(),
            sync ? std::optional(sync->date) : std::nullopt};
}

void RatingGrowthStore::start()
{
    m_active = true;
    beginLoad();
}

void RatingGrowthStore::stop()
{
    m_active = false;
    m_loader.cancel();
}

void RatingGrowthStore::beginLoad()
{
    QPointer<AppState> app = state();
    if (!app)
        return;
    // Done is set in the result handler below. An unreadable signal gets there too, since load()
    // turns it into an empty list.
    app->moods().setMood(Bot::Watch, BotMood::Working);
    m_loader.run(
        key(), [app, call = call()](Key key, CancellationToken token) { return load(app, call, key, token); },
        [this](QList<Signal> found) {
            m_signals = std::move(found);
            if (AppState *app = state())
                app->moods().setMood(Bot::Watch, BotMood::Done);
        });
}

// Static and given copies of what it needs, so the running coroutine does not depend on the store.
// The state is guarded and checked before use.
QCoro::Task<QList<RatingGrowthStore::Signal>> RatingGrowthStore::load(QPointer<AppState> state, Ref call, Key key,
                                                                     CancellationToken token)
{
    const QList<std::int64_t> ids{key.appID};
    QList<AppRow> rows;
    try {
        if (state)
            rows = co_await state->requests().appRows(ids);
    } catch (...) {
        // Without rows the names come from the replies.
    }
    QList<Signal> found;
    for (std::int64_t id : ids) {
        std::optional<CompetitorsAPI::WatchSignals> reply;
        try {
            QCoro::Task<CompetitorsAPI::WatchSignals> reading =
                call.call(CompetitorsAPI::watchSignals, {id, key.storefront}, token);
            reply = co_await std::move(reading);
        } catch (const CancellationError &) {
            // A cancelled load ends here; an engine that gave up on the call leaves no signal.
            if (token.isCancelled())
                throw;
        } catch (...) {
            // An app whose signal cannot be read simply has none.
        }
        // An app without a reply is left out, so its absence from the list is what marks a missing
        // signal.
        if (!reply)
            continue;
        std::optional<AppRow> row;
        // There is no early exit, so if several rows had this id the last would be used; with
        // none, decode() falls back on the reply.
        for (const AppRow &candidate : std::as_const(rows)) {
            if (candidate.id == id)
                row = candidate;
        }
        found.append(Signal::decode(id, *reply, row));
    }
    sort(found);
    co_return found;
}

} // namespace Orvane
