/*
 * Turns typed seeds into niches through the engine and keeps depth, results and run state in a
 * memory shared with the app state, so they can outlast this object. Results, loading and errors
 * are looked up by the current storefront, which is why a storefront change counts as a change
 * here. run() works on the shared memory rather than on this object, and the kept signal brings
 * its progress back as changed().
 */
#include "Opportunities/NicheStore.h"

#include "AppWidgets/ScreenText.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"

#include <algorithm>

namespace Orvane {

using namespace ScreenText;

NicheStore::NicheStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests().sender()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
    const auto redraw = [this] {
        m_notifier.notify();
    };
    // niches(), loading(), error() and isSaved() all depend on the storefront, so switching it
    // alters their answers without any new run.
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, redraw);
    connect(&state.ideas(), &SavedIdeas::changed, this, redraw);
    connect(&state.ideas(), &SavedIdeas::changed, this, [this] { m_notifier.notify(); });
}

QString NicheStore::storefront() const
{
    return ScreenText::storefrontOf(m_state);
}

QString NicheStore::seeds() const
{
    return setting(m_state, QStringLiteral("lastNicheSeeds"));
}

void NicheStore::setSeeds(const QString &seeds)
{
    // Listeners are told only when storeSetting() returns true.
    if (storeSetting(m_state, QStringLiteral("lastNicheSeeds"), seeds))
        m_notifier.notify();
}

QStringList NicheStore::parsed() const
{
    // Order and duplicates are kept: "sleep, , sleep" gives two entries. The limit on seeds is
    // applied in run(), not here.
    QStringList out;
    for (const QString &piece : seeds().split(u',')) {
        const QString trimmed = trimmedHorizontal(piece);
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

void NicheStore::setDepth(int depth)
{
    // Depth is a single value for all storefronts; choosing the same one again causes no redraw.
    if (m_memory->depth == depth)
        return;
    m_memory->depth = depth;
    m_notifier.notify();
}

QList<OpportunitiesAPI::Niche> NicheStore::niches() const
{
    // A storefront with no stored results gives an empty list.
    return m_memory->niches.value(storefront());
}

bool NicheStore::loading() const
{
    return m_memory->runs.loading(storefront());
}

std::optional<ScreenError> NicheStore::error() const
{
    return m_memory->runs.error(storefront());
}

bool NicheStore::isSaved(const QString &keyword) const
{
    return m_state && m_state->ideas().isSaved(keyword, storefront());
}

QString NicheStore::summary(const OpportunitiesAPI::Niche &niche)
{
    return QStringLiteral("Difficulty ") + integerText(niche.difficulty) + QStringLiteral(", demand ")
           + integerText(niche.demand);
}

void NicheStore::save(const OpportunitiesAPI::Niche &niche)
{
    if (!m_state)
        return;
    // The idea is filed under the storefront current at this moment, the same one isSaved() looks
    // under, and its summary text is fixed now.
    SavedIdea idea;
    idea.keyword = niche.keyword;
    idea.country = storefront();
    idea.score = niche.score;
    idea.saved = QDateTime::currentDateTimeUtc();
    idea.summary = summary(niche);
    m_state->ideas().save(std::move(idea));
}

void NicheStore::openDetails(std::int64_t id)
{
    if (m_state)
        m_state->navigation().setDetailAppID(id);
}

Completion<> NicheStore::run()
{
    const QStringList seeds = parsed();
    if (!m_state || seeds.isEmpty())
        return Completion<>::done();
    const QString country = storefront();
    // At most ten seeds are sent: of twelve typed, the last two are ignored. The depth is copied
    // too, so later changes do not affect this run.
    OpportunitiesAPI::NichesRequest request{seeds.mid(0, 10), country, m_memory->depth, 15, 3};
    // The callbacks hold the memory by shared pointer and the state by guarded pointer, and do not
    // capture this, so a run can finish after the store is gone.
    std::shared_ptr<Memory> memory = m_memory;
    QPointer<AppState> state = m_state;
    state->moods().setMood(Bot::Scout, BotMood::Thinking);
    EngineRequests::SenderRef engine = m_engine;
    // Runs are kept per storefront, so one in progress for another country does not make loading()
    // true for the current one.
    return m_memory->runs.of(country).run(
        request.seeds,
        [engine, request](QStringList, CancellationToken token) {
            return engine.call(OpportunitiesAPI::discoverNiches, request, token);
        },
        [memory, state, country](OpportunitiesAPI::Niches found) {
            // Both flags are worked out before the list is moved into memory. A niche without a
            // score counts as -1 and so cannot be good.
            const bool good = std::any_of(found.niches.begin(), found.niches.end(),
                                          [](const auto &niche) { return niche.score.value_or(-1) >= 50; });
            const bool empty = found.niches.isEmpty();
            // Filed under the country asked for, not the current one, replacing that country's
            // earlier niches.
            memory->niches[country] = std::move(found.niches);
            if (state)
                state->moods().setMood(Bot::Scout,
                                       empty ? BotMood::Confused : (good ? BotMood::Excited : BotMood::Done));
        },
        [state](const QString &) {
            // Replaces the Thinking mood set before the run, which would otherwise stay after a
            // failure; niches from earlier runs are left in place.
            if (state)
                state->moods().setMood(Bot::Scout, BotMood::Sad);
        });
}

} // namespace Orvane
