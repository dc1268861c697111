/*
 * Researches targeting suggestions for one app and holds the answers per storefront in memory
 * obtained from the state. autoStart() decides whether the held research still fits and otherwise
 * calls startResearch(), which runs research() in that storefront's loader. The comparison set and
 * progress messages are written to Kept while the run is going, and store() unpacks the final
 * answer. Every callback uses the storefront the run began with, and results on the way are
 * dropped once the run's token is cancelled.
 */
#include "Optimize/SuggestionsStore.h"

#include "EngineAPI/ListingAPI.h"
#include "Engine/EngineError.h"
#include "Errors/UserFacingError.h"
#include "Rules/ListingLint.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/Completion.h"

#include <QMetaObject>

namespace Orvane {

// Without a state the store has private memory and no engine, and research() then fails with an
// engine error.
SuggestionsStore::SuggestionsStore(AppState *state, SavedApp app, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_app(std::move(app)),
      m_memory(state ? state->memory<Memory>() : std::make_shared<Memory>())
{
    if (state)
        m_engine.emplace(state->requests());
}

QString SuggestionsStore::storefront() const
{
    return m_state ? m_state->navigation().storefront() : QStringLiteral("US");
}

SuggestionsStore::Kept &SuggestionsStore::keptAt(const QString &storefront)
{
    // The first request creates an empty entry, so callers always get something to read or fill.
    return m_memory->research[{m_app.id, storefront}];
}

const SuggestionsStore::Kept &SuggestionsStore::kept(const QString &storefront) const
{
    return m_memory->research[{m_app.id, storefront}];
}

const SuggestionsStore::Kept &SuggestionsStore::kept() const { return kept(storefront()); }

ScreenLoader<QString> &SuggestionsStore::researchAt(const QString &storefront)
{
    // One loader per storefront, made at first use, so research for one does not replace a run for
    // another.
    std::unique_ptr<ScreenLoader<QString>> &slot = m_research[storefront];
    if (!slot)
        slot = std::make_unique<ScreenLoader<QString>>(this, m_notifier);
    return *slot;
}

bool SuggestionsStore::loading(const QString &storefront) const
{
    // Only looks: a storefront never researched has no loader, counts as idle and gets none by
    // being asked.
    const auto found = m_research.find(storefront);
    return found != m_research.end() && found->second->loading();
}

std::optional<ScreenError> SuggestionsStore::error(const QString &storefront) const
{
    const auto found = m_research.find(storefront);
    return found == m_research.end() ? std::nullopt : found->second->error();
}

EngineRequests::SenderRef SuggestionsStore::engine() const
{
    return m_engine ? m_engine->ref() : EngineRequests::SenderRef();
}

void SuggestionsStore::autoStart()
{
    // App 42 at revision 3 gives "42|3". When a staged change goes live the revision becomes 4,
    // the key no longer matches and the research starts over.
    const QString researchKey =
        QStringLiteral("%1|%2").arg(m_app.id).arg(m_state ? m_state->connections().ascRevision() : 0);
    Kept &k = keptAt(storefront());
    // The same key alone is not enough: a run must be going or have left a targeting context.
    // After a failure neither holds, so the next call tries again.
    if (researchKey == k.researchKey && (loading() || k.targetingContext))
        return;
    k.researchKey = researchKey;
    k.targeting.clear();
    k.targetingContext.reset();
    k.researchedAt.reset();
    // Must be set before startResearch(), which copies it into the run. A locale chosen through
    // setListingLocale() gives way to the storefront's own here.
    k.listingLocale = ListingLint::localeForStorefront(storefront());
    startResearch();
}

void SuggestionsStore::setListingLocale(QString locale)
{
    // Only records the choice. A run already going keeps the locale it captured; the next
    // startResearch() uses the new one.
    Kept &k = keptAt(storefront());
    if (k.listingLocale == locale)
        return;
    k.listingLocale = std::move(locale);
    m_notifier.notify();
}

void SuggestionsStore::startResearch()
{
    const QString pinned = storefront();
    Kept &k = keptAt(pinned);
    k.cancelled = false;
    if (m_state)
        m_state->moods().setMood(Bot::Tune, BotMood::Thinking);
    const std::optional<JSONValue> stored =
        m_state && m_state->defaults() ? m_state->defaults()->value(QStringLiteral("keywordField.%1").arg(m_app.id))
                                       : std::nullopt;
    const QString keywordField = stored ? stored->string().value_or(QString()) : QString();
    // The callbacks below can be called after the store is gone, so they go through a guarded
    // pointer and test it before use.
    QPointer<SuggestionsStore> self(this);
    researchAt(pinned).run(
        pinned,
        [self, state = m_state, caller = engine(), appID = m_app.id, locale = k.listingLocale,
         keywordField](QString storefront, CancellationToken token) {
            // What a run learns on the way shows at once, while the run is still the newest.
            auto gathered = [self, storefront, token](ComparisonSet comparison) {
                if (!self || token.isCancelled())
                    return;
                self->keptAt(storefront).comparison = std::move(comparison);
                self->m_notifier.notify();
            };
            EngineCall::Progress progress = [self, storefront, token](qint64, qint64, const QString &message) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, storefront, token, message] {
                        // Tested on delivery, not on posting: the store may go or the run be
                        // cancelled while the message waits in the event queue.
                        if (!self || token.isCancelled())
                            return;
                        self->keptAt(storefront).progress = message;
                        self->m_notifier.notify();
                    },
                    Qt::QueuedConnection);
            };
            return research(state, caller, appID, storefront, locale, keywordField, token, gathered, progress);
        },
        [this, pinned](JSONValue answer) {
            // Written to the storefront the run was started for, which need not be the one shown
            // now.
            store(keptAt(pinned), answer);
            if (m_state)
                m_state->moods().setMood(Bot::Tune, BotMood::Done);
            m_notifier.notify();
        },
        [this](const QString &) {
            // Only the mood is reset. The failure itself is read from the loader through error().
            if (m_state)
                m_state->moods().setMood(Bot::Tune, BotMood::Idle);
        });
}

void SuggestionsStore::cancelResearch()
{
    const QString pinned = storefront();
    Kept &k = keptAt(pinned);
    k.cancelled = true;
    ScreenLoader<QString> &run = researchAt(pinned);
    // Asked before cancel(), while the run still counts as loading; with no run going, the mood is
    // left alone.
    if (run.loading() && m_state)
        m_state->moods().setMood(Bot::Tune, BotMood::Done);
    run.cancel();
    m_notifier.notify();
}

QCoro::Task<JSONValue> SuggestionsStore::research(QPointer<AppState> state, EngineRequests::SenderRef caller, std::int64_t appID,
                                                  QString storefront, QString locale, QString keywordField,
                                                  CancellationToken token, std::function<void(ComparisonSet)> gathered,
                                                  EngineCall::Progress progress)
{
    // Thrown as an engine error, not a cancellation, so the user sees why there is no research.
    if (!caller)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    QCoro::Task<ComparisonSet> gathering = ComparisonSet::of(state, appID, 9);
    const ComparisonSet comparison = co_await gathering;
    if (token.isCancelled())
        throw CancellationError();
    // Handed over before the slow part, so the comparison can be shown while the research is still
    // running.
    gathered(comparison);
    if (!keywordField.isEmpty()) {
        ListingAPI::KeywordFieldRequest saving{appID, keywordField};
        // A failed save ends the research, unlike in PortfolioAuditStore::audit(), which swallows
        // it and goes on.
        QCoro::Task<> sending = caller.write(ListingAPI::setKeywordField, saving, token);
        co_await sending;
    }
    QStringList ids;
    // mid() stops at the end of a shorter list, so fewer competitors than the limit are simply all
    // sent.
    for (const AppRow &row : comparison.apps.mid(0, ListingAPI::maxSuggestCompetitors))
        ids.append(QString::number(row.id));
    ListingAPI::SuggestRequest request{appID, locale, storefront, ids};
    QCoro::Task<JSONValue> researching = caller.call(ListingAPI::suggestMetadata, request, token, progress);
    co_return co_await researching;
}

void SuggestionsStore::store(Kept &k, const JSONValue &answer)
{
    k.dataAsOf = answer["meta"]["data_as_of"].string();
    k.researchedAt = answer["researched_at"].string();
    k.guidance = answer.find(QStringLiteral("guidance"));
    k.targeting = answer["recommendations"].arrayValue();
    const std::optional<JSONValue> context = answer.find(QStringLiteral("targeting_context"));
    // A JSON null is stored as no context, so autoStart() treats it like a missing one and
    // researches again.
    k.targetingContext = context && !context->isNull() ? context : std::nullopt;
    // Cleared because the loop appends; terms of the previous answer would otherwise stay in the
    // list. An entry without a term is skipped, and one without a usage count is kept with 0.
    k.gaps.clear();
    for (const JSONValue &gap : answer["gap_terms"].arrayValue()) {
        const std::optional<QString> term = gap["term"].string();
        if (!term)
            continue;
        k.gaps.append({*term, gap["used_by_others"].intValue().value_or(0)});
    }
}

QList<QUrl> SuggestionsStore::sourceLinks(const JSONValue &guidance)
{
    QList<QUrl> links;
    for (const JSONValue &source : guidance["sources"].arrayValue()) {
        const std::optional<QString> text = source.isString() ? source.string() : std::nullopt;
        if (!text)
            continue;
        const QUrl url(*text, QUrl::StrictMode);
        // Only absolute https addresses with a host become links; plain http, relative or
        // malformed text is left out, and the order of the rest is kept.
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
            links.append(url);
    }
    return links;
}

QString SuggestionsStore::basisLine(const ComparisonSet &comparison)
{
    // Seven apps on the AppleSimilar basis read "Compared with 7 apps Apple lists as similar"; any
    // other basis is worded as tracked competitors.
    return QStringLiteral("Compared with %1").arg(comparison.apps.size()) +
           (comparison.basis == ComparisonSet::Basis::AppleSimilar ? QStringLiteral(" apps Apple lists as similar")
                                                                    : QStringLiteral(" tracked competitors"));
}

} // namespace Orvane
