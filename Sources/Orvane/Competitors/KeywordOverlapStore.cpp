/*
 * Compares the title and subtitle words of a set of apps for the current storefront, in two steps.
 * findOverlap picks the apps and fetches their words without touching the store; applyOverlap then
 * writes them to that storefront's Screen and starts the demand check, whose result replaces the
 * priorities. loadedKey is cleared when the first step lands and set again at the very end, so an
 * interrupted load is not taken for a complete one. Nothing loads until start(); after that,
 * changes of storefront, apps or sync lead to a new load when the screen key differs.
 */
#include "Competitors/KeywordOverlapStore.h"
#include "Support/Format.h"

#include "KeywordOverlap/KeywordOverlap.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "EngineAPI/KeywordsAPI.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"

#include <QLocale>

namespace Orvane {

// The memory is shared with the state, so a new store finds the screens an earlier one left there.
// The connections use this store as their context and end with it.
KeywordOverlapStore::KeywordOverlapStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests()),
      m_notifier(this, [this] { emit changed(); }),
      m_memory(state.memory<Memory>())
{
    const auto reread = [this] {
        stateChanged();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state, &AppState::appsChanged, this, reread);
    connect(&state.sync(), &SyncService::statusChanged, this, reread);
}

KeywordOverlapStore::Content KeywordOverlapStore::content() const
{
    // Loading counts only while there are no apps to show: a reload over kept apps stays on
    // Results, while a first load, or a retry after NeedsMore, shows the placeholder. Nothing
    // covers the time before start() and a first load that failed.
    const bool empty = apps().isEmpty();
    if (loading() && empty)
        return Content::Placeholder;
    if (needsMore())
        return Content::NeedsMore;
    return empty ? Content::Nothing : Content::Results;
}

std::optional<QString> KeywordOverlapStore::comparisonHeadline() const
{
    const std::optional<ComparisonSet> set = comparison();
    if (!set)
        return std::nullopt;
    // With three apps the text names three tracked competitors and the set's category, unless the
    // basis is Apple's similar list, which has no category in its wording.
    const qint64 count = set->apps.size();
    if (set->basis == ComparisonSet::Basis::AppleSimilar)
        return Format::count(count, QStringLiteral("app"), QStringLiteral("apps")) +
               QStringLiteral(" Apple lists as similar");
    return Format::count(count, QStringLiteral("tracked competitor"), QStringLiteral("tracked competitors")) +
           QStringLiteral(" in ") + set->category;
}

std::optional<QString> KeywordOverlapStore::moreLine() const
{
    // Stays signed, so a list shorter than the limit gives a negative number and no line. Three
    // words past the limit give a line for 3.
    const qsizetype extra = priorities().size() - KeywordOverlap::shownPriorities;
    if (extra <= 0)
        return std::nullopt;
    return QStringLiteral("+ ") + Format::count(extra, QStringLiteral("more word"), QStringLiteral("more words")) +
           QStringLiteral(" below.");
}

bool KeywordOverlapStore::isSelectedApp(std::int64_t id) const
{
    return m_state && m_state->selectedAppID() == id;
}

QString KeywordOverlapStore::missingHelp()
{
    return QStringLiteral("Competitors use this word; your title or subtitle doesn't.");
}

QString KeywordOverlapStore::inListingHelp()
{
    return QStringLiteral("Already in your title or subtitle.");
}

void KeywordOverlapStore::start()
{
    // The view calls this on every show; the flag lets just the first one load.
    if (m_started)
        return;
    m_started = true;
    beginLoad();
}

void KeywordOverlapStore::reload()
{
    // Goes through the same skip test as other loads. A failed load has cleared loadedKey, so its
    // retry is not matched against the last complete load.
    beginLoad();
}

void KeywordOverlapStore::seeTitleIdeas()
{
    if (!m_state)
        return;
    // The tab is stored before the route changes, so a page that reads it on arrival finds
    // Optimize.
    m_state->defaults()->set(QStringLiteral("keywordsTab"), JSONValue(QStringLiteral("Optimize")));
    m_state->navigation().setRoute(Route(Route::Keywords));
}

void KeywordOverlapStore::stateChanged()
{
    if (!m_started || !m_state)
        return;
    // Listeners are told even when no load follows, because the shown screen and isSelectedApp()
    // are read from the state at the time of asking.
    notify();
    if (m_loader.key() != ScreenKey::of(*m_state, true))
        beginLoad();
}

KeywordOverlapStore::Screen KeywordOverlapStore::screen() const
{
    // Returns a copy, empty once the state is gone. The overload that takes a storefront returns a
    // reference into the memory and is the one to write through.
    return m_state ? m_memory->storefronts.value(m_state->navigation().storefront()) : Screen{};
}

void KeywordOverlapStore::beginLoad()
{
    if (!m_state)
        return;
    // The demand check belongs to the load before; this one begins its own.
    m_analysis.cancel();
    const ScreenKey key = ScreenKey::of(*m_state, true);
    // Taken before the load so the coroutine gets plain values: whether apps are kept and which
    // key they came from.
    const Screen kept = screen();
    m_loader.run(
        key,
        [state = QPointer(m_state), hasApps = !kept.apps.isEmpty(), loadedKey = kept.loadedKey](
            ScreenKey key, CancellationToken token) { return findOverlap(state, key, hasApps, loadedKey, token); },
        [this, key](Overlap overlap) { applyOverlap(key, std::move(overlap)); },
        [this, key](const QString &) {
            // Writes to the storefront the load was for, which need not be the current one. The
            // kept apps stay on screen, but the cleared key makes the next load fetch again.
            Screen &failed = screen(key.storefront);
            failed.loadedKey.clear();
            failed.needsMore = false;
            failed.priorities.clear();
            failed.analysisNote.reset();
            if (m_state)
                m_state->moods().setMood(Bot::Watch, BotMood::Idle);
        });
}

QCoro::Task<KeywordOverlapStore::Overlap> KeywordOverlapStore::findOverlap(QPointer<AppState> state,
                                                                           ScreenKey key, bool hasApps,
                                                                           QString loadedKey,
                                                                           CancellationToken token)
{
    // The function is static and holds the state weakly, so it can outlast the store. Pointer and
    // token are tested again after waits, since either may have changed meanwhile.
    if (!state || token.isCancelled())
        throw CancellationError();
    Overlap out;
    QList<std::int64_t> tracked;
    try {
        tracked = co_await state->requests().competitorIDs();
    } catch (...) {
        // The key then holds no ids, so the load goes on.
    }
    if (!state || token.isCancelled())
        throw CancellationError();
    out.key = KeywordOverlap::loadKey(tracked, key.syncSeconds);
    // Apps must be present as well as the key matching, so a storefront without apps is always
    // asked again. This comes before the mood change, so a skipped load leaves the bot as it was.
    if (hasApps && out.key == loadedKey) {
        out.skipped = true;
        co_return out;
    }
    state->moods().setMood(Bot::Watch, BotMood::Thinking);

    // Unlike the read above, a failure here is not caught and ends the load with an error.
    QList<std::int64_t> ids = co_await state->requests().competitorIDs();
    if (!state || token.isCancelled())
        throw CancellationError();
    ids.removeAll(key.appID);

    QList<std::int64_t> chosen;
    // With no app selected the tracked apps are compared with each other, which takes at least
    // two: one id leaves chosen empty and gives needsMore, twelve are cut to ten. With an app
    // selected up to nine others are taken, ten with the target.
    if (key.appID == 0) {
        if (ids.size() >= 2)
            chosen = ids.mid(0, 10);
    } else {
        QCoro::Task<ComparisonSet> choosing = ComparisonSet::of(state, key.appID, 9);
        out.comparison = co_await choosing;
        if (!state)
            throw CancellationError();
        for (const AppRow &row : out.comparison->apps.mid(0, 9))
            chosen.append(row.id);
    }
    if (chosen.isEmpty()) {
        out.needsMore = true;
        co_return out;
    }
    CompetitorsAPI::KeywordOverlapRequest request{chosen, key.storefront, std::nullopt};
    if (key.appID != 0)
        request.targetAppID = key.appID;
    QCoro::Task<CompetitorsAPI::KeywordOverlapResult> comparing =
        state->requests().call(CompetitorsAPI::compareKeywordOverlap, request, token);
    const CompetitorsAPI::KeywordOverlapResult overlap = co_await std::move(comparing);
    if (!state || token.isCancelled())
        throw CancellationError();

    out.apps = overlap.apps;
    QList<AppRow> known = out.comparison ? out.comparison->apps : QList<AppRow>();
    // Rows that came with the comparison already hold icons, so just the others are fetched. With
    // no app selected there is no comparison, and every app's row is requested.
    QList<std::int64_t> missingIcons;
    for (const AppTerms &app : out.apps) {
        const bool inSet = std::any_of(known.cbegin(), known.cend(),
                                       [&](const AppRow &row) { return row.id == app.id; });
        if (!inSet)
            missingIcons.append(app.id);
    }
    QList<AppRow> fetched;
    try {
        fetched = co_await state->requests().appRows(missingIcons);
    } catch (...) {
        // Icons are a nicety: the letters stand in.
    }
    known.append(fetched);
    for (AppTerms &app : out.apps) {
        // The first match wins, so a row from the comparison goes before a fetched one. An app
        // without a row keeps the icon it came with.
        for (const AppRow &row : known) {
            if (row.id == app.id) {
                app.icon = row.icon;
                break;
            }
        }
    }
    out.candidates = overlap.candidates;
    co_return out;
}

void KeywordOverlapStore::applyOverlap(const ScreenKey &key, Overlap overlap)
{
    // A skipped overlap is empty apart from its key; writing it would wipe the kept screen.
    if (overlap.skipped || !m_state)
        return;
    Screen &shown = screen(key.storefront);
    shown.comparison = overlap.comparison;
    shown.needsMore = overlap.needsMore;
    shown.apps = overlap.apps;
    shown.priorities = overlap.candidates;
    shown.analysisNote.reset();
    // Stays empty until the demand check ends. If that is cancelled midway, the next load for this
    // storefront runs in full.
    shown.loadedKey.clear();
    if (overlap.needsMore) {
        m_state->moods().setMood(Bot::Watch, BotMood::Confused);
        return;
    }
    // No words means nothing to check, so the load is complete here and records its key.
    if (overlap.candidates.isEmpty()) {
        shown.loadedKey = overlap.key;
        m_state->moods().setMood(Bot::Watch, BotMood::Done);
        return;
    }
    KeywordsAPI::BulkAnalysisRequest request{KeywordOverlap::analysisWords(overlap.candidates), key.storefront, 5};
    request.sortBy = QStringLiteral("opportunity");
    request.checkAutocomplete = true;
    request.includeChartPresence = true;
    m_analysis.run(
        key,
        [engine = m_engine.ref(), request](ScreenKey, CancellationToken token)
            -> QCoro::Task<std::optional<KeywordsAPI::BulkAnalysis>> {
            // Cancellation has to pass through: turned into an empty result, it would look like a
            // failed check and write a note and a key for an abandoned load.
            try {
                QCoro::Task<KeywordsAPI::BulkAnalysis> checking =
                    engine.call(KeywordsAPI::analyzeKeywordsBulk, request, token);
                co_return co_await checking;
            } catch (const CancellationError &) {
                throw;
            } catch (...) {
                // Without the check the words keep the overlap's order.
            }
            co_return std::nullopt;
        },
        [this, key, candidates = overlap.candidates,
         loaded = overlap.key](std::optional<KeywordsAPI::BulkAnalysis> bulk) {
            Screen &checked = screen(key.storefront);
            // Until this point the words stand in the overlap's order. A failed check leaves them
            // so and adds a note.
            if (bulk) {
                checked.priorities = KeywordOverlap::enrich(candidates, KeywordsAPI::demandEstimates(*bulk));
                checked.analysisNote = KeywordOverlap::analysisNote(bulk->errors.value_or(0));
            } else {
                checked.analysisNote = KeywordOverlap::analysisFailedNote();
            }
            // Set after a failed check too, so the load counts as complete and is not repeated
            // until the tracked ids or the sync change.
            checked.loadedKey = loaded;
            if (m_state)
                m_state->moods().setMood(Bot::Watch, BotMood::Done);
        });
}

} // namespace Orvane
