#include "Competitors/KeywordOverlapStore.h"

#include "Competitors/KeywordOverlap.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "EngineAPI/KeywordsAPI.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"

#include <QLocale>

namespace Orvane {

KeywordOverlapStore::KeywordOverlapStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_notifier(this, [this] { emit changed(); }),
      m_apps(state, {}, {.perCountry = true}),
      m_priorities(state, {}, {.perCountry = true}),
      m_loadedKey(state, QString(), {.perCountry = true}),
      m_analysisNote(state, std::nullopt, {.perCountry = true}),
      m_error(state, std::nullopt, {.perCountry = true}),
      m_needsMore(state, false, {.perCountry = true}),
      m_comparison(state, std::nullopt, {.perCountry = true})
{
    connect(&state, &AppState::changed, this, [this](AppState::Changes what) {
        if (what & (AppState::Change::Storefront | AppState::Change::Apps | AppState::Change::Sync))
            stateChanged();
    });
}

KeywordOverlapStore::Content KeywordOverlapStore::content() const
{
    const bool empty = apps().isEmpty();
    if (m_loading && empty)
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
    const QString count = QLocale().toString(qlonglong(set->apps.size()));
    if (set->basis == ComparisonSet::Basis::AppleSimilar)
        return count + QStringLiteral(" apps Apple lists as similar");
    return count + QStringLiteral(" tracked competitors in ") + set->category;
}

std::optional<QString> KeywordOverlapStore::moreLine() const
{
    const qsizetype extra = priorities().size() - KeywordOverlap::shownPriorities;
    if (extra <= 0)
        return std::nullopt;
    return QStringLiteral("+ ") + QLocale().toString(qlonglong(extra)) + QStringLiteral(" more words below.");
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
    if (m_started)
        return;
    m_started = true;
    beginLoad();
}

void KeywordOverlapStore::reload()
{
    beginLoad();
}

void KeywordOverlapStore::seeTitleIdeas()
{
    if (!m_state)
        return;
    m_state->defaults()->set(QStringLiteral("keywordsTab"), JSONValue(QStringLiteral("Optimize")));
    m_state->setRoute(Route(Route::Keywords));
}

void KeywordOverlapStore::stateChanged()
{
    if (!m_started || !m_state)
        return;
    notify();
    if (m_loads.key() != ScreenKey::of(*m_state, true))
        beginLoad();
}

bool KeywordOverlapStore::isCurrent(const CancellationToken &token, const ScreenKey &key) const
{
    return m_loads.isCurrent(token) && m_state && ScreenKey::of(*m_state, true) == key;
}

void KeywordOverlapStore::beginLoad()
{
    if (!m_state)
        return;
    // The busy flags belong to the newest load; a superseded one never clears them.
    m_loading = false;
    m_analyzing = false;
    const ScreenKey key = ScreenKey::of(*m_state, true);
    CancellationToken token = m_loads.begin(key);
    Async::detach(runLoad(QPointer(this), key, std::move(token)));
}

QCoro::Task<> KeywordOverlapStore::runLoad(QPointer<KeywordOverlapStore> self, ScreenKey key,
                                           CancellationToken token)
{
    if (!self || !self->isCurrent(token, key))
        co_return;
    QPointer<AppState> state = self->m_state;
    const auto apps = self->m_apps.binding();
    const auto priorities = self->m_priorities.binding();
    const auto loadedKey = self->m_loadedKey.binding();
    const auto analysisNote = self->m_analysisNote.binding();
    const auto error = self->m_error.binding();
    const auto needsMore = self->m_needsMore.binding();
    const auto comparison = self->m_comparison.binding();

    QList<std::int64_t> tracked;
    try {
        tracked = co_await state->competitorIDs();
    } catch (...) {
        // The key then holds no ids, so the load goes on.
    }
    if (!self || !self->isCurrent(token, key))
        co_return;
    const QString thisKey = KeywordOverlap::loadKey(tracked, key.syncSeconds);
    if (!apps.value().isEmpty() && thisKey == loadedKey.value())
        co_return;

    loadedKey.set(QString());
    self->m_loading = true;
    state->setMood(Bot::Watch, BotMood::Thinking);
    error.set(std::nullopt);
    needsMore.set(false);
    priorities.set({});
    analysisNote.set(std::nullopt);
    self->notify();

    std::exception_ptr failure;
    try {
        QList<std::int64_t> ids = co_await state->competitorIDs();
        if (!self || !self->isCurrent(token, key))
            co_return;
        ids.removeAll(key.appID);
        comparison.set(std::nullopt);

        QList<std::int64_t> chosen;
        std::optional<ComparisonSet> set;
        if (key.appID == 0) {
            if (ids.size() >= 2)
                chosen = ids.mid(0, 10);
        } else {
            set = co_await ComparisonSet::of(state, key.appID, 9);
            if (!self || !self->isCurrent(token, key))
                co_return;
            comparison.set(set);
            for (const AppRow &row : set->apps.mid(0, 9))
                chosen.append(row.id);
        }
        if (chosen.isEmpty()) {
            needsMore.set(true);
            apps.set({});
        } else {
            CompetitorsAPI::KeywordOverlapRequest request{chosen, key.storefront, std::nullopt};
            if (key.appID != 0)
                request.targetAppID = key.appID;
            QCoro::Task<CompetitorsAPI::KeywordOverlapResult> comparing =
                CompetitorsAPI::compareKeywordOverlap(state->engineCaller(), request);
            const CompetitorsAPI::KeywordOverlapResult overlap = co_await std::move(comparing);
            if (!self || !self->isCurrent(token, key))
                co_return;

            QList<AppTerms> found = overlap.apps;
            QList<AppRow> known = set ? set->apps : QList<AppRow>();
            QList<std::int64_t> missingIcons;
            for (const AppTerms &app : found) {
                const bool inSet = std::any_of(known.cbegin(), known.cend(),
                                               [&](const AppRow &row) { return row.id == app.id; });
                if (!inSet)
                    missingIcons.append(app.id);
            }
            QList<AppRow> fetched;
            try {
                fetched = co_await state->appRows(missingIcons);
            } catch (...) {
                // Icons are a nicety: the letters stand in.
            }
            if (!self || !self->isCurrent(token, key))
                co_return;
            known.append(fetched);
            for (AppTerms &app : found) {
                for (const AppRow &row : known) {
                    if (row.id == app.id) {
                        app.icon = row.icon;
                        break;
                    }
                }
            }
            apps.set(found);

            const QList<PriorityTerm> candidates = overlap.candidates;
            priorities.set(candidates);
            self->m_loading = false;
            self->notify();

            if (!candidates.isEmpty()) {
                self->m_analyzing = true;
                analysisNote.set(std::nullopt);
                self->notify();
                KeywordsAPI::BulkAnalysisRequest request{KeywordOverlap::analysisWords(candidates),
                                                         key.storefront, 5};
                request.sortBy = QStringLiteral("opportunity");
                request.checkAutocomplete = true;
                request.includeChartPresence = true;
                std::optional<KeywordsAPI::BulkAnalysis> bulk;
                try {
                    QCoro::Task<KeywordsAPI::BulkAnalysis> checking =
                        KeywordsAPI::analyzeKeywordsBulk(state->engineCaller(), request);
                    bulk = co_await checking;
                } catch (const CancellationError &) {
                    co_return;
                } catch (...) {
                }
                if (!self || !self->isCurrent(token, key))
                    co_return;
                if (bulk) {
                    priorities.set(KeywordOverlap::enrich(candidates, KeywordsAPI::demandEstimates(*bulk)));
                    analysisNote.set(KeywordOverlap::analysisNote(bulk->errors.value_or(0)));
                } else {
                    analysisNote.set(KeywordOverlap::analysisFailedNote());
                }
                self->m_analyzing = false;
            }
            loadedKey.set(thisKey);
        }
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isCurrent(token, key))
        co_return;
    if (failure) {
        error.set(UserFacingError::describe(failure));
        priorities.set({});
    }
    self->m_loading = false;
    self->m_analyzing = false;
    state->setMood(Bot::Watch, error.value()   ? BotMood::Idle
                               : needsMore.value() ? BotMood::Confused
                                                   : BotMood::Done);
    self->notify();
}

} // namespace Orvane
