/*
 * Answers the Reviews page's questions from three places: a Memory shared through the AppState,
 * stored settings, and the loader's own state. Setters write to one of these and then notify, so
 * listeners hear a single changed() signal whatever moved. A new app, a new storefront or a
 * navigation request leads to load(), which runs fetch() as a coroutine and files the answer under
 * the storefront it was asked for. Until start() has run, app and storefront changes are recorded
 * but load nothing.
 */
#include "Reviews/ReviewsStore.h"

#include "Reviews/ReviewAIModel.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/Storefronts.h"

namespace Orvane {

const QString ReviewsStore::tabKey = QStringLiteral("reviewsTab");
const QString ReviewsStore::modeKey = QStringLiteral("reviewInsightsMode");
const QString ReviewsStore::searchKey = QStringLiteral("reviewsSearch");

ReviewsStore::Memory::~Memory() = default;

// The user's settings; the tour's demo state keeps the page's choices in its own store, so a
// tour leaves the user's settings as they were.
std::shared_ptr<UserDefaults> ReviewsStore::settings() const
{
    // The state is held weakly, so it may be null here; the standard settings then serve as the
    // fallback.
    if (m_state && m_state->isDemo() && m_state->defaults())
        return m_state->defaults();
    return UserDefaults::standard();
}

ReviewsStore::ReviewsStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests()),
      m_notifier(this, [this] { emit changed(); }),
      m_memory(state.memory<Memory>()),
      m_ai(&aiModel(state))
{
    // A request made before this store existed raises no signal here; start() consumes that one.
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] { consumeRequest(); });
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, &ReviewsStore::storefrontChanged);
    // appName() can fall back on the state's saved apps, so a change to that list can change the
    // name shown.
    connect(&state, &AppState::appsChanged, this, [this] {
        if (m_started && m_state)
            notify();
    });
    connect(m_ai, &ReviewAIModel::changed, this, [this] { notify(); });
}

// The model belongs to the Memory, which the state keeps, so the returned reference outlives the
// local pointer. A store also shares that Memory, which keeps its model alive between visits to
// the page.
ReviewAIModel &ReviewsStore::aiModel(AppState &state)
{
    const std::shared_ptr<Memory> memory = state.memory<Memory>();
    if (!memory->ai) {
        // The tour's demo reaches no AI connection, nor the user's AI settings.
        ReviewAIModel::Resolver resolver;
        if (state.isDemo())
            resolver = [] { return std::shared_ptr<const ReviewAIProvider>(); };
        memory->ai = std::make_unique<ReviewAIModel>(state.dataDirectory(), std::move(resolver));
    }
    return *memory->ai;
}

QString ReviewsStore::storefront() const
{
    return m_state ? m_state->navigation().storefront() : QStringLiteral("US");
}

const ReviewsStore::Sample &ReviewsStore::sample() const
{
    // Callers get a reference in every case, so a storefront with no sample yet shares this one
    // empty, never written value.
    static const Sample none;
    const Sample *held = m_memory->samples.find(storefront());
    return held ? *held : none;
}

ReviewsStore::Sample &ReviewsStore::currentSample()
{
    return m_memory->samples[storefront()];
}

void ReviewsStore::setAppID(std::optional<std::int64_t> id)
{
    // Choosing the same app again neither notifies nor reloads.
    if (m_memory->appID == id)
        return;
    m_memory->appID = id;
    notify();
    if (m_started)
        load();
}

ReviewsStore::Content ReviewsStore::content() const
{
    if (!appID())
        return Content::PickApp;
    const Sample &held = sample();
    // Held reviews win over the loader's state: when the same app is loaded again, its old reviews
    // stay on screen during the load and even after a failure. Loading, Failed and Empty appear
    // only when there is nothing to read.
    if (held.reviews.empty()) {
        if (loading())
            return Content::Loading;
        if (error())
            return Content::Failed;
        return Content::Empty;
    }
    return tab() == Tab::Insights ? Content::Insights : Content::Explorer;
}

std::optional<QString> ReviewsStore::appName() const
{
    const Sample &held = sample();
    // Right after a change of app the sample may still belong to the previous one, so its row
    // gives the name only when the ids match.
    if (held.overall && held.loadedID == appID())
        return held.overall->name;
    if (m_state && appID()) {
        for (const SavedApp &app : m_state->myApps()) {
            if (app.id == *appID())
                return app.name;
        }
    }
    return std::nullopt;
}

QString ReviewsStore::subtitle() const
{
    if (tab() == Tab::Insights)
        return QStringLiteral("What users praise, complain about and ask for.");
    return QStringLiteral("Read recent reviews in ") + Storefronts::name(storefront())
           + QStringLiteral(", filter them and export.");
}

QStringList ReviewsStore::shownLimitations() const
{
    const Sample &held = sample();
    if (loading() || held.reviews.empty())
        return {};
    return held.limitations;
}

ReviewsStore::Tab ReviewsStore::tab() const
{
    // A missing setting, or any text other than "Insights", reads as the explorer.
    return settings()->value(tabKey).value_or(JSONValue()).stringOr(QString()) == QStringLiteral("Insights")
               ? Tab::Insights
               : Tab::Explorer;
}

// Notifies even when the tab is unchanged. searchFor(), showReviews() and backToAnalysis() write
// their changes silently and count on this call to announce them; returning early here would hide
// a new filter when the explorer is already open.
void ReviewsStore::setTab(Tab tab)
{
    settings()->set(tabKey, JSONValue(tab == Tab::Insights ? QStringLiteral("Insights")
                                                           : QStringLiteral("Review Explorer")));
    notify();
}

ReviewsStore::Mode ReviewsStore::mode() const
{
    return settings()->value(modeKey).value_or(JSONValue()).stringOr(QString()) == QStringLiteral("ai")
               ? Mode::AI
               : Mode::Words;
}

void ReviewsStore::setMode(Mode mode)
{
    settings()->set(modeKey, JSONValue(mode == Mode::AI ? QStringLiteral("ai") : QStringLiteral("words")));
    notify();
}

QString ReviewsStore::search() const
{
    return settings()->value(searchKey).value_or(JSONValue()).stringOr(QString());
}

void ReviewsStore::setSearch(const QString &text)
{
    if (text == search())
        return;
    settings()->set(searchKey, JSONValue(text));
    notify();
}

void ReviewsStore::setRatingFilter(int rating)
{
    // The range is 0 to 5, with 0 as the cleared state. Other values are ignored, not clamped: 6
    // leaves the present filter in place.
    if (rating < 0 || rating > 5 || rating == m_memory->ratingFilter)
        return;
    m_memory->ratingFilter = rating;
    notify();
}

void ReviewsStore::setIdFilter(std::optional<ReviewExplorer::IdFilter> filter)
{
    currentSample().idFilter = std::move(filter);
    notify();
}

void ReviewsStore::setSelection(std::optional<QString> id)
{
    Sample &held = currentSample();
    if (held.selection == id)
        return;
    held.selection = std::move(id);
    notify();
}

void ReviewsStore::setSortOrder(ReviewExplorer::SortOrder order)
{
    if (order == m_memory->sortOrder)
        return;
    m_memory->sortOrder = order;
    notify();
}

ReviewExplorer::Filters ReviewsStore::filters() const
{
    return {idFilter(), ratingFilter(), search()};
}

std::vector<ReviewsStore::Review> ReviewsStore::filtered() const
{
    return ReviewExplorer::filtered(reviews(), filters(), sortOrder());
}

std::optional<ReviewsStore::Review> ReviewsStore::selectedReview() const
{
    const Sample &held = sample();
    if (!held.selection)
        return std::nullopt;
    const ReviewExplorer::Filters shown = filters();
    // The selection itself is kept when its review is filtered out, so loosening the filters
    // brings the review back.
    for (const Review &review : held.reviews) {
        if (review.id == *held.selection)
            return ReviewExplorer::passes(review, shown) ? std::optional(review) : std::nullopt;
    }
    return std::nullopt;
}

void ReviewsStore::start()
{
    // Must come before m_started is set: setAppID() then only stores the requested app, and the
    // load() below fetches it once. On later calls m_started is true, so a waiting request loads
    // through setAppID().
    consumeRequest();
    if (m_started)
        return;
    m_started = true;
    load();
}

Completion<> ReviewsStore::load()
{
    if (!m_state || !appID()) {
        m_loader.cancel();
        return Completion<>::done();
    }
    const std::int64_t id = *appID();
    const QString country = storefront();
    m_state->moods().setMood(Bot::Echo, BotMood::Listening);
    Sample &held = currentSample();
    // Another app's sample is dropped whole, id filter and selection included. loadedID names the
    // app the sample is for from this moment on, before any answer has come, so it doesn't show
    // that a load succeeded.
    if (held.loadedID != id) {
        held = Sample{};
        held.loadedID = id;
    }
    return m_loader.run(
        LoadKey{id, country},
        [engine = m_engine.ref(), state = m_state](LoadKey key, CancellationToken token) {
            return fetch(engine, state, std::move(key), std::move(token));
        },
        [this, id, country](Loaded loaded) {
            // Fields are assigned one by one so that the id filter and selection survive a reload
            // of the same app. The captured country, not the current storefront, picks the sample.
            Sample &slot = m_memory->samples[country];
            slot.summary = loaded.answer.summary;
            slot.limitations = loaded.answer.limitations;
            slot.overall = loaded.overall;
            slot.reviews = std::move(loaded.answer.reviews);
            // Reads the slot because the answer's reviews have just been moved out.
            m_ai->load(id, country, ReviewExplorer::inputs(slot.reviews));
            if (m_state)
                m_state->moods().setMood(Bot::Echo, slot.reviews.empty() ? BotMood::Confused : BotMood::Done);
            notify();
        },
        [this](const QString &) {
            if (m_state)
                m_state->moods().setMood(Bot::Echo, BotMood::Idle);
        });
}

// Static, with its parameters taken by value: they live in the coroutine's frame across each
// suspension, and the work never touches the store, which may be gone by then.
QCoro::Task<ReviewsStore::Loaded> ReviewsStore::fetch(EngineRequests::SenderRef engine, QPointer<AppState> state, LoadKey key,
                                                      CancellationToken token)
{
    const ReviewsAPI::RecentReviewsRequest request = ReviewsAPI::screenRequest(key.appID, key.storefront);
    QCoro::Task<ReviewsAPI::AppReviews> asking = engine.call(ReviewsAPI::appReviews, request, token);
    Loaded loaded;
    loaded.answer = co_await asking;
    token.throwIfCancelled();
    // The all-time figures are a bonus: without them the cards show the missing mark.
    if (state) {
        // A failure here leaves `overall` empty and the reviews still count. The cancellation
        // check stays outside the try, since inside it the catch could swallow the cancellation.
        try {
            const QList<std::int64_t> ids{key.appID};
            QCoro::Task<QList<AppRow>> rows = state->requests().appRows(ids);
            const QList<AppRow> got = co_await rows;
            if (!got.isEmpty())
                loaded.overall = got.first();
        } catch (const std::exception &) {
        }
    }
    token.throwIfCancelled();
    co_return loaded;
}

void ReviewsStore::consumeRequest()
{
    if (!m_state)
        return;
    const std::optional<std::int64_t> request = m_state->navigation().reviewsAppRequest();
    if (!request)
        return;
    // Cleared before it is acted on, so one request is handled once, even if clearing it signals
    // and leads back here.
    m_state->navigation().setReviewsAppRequest(std::nullopt);
    setAppID(*request);
}

void ReviewsStore::storefrontChanged()
{
    if (!m_started || !m_state)
        return;
    notify();
    // Loads only when the loader's key differs from the page's: with {7, "US"} held, a switch to
    // "DE" loads, while a signal that leaves the storefront at "US" doesn't.
    if (appID() && m_loader.key() != LoadKey{*appID(), storefront()})
        load();
}

void ReviewsStore::searchFor(const QString &term)
{
    // Clears the other filters so that the term alone decides what is listed. The fields are
    // written directly, leaving setTab() to send the one notification.
    currentSample().idFilter.reset();
    settings()->set(searchKey, JSONValue(term));
    m_memory->ratingFilter = 0;
    setTab(Tab::Explorer);
}

void ReviewsStore::showReviews(const QString &title, const QStringList &ids)
{
    currentSample().idFilter = ReviewExplorer::IdFilter{title, QSet<QString>(ids.begin(), ids.end())};
    settings()->set(searchKey, JSONValue(QString()));
    m_memory->ratingFilter = 0;
    setTab(Tab::Explorer);
}

void ReviewsStore::backToAnalysis()
{
    settings()->set(modeKey, JSONValue(QStringLiteral("ai")));
    setTab(Tab::Insights);
}

void ReviewsStore::clearFilters()
{
    settings()->set(searchKey, JSONValue(QString()));
    m_memory->ratingFilter = 0;
    // Only the current storefront's id filter and selection are cleared; those kept for other
    // storefronts stay.
    Sample &held = currentSample();
    held.idFilter.reset();
    held.selection.reset();
    notify();
}

void ReviewsStore::analyzeWithAI()
{
    setMode(Mode::AI);
    // A current analysis is reused; a new run starts only when there is none or it is stale.
    if (!m_ai->analysis() || m_ai->stale())
        runAI();
}

void ReviewsStore::runAI()
{
    if (!appID())
        return;
    m_ai->run(*appID(), storefront(), appName(), ReviewExplorer::inputs(reviews()));
}

std::optional<QString> ReviewsStore::replyDraftKey(const QString &reviewID) const
{
    if (!appID())
        return std::nullopt;
    // App 42 in "US" with review "r1" gives "reviewReplyDraft.42.US.r1". The two texts go in
    // through one arg() call, so a percent sign in the first can't be taken as a place marker for
    // the second.
    return QStringLiteral("reviewReplyDraft.%1.%2.%3").arg(*appID()).arg(storefront(), reviewID);
}

QString ReviewsStore::replyDraft(const QString &reviewID) const
{
    const std::optional<QString> key = replyDraftKey(reviewID);
    if (!key || !m_state)
        return {};
    return m_state->defaults()->value(*key).value_or(JSONValue()).stringOr(QString());
}

void ReviewsStore::setReplyDraft(const QString &reviewID, const QString &text)
{
    const std::optional<QString> key = replyDraftKey(reviewID);
    if (!key || !m_state)
        return;
    // Drafts use the state's defaults whether or not it is a demo, unlike settings(). Nothing is
    // notified, so typing a draft doesn't redraw the page.
    m_state->defaults()->set(*key, JSONValue(text));
}

} // namespace Orvane
