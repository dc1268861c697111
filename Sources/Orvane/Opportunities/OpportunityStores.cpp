/*
 * Does the work behind the niche explorer, the idea validation and the app detail sheet. A run
 * reads the stored input and the storefront, sends an engine request and, in its success callback,
 * keeps the answer. Niche and validation answers are filed by storefront in a Memory obtained from
 * AppState, so a run can finish after its store is gone, while the detail store holds its single
 * listing itself. Screens listen to changed() and then read results, loading and error back.
 * Scout's mood follows the niche and validation runs.
 */
#include "Opportunities/OpportunityStores.h"

#include "AppWidgets/ScreenText.h"
#include "EngineAPI/EngineAnswer.h"
#include "Rules/OpportunityCopy.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QUrl>

namespace Orvane {

using namespace ScreenText;

namespace {

// A storefront that does not list the app answers as one without details, so the sheet words
// it by itself; every other failure stays what it is.
QCoro::Task<ResearchAPI::Listing> fetchListing(EngineRequests::Door engine, std::int64_t id, QString country,
                                               CancellationToken token)
{
    ResearchAPI::ListingRequest request{id, country, std::nullopt};
    try {
        QCoro::Task<ResearchAPI::Listing> reading = engine.call(ResearchAPI::listing, request, token);
        ResearchAPI::Listing listing = co_await reading;
        co_return listing;
    } catch (...) {
        // Only the not-found failure becomes an answer; any other exception is rethrown unchanged,
        // so it reaches the loader as a real error.
        if (!ResearchAPI::isAppNotFound(std::current_exception()))
            throw;
    }
    // Reached only after a not-found failure. load() then looks at the found flag of this empty
    // listing.
    co_return ResearchAPI::Listing{};
}

} // namespace

// MARK: Niches

NicheStore::NicheStore(AppState &state, EngineCaller engine, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(engine ? EngineRequests::Door::over(std::move(engine)) : state.requests().door()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    // Runs belong to the shared memory and not to this store, so a run that an earlier store
    // started still redraws the screen.
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
    const auto redraw = [this] {
        m_notifier.notify();
    };
    // niches(), loading() and error() are looked up by storefront, so a switch changes what they
    // return without a new run.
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
    if (storeSetting(m_state, QStringLiteral("lastNicheSeeds"), seeds))
        m_notifier.notify();
}

QStringList NicheStore::parsed() const
{
    QStringList out;
    // For "sleep, , habit tracker" this gives "sleep" and "habit tracker": the piece in the middle
    // trims to nothing. Repeated seeds are kept.
    for (const QString &piece : seeds().split(u',')) {
        const QString trimmed = trimmedHorizontal(piece);
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

void NicheStore::setDepth(int depth)
{
    // Choosing the same depth again causes no redraw. A new depth counts from the next run on; the
    // niches already found stay.
    if (m_memory->depth == depth)
        return;
    m_memory->depth = depth;
    m_notifier.notify();
}

QList<OpportunitiesAPI::Niche> NicheStore::niches() const
{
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
    // Keyword and storefront are checked together, so an idea saved for one country does not mark
    // the same keyword as saved in another.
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
    SavedIdea idea;
    idea.keyword = niche.keyword;
    idea.country = storefront();
    idea.score = niche.score;
    // UTC keeps the saved moment independent of the computer's time zone.
    idea.saved = QDateTime::currentDateTimeUtc();
    // The summary is kept as finished text, so a later run with other figures leaves the saved
    // idea as it was.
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
    // Without a usable seed nothing is sent and Scout's mood stays as it is; the caller still gets
    // a completion it can wait for.
    const QStringList seeds = parsed();
    if (!m_state || seeds.isEmpty())
        return finished();
    const QString country = storefront();
    // At most ten seeds go out: with twelve typed, the last two are left off.
    OpportunitiesAPI::NichesRequest request{seeds.mid(0, 10), country, m_memory->depth, 15, 3};
    // The callbacks hold the memory and a QPointer to the state instead of this store, which can
    // be destroyed with its view during the run. The country is copied as well, so an answer that
    // arrives after a storefront switch is filed where it was asked for.
    std::shared_ptr<Memory> memory = m_memory;
    QPointer<AppState> state = m_state;
    state->moods().setMood(Bot::Scout, BotMood::Thinking);
    EngineRequests::Door engine = m_engine;
    return m_memory->runs.of(country).run(
        request.seeds,
        [engine, request](QStringList, CancellationToken token) {
            return engine.call(OpportunitiesAPI::discoverNiches, request, token);
        },
        [memory, state, country](OpportunitiesAPI::Niches found) {
            // One niche at 50 or more is enough to count as good, the same limit at which a niche
            // card colours its score. A missing score counts as -1 and so does not qualify.
            const bool good = std::any_of(found.niches.begin(), found.niches.end(),
                                          [](const auto &niche) { return niche.score.value_or(-1) >= 50; });
            // Both flags are taken before the list is moved into the memory, because a moved-from
            // list cannot be relied on.
            const bool empty = found.niches.isEmpty();
            memory->niches[country] = std::move(found.niches);
            if (state)
                state->moods().setMood(Bot::Scout,
                                       empty ? BotMood::Confused : (good ? BotMood::Excited : BotMood::Done));
        },
        [state](const QString &) {
            if (state)
                state->moods().setMood(Bot::Scout, BotMood::Sad);
        });
}

// MARK: Validation

ValidateStore::ValidateStore(AppState &state, EngineCaller engine, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(engine ? EngineRequests::Door::over(std::move(engine)) : state.requests().door()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] { m_notifier.notify(); });
    // A request that comes in while this store exists is taken at once; one set earlier waits for
    // appear().
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] { consume(); });
    connect(&state.ideas(), &SavedIdeas::changed, this, [this] { m_notifier.notify(); });
}

QString ValidateStore::storefront() const
{
    return ScreenText::storefrontOf(m_state);
}

QString ValidateStore::seeds() const
{
    return setting(m_state, QStringLiteral("lastValidateSeeds"));
}

void ValidateStore::setSeeds(const QString &seeds)
{
    if (storeSetting(m_state, QStringLiteral("lastValidateSeeds"), seeds))
        m_notifier.notify();
}

QString ValidateStore::description() const
{
    return setting(m_state, QStringLiteral("lastValidateDescription"));
}

void ValidateStore::setDescription(const QString &description)
{
    if (storeSetting(m_state, QStringLiteral("lastValidateDescription"), description))
        m_notifier.notify();
}

OpportunityInput::Kind ValidateStore::inputKind() const
{
    // A missing or unknown stored value falls back to the description form.
    return OpportunityInput::kind(setting(m_state, QStringLiteral("lastValidateInputKind")))
        .value_or(OpportunityInput::Kind::Description);
}

void ValidateStore::setInputKind(OpportunityInput::Kind kind)
{
    // Results and errors belong to the input they came from, so they are cleared before the new
    // kind is stored.
    clearScreen();
    if (storeSetting(m_state, QStringLiteral("lastValidateInputKind"), OpportunityInput::rawValue(kind)))
        m_notifier.notify();
}

QString ValidateStore::inputText() const
{
    // Each kind has its own stored text, so switching back and forth loses neither.
    return inputKind() == OpportunityInput::Kind::Keywords ? seeds() : description();
}

bool ValidateStore::canValidate() const
{
    // Text made only of spaces or line breaks counts as empty, which keeps the button off.
    return !loading() && !inputText().trimmed().isEmpty();
}

ValidateStore::Screen ValidateStore::screen() const
{
    return m_memory->screens.value(storefront());
}

bool ValidateStore::loading() const
{
    return m_memory->runs.loading(storefront());
}

std::optional<ScreenError> ValidateStore::error() const
{
    return m_memory->runs.error(storefront());
}

bool ValidateStore::isSaved(const QString &keyword) const
{
    return m_state && m_state->ideas().isSaved(keyword, storefront());
}

QString ValidateStore::summary(const OpportunitiesAPI::IdeaResult &result)
{
    return OpportunityCopy::verdict(result.score).text + QStringLiteral(" · score ") + integerText(result.score)
           + QStringLiteral(" · ") + OpportunityCopy::difficulty(result.difficulty).value.toLower();
}

void ValidateStore::save(const OpportunitiesAPI::IdeaResult &result)
{
    if (!m_state)
        return;
    SavedIdea idea;
    // The seed is the key here, because isSaved() is asked about the seed when the cards are
    // drawn.
    idea.keyword = result.seed;
    idea.country = storefront();
    idea.score = result.score;
    idea.saved = QDateTime::currentDateTimeUtc();
    idea.summary = summary(result);
    m_state->ideas().save(std::move(idea));
}

void ValidateStore::openDetails(std::int64_t id)
{
    if (m_state)
        m_state->navigation().setDetailAppID(id);
}

void ValidateStore::clearScreen()
{
    // Resets only the current storefront; the screens of other storefronts keep their results and
    // errors.
    m_memory->screens[storefront()] = Screen{};
    m_memory->runs.of(storefront()).clearError();
    m_notifier.notify();
}

void ValidateStore::editTerms()
{
    // The terms are copied first because setInputKind() clears the screen they come from. The
    // terms "sleep" and "naps" end up in the field as "sleep, naps".
    const QStringList terms = screen().searchTerms;
    setSeeds(terms.join(QStringLiteral(", ")));
    setInputKind(OpportunityInput::Kind::Keywords);
}

void ValidateStore::consume()
{
    if (!m_state)
        return;
    const std::optional<QString> request = m_state->navigation().validateRequest();
    if (!request)
        return;
    // The request is dropped before the run starts, so it is used once: a nested or later
    // consume() finds nothing.
    m_state->navigation().setValidateRequest(std::nullopt);
    setSeeds(*request);
    // Written directly and not through setInputKind(), because run() clears the old screen itself.
    storeSetting(m_state, QStringLiteral("lastValidateInputKind"), OpportunityInput::rawValue(OpportunityInput::Kind::Keywords));
    m_notifier.notify();
    run();
}

void ValidateStore::appear()
{
    // Copies terms longer than 60 characters, and only into an empty description, so a description
    // already written is not replaced. This has to come before consume(), which overwrites the
    // seeds with the requested keyword.
    if (description().isEmpty() && seeds().size() > 60)
        setDescription(seeds());
    consume();
}

Completion<> ValidateStore::run()
{
    // Checked here as well as by the button, since the Return key and consume() call run()
    // directly.
    if (!m_state || loading())
        return finished();
    const QString country = storefront();
    // Old results go as soon as a new run is tried, even when the input is refused a few lines
    // below.
    m_memory->screens[country] = Screen{};
    ScreenLoader<QString> &loader = m_memory->runs.of(country);
    loader.clearError();
    JSONValue::Object input;
    try {
        input = OpportunityInput::arguments(inputText(), inputKind());
    } catch (const OpportunityInput::InvalidInput &refused) {
        // Reporting through the loader makes a refused input appear through error(), like a failed
        // run, although no request was sent.
        loader.report(refused.message());
        return finished();
    }
    OpportunitiesAPI::IdeaRequest request{input, country};
    // The seeds sent are the fallback for the terms line, used when the answer names no search
    // terms of its own.
    const QStringList sent = EngineAnswer::texts(JSONValue(input)[QStringLiteral("seeds")]);
    std::shared_ptr<Memory> memory = m_memory;
    QPointer<AppState> state = m_state;
    // couldNotScore() has to be emitted by the store itself, so the callback keeps a QPointer to
    // it. If the store is gone the signal is skipped, but the results are still kept in the
    // memory.
    QPointer<ValidateStore> self = this;
    state->moods().setMood(Bot::Scout, BotMood::Thinking);
    EngineRequests::Door engine = m_engine;
    return loader.run(
        country,
        [engine, request](QString, CancellationToken token) {
            return engine.call(OpportunitiesAPI::findOpportunities, request, token);
        },
        [memory, state, self, country, sent](OpportunitiesAPI::IdeaAnswer answer) {
            Screen &screen = memory->screens[country];
            screen = Screen{};
            // With a clarification the terms, failures and results stay empty, so the screen shows
            // the clarification alone.
            if (answer.clarification) {
                screen.clarification = answer.clarification;
            } else {
                screen.searchTerms = answer.searchTerms.value_or(sent);
                screen.failed = answer.failed;
                screen.results = answer.ranked;
                if (!screen.failed.isEmpty() && self)
                    emit self->couldNotScore(QStringLiteral("Couldn’t score: ") + screen.failed.join(QStringLiteral(", ")));
            }
            // The limit is 60 here, not 50 as for niches. Scores of 55 and 61 give Excited, 55
            // alone gives Done, and no results, as after a clarification, give Confused.
            const bool good = std::any_of(screen.results.begin(), screen.results.end(),
                                          [](const auto &result) { return result.score.value_or(-1) >= 60; });
            if (state)
                state->moods().setMood(Bot::Scout, screen.results.isEmpty()
                                                       ? BotMood::Confused
                                                       : (good ? BotMood::Excited : BotMood::Done));
        },
        [state](const QString &) {
            if (state)
                state->moods().setMood(Bot::Scout, BotMood::Sad);
        });
}

// MARK: Detail sheet

AppDetailStore::AppDetailStore(AppState &state, std::int64_t appID, EngineCaller engine, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_appID(appID),
      m_engine(engine ? EngineRequests::Door::over(std::move(engine)) : state.requests().door()),
      m_notifier(this, [this] { emit changed(); })
{
}

Completion<> AppDetailStore::load()
{
    if (!m_state)
        return finished();
    // Read once for the whole call, so the message below names the storefront that was asked even
    // if it has been switched since.
    const QString country = m_state->navigation().storefront();
    EngineRequests::Door engine = m_engine;
    return m_loader.run(
        m_appID,
        [engine, country](std::int64_t id, CancellationToken token) { return fetchListing(engine, id, country, token); },
        [this, country](ResearchAPI::Listing listing) {
            // The flag is read before the listing is moved away. A listing without details is
            // stored too and then reported as an error, which lets the sheet explain it and offer
            // a retry.
            const bool found = listing.found;
            m_listing = std::move(listing);
            if (!found)
                m_loader.report(QStringLiteral("No details came back for this app. It may not be available in ")
                                + Storefronts::name(country) + u'.');
        });
}

std::optional<QUrl> AppDetailStore::storeURL() const
{
    if (!m_listing || !m_listing->url)
        return std::nullopt;
    // StrictMode makes a malformed address invalid instead of repairing it, and isStoreURL() then
    // turns it down.
    const QUrl url(*m_listing->url, QUrl::StrictMode);
    return isStoreURL(url) ? std::optional(url) : std::nullopt;
}

bool AppDetailStore::isStoreURL(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    // Whole host names are compared, so a subdomain or a longer name with the same ending does not
    // match.
    const QString host = url.host().toLower();
    return host == QLatin1String("apps.apple.com") || host == QLatin1String("itunes.apple.com");
}

QList<AppDetailStore::Fact> AppDetailStore::facts() const
{
    if (!m_listing)
        return {};
    const ResearchAPI::Listing &app = *m_listing;
    auto orMissing = [](const std::optional<QString> &text) { return text.value_or(Format::missing()); };
    // A rating of 4.56 is shown as 4.6, followed by the rating count in brackets. Without a rating
    // the missing mark takes its place and the count stays.
    const QString rating = (app.rating ? QString::asprintf("%.1f", *app.rating) : Format::missing())
                           + QStringLiteral(" (") + Format::compact(app.ratingCount) + u')';
    QString model = app.monetizationModel ? humanised(*app.monetizationModel) : Format::missing();
    // One MB is 1048576 bytes here, so 52428800 bytes give 50 MB.
    const QString size = app.sizeBytes ? Format::compact(*app.sizeBytes / 1048576.0) + QStringLiteral(" MB")
                                       : Format::missing();
    // The sheet fills its grid in this order. For "Updated" the date comes first, then the number
    // of days, then the missing mark.
    return {
        {QStringLiteral("Rating"), rating},
        {QStringLiteral("Price"), Format::price(app.price, app.currency, app.free)},
        {QStringLiteral("Category"), orMissing(app.category)},
        {QStringLiteral("Version"), orMissing(app.version)},
        {QStringLiteral("Updated"),
         app.lastUpdated ? Format::updateAge(app.lastUpdated, QDateTime::currentDateTime())
                         : (checkedInteger(app.daysSinceUpdate) ? Format::days(app.daysSinceUpdate) : Format::missing())},
        {QStringLiteral("Released"), app.released ? Format::abbreviatedDate(*app.released) : Format::missing()},
        {QStringLiteral("Languages"), orMissing(app.languages)},
        {QStringLiteral("Size"), size},
        {QStringLiteral("Age rating"), orMissing(app.contentRating)},
        {QStringLiteral("Requires iOS"), orMissing(app.minimumOS)},
        {QStringLiteral("Monetization"), model.isEmpty() ? Format::missing() : model},
        {QStringLiteral("App ID"), QString::number(m_appID)},
    };
}

QCoro::Task<> AppDetailStore::trackCompetitor()
{
    // Everything needed after co_await is copied into locals, because the sheet and this store may
    // be destroyed while the request is under way. In that case the competitor is still added and
    // only the toast is skipped.
    QPointer<AppDetailStore> self = this;
    QPointer<AppState> state = m_state;
    const std::int64_t id = m_appID;
    try {
        if (state) {
            QCoro::Task<> adding = state->requests().addCompetitor(id);
            co_await adding;
        }
        if (self)
            emit self->toast(QStringLiteral("Added to competitors."), false);
    } catch (...) {
        // The flag tells the sheet to show the message as an error instead of a success.
        if (self)
            emit self->toast(UserFacingError::describe(std::current_exception()), true);
    }
}

QCoro::Task<> AppDetailStore::addMyApp()
{
    // Copied before the wait for the same reason as in trackCompetitor(): after co_await this
    // store may no longer exist.
    QPointer<AppDetailStore> self = this;
    QPointer<AppState> state = m_state;
    const std::int64_t id = m_appID;
    try {
        if (state) {
            QCoro::Task<> adding = state->addMyApp(id);
            co_await adding;
        }
        if (self)
            emit self->toast(QStringLiteral("Added to your apps."), false);
    } catch (...) {
        if (self)
            emit self->toast(UserFacingError::describe(std::current_exception()), true);
    }
}

} // namespace Orvane
