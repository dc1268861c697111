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

SuggestionsStore::SuggestionsStore(AppState *state, SavedApp app, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_app(std::move(app)),
      m_memory(state ? state->memory<Memory>() : std::make_shared<Memory>())
{
}

QString SuggestionsStore::storefront() const
{
    return m_state ? m_state->navigation().storefront() : QStringLiteral("US");
}

SuggestionsStore::Kept &SuggestionsStore::keptAt(const QString &storefront)
{
    return m_memory->research[{m_app.id, storefront}];
}

const SuggestionsStore::Kept &SuggestionsStore::kept(const QString &storefront) const
{
    return m_memory->research[{m_app.id, storefront}];
}

const SuggestionsStore::Kept &SuggestionsStore::kept() const { return kept(storefront()); }

EngineCaller SuggestionsStore::engine() const
{
    if (m_engine)
        return m_engine;
    return m_state ? m_state->requests().engineCaller() : EngineCaller{};
}

void SuggestionsStore::autoStart()
{
    const QString researchKey =
        QStringLiteral("%1|%2").arg(m_app.id).arg(m_state ? m_state->connections().ascRevision() : 0);
    Kept &k = keptAt(storefront());
    if (researchKey == k.researchKey && (k.loading || k.targetingContext))
        return;
    k.researchKey = researchKey;
    k.targeting.clear();
    k.targetingContext.reset();
    k.researchedAt.reset();
    k.listingLocale = ListingLint::localeForStorefront(storefront());
    startResearch();
}

void SuggestionsStore::setListingLocale(QString locale)
{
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
    k.token.cancel();
    k.token = CancellationToken();
    ++k.run;
    k.loading = true;
    k.error.reset();
    k.cancelled = false;
    if (m_state)
        m_state->moods().setMood(Bot::Tune, BotMood::Thinking);
    m_notifier.notify();
    Async::detach(load(QPointer(this), pinned, k.run, k.token));
}

void SuggestionsStore::cancelResearch()
{
    Kept &k = keptAt(storefront());
    k.token.cancel();
    k.cancelled = true;
    m_notifier.notify();
}

QCoro::Task<> SuggestionsStore::load(QPointer<SuggestionsStore> self, QString storefront, std::uint64_t run,
                                     CancellationToken token)
{
    QPointer<AppState> state = self->m_state;
    const std::int64_t appID = self->m_app.id;
    const QString locale = self->keptAt(storefront).listingLocale;
    EngineCaller caller = self->engine();
    try {
        if (!caller)
            throw EngineError::processExited(QStringLiteral("Engine unavailable"));
        QCoro::Task<ComparisonSet> gathering = ComparisonSet::of(state, appID, 9);
        ComparisonSet comparison = co_await gathering;
        if (!self || token.isCancelled())
            throw CancellationError();
        self->keptAt(storefront).comparison = comparison;
        self->m_notifier.notify();
        const std::optional<JSONValue> stored =
            state && state->defaults() ? state->defaults()->value(QStringLiteral("keywordField.%1").arg(appID))
                                       : std::nullopt;
        const QString keywordField = stored ? stored->string().value_or(QString()) : QString();
        if (!keywordField.isEmpty()) {
            ListingAPI::KeywordFieldRequest saving{appID, keywordField};
            QCoro::Task<> sending = ListingAPI::setKeywordField(caller, saving, token);
            co_await sending;
        }
        QStringList ids;
        for (const AppRow &row : comparison.apps.mid(0, ListingAPI::maxSuggestCompetitors))
            ids.append(QString::number(row.id));
        ListingAPI::SuggestRequest request{appID, locale, storefront, ids};
        QPointer<SuggestionsStore> reporter = self;
        EngineCall::Progress progress = [reporter, storefront, run](qint64, qint64, const QString &message) {
            QMetaObject::invokeMethod(
                reporter.data(),
                [reporter, storefront, run, message] {
                    if (!reporter)
                        return;
                    Kept &k = reporter->keptAt(storefront);
                    if (k.run != run)
                        return;
                    k.progress = message;
                    reporter->m_notifier.notify();
                },
                Qt::QueuedConnection);
        };
        QCoro::Task<JSONValue> researching = ListingAPI::suggestMetadata(caller, request, token, progress);
        const JSONValue answer = co_await researching;
        if (!self || token.isCancelled())
            throw CancellationError();
        store(self->keptAt(storefront), answer);
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr failure = std::current_exception();
        if (!token.isCancelled() && !CancellationError::matches(failure)) {
            Kept &k = self->keptAt(storefront);
            // An older run's failure is not the newest run's.
            if (k.run == run) {
                k.error = UserFacingError::describe(failure);
                ++k.occurrence;
            }
        }
    }
    if (self)
        self->finish(storefront, run);
}

void SuggestionsStore::finish(const QString &storefront, std::uint64_t run)
{
    Kept &k = keptAt(storefront);
    if (k.run != run)
        return;
    k.loading = false;
    if (m_state)
        m_state->moods().setMood(Bot::Tune, k.error ? BotMood::Idle : BotMood::Done);
    m_notifier.notify();
}

void SuggestionsStore::store(Kept &k, const JSONValue &answer)
{
    k.dataAsOf = answer["meta"]["data_as_of"].string();
    k.researchedAt = answer["researched_at"].string();
    k.guidance = answer.find(QStringLiteral("guidance"));
    k.targeting = answer["recommendations"].arrayValue();
    const std::optional<JSONValue> context = answer.find(QStringLiteral("targeting_context"));
    k.targetingContext = context && !context->isNull() ? context : std::nullopt;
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
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
            links.append(url);
    }
    return links;
}

QString SuggestionsStore::basisLine(const ComparisonSet &comparison)
{
    return QStringLiteral("Compared with %1").arg(comparison.apps.size()) +
           (comparison.basis == ComparisonSet::Basis::AppleSimilar ? QStringLiteral(" apps Apple lists as similar")
                                                                    : QStringLiteral(" tracked competitors"));
}

} // namespace Orvane
