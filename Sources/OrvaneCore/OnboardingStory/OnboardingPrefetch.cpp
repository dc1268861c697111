/*
 * Gathers the cards about one app and publishes a new snapshot as each piece arrives. start()
 * drops any earlier story, publishes a blank snapshot and detaches story(), which runs five
 * branches side by side; the competitors branch starts three more once it has ids. Calls go
 * through fetch(), which turns failure, time-out and cancellation into an empty answer. A branch
 * then copies m_snapshot, changes its own cards and publishes the copy. After a wait it must ask
 * live() before using the members again, since the story may have been replaced meanwhile.
 */
#include "OnboardingStory/OnboardingPrefetch.h"

#include "EngineAPI/CompetitorsAPI.h"
#include "EngineAPI/KeywordsAPI.h"
#include "EngineAPI/ListingAPI.h"
#include "EngineAPI/ReviewsAPI.h"
#include "EngineAPI/StoreDataAPI.h"
#include "EngineOnboarding/OnboardingParsers.h"
#include "EngineOnboarding/OnboardingSample.h"
#include "Rules/ListingLint.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Orvane {

namespace {

using Answer = std::optional<JSONValue>;

// The engine side of one fetch: resolves `answer` with the reply, or with none on any failure,
// and `ended` once the call is over.
QCoro::Task<> callEngine(std::shared_ptr<OnboardingEngine> engine, QString tool,
                         JSONValue::Object arguments, CancellationToken cancellation,
                         Completion<Answer> answer, Completion<> ended)
{
    // This coroutine runs detached, so whatever the engine throws is turned into an empty answer
    // here and doesn't escape.
    try {
        QCoro::Task<JSONValue> calling =
            engine->call(std::move(tool), std::move(arguments), cancellation);
        JSONValue reply = co_await calling;
        answer.resolve(std::move(reply));
    } catch (...) {
        answer.resolve(std::nullopt);
    }
    // Reached on both paths. fetch() waits for it before returning, so skipping it would leave the
    // story hanging.
    ended.resolve();
}

// Resumes from the event loop: a story starts after the call that began it has returned, even
// with an engine that answers at once.
QCoro::Task<> nextTurn()
{
    // Copies of a Completion share one state: the copy in the posted function wakes this one.
    Completion<> turn;
    Async::post([turn]() mutable { turn.resolve(); });
    co_await turn;
}

// A failed call and an answer the parser could not use look the same to the card: both give the
// fallback.
template <typename T>
CardState<T> readyOr(std::optional<T> story)
{
    return story ? CardState<T>::ready(std::move(*story)) : CardState<T>::fallback();
}

// Cards that are already ready or on their fallback are left alone.
template <typename T>
void settle(CardState<T> &state)
{
    if (state.isLoading())
        state = CardState<T>::fallback();
}

} // namespace

OnboardingPrefetch::OnboardingPrefetch(std::shared_ptr<OnboardingEngine> engine, double timeout,
                                       QObject *parent)
    : QObject(parent), m_engine(std::move(engine)), m_timeout(clampedTimeout(timeout))
{
}

// Wakes fetches that are still waiting; their branches then stop at live().
OnboardingPrefetch::~OnboardingPrefetch()
{
    m_token.cancel();
}

double OnboardingPrefetch::clampedTimeout(double seconds)
{
    // NaN needs its own test because clamp() would hand it back unchanged. Otherwise -5 becomes 0
    // and infinity becomes maxTimeout.
    if (std::isnan(seconds))
        return defaultTimeout;
    return std::clamp(seconds, 0.0, maxTimeout);
}

// False before the first start, after cancel() and for the sample app, which all leave m_settled
// empty.
bool OnboardingPrefetch::isRunning() const
{
    return m_settled && !m_settled->isDone();
}

QMetaObject::Connection
OnboardingPrefetch::listen(QObject *context, std::function<void(const OnboardingSnapshot &)> listener)
{
    // Connected first: a story a listener starts from its first call still reaches it.
    const QMetaObject::Connection connection =
        connect(this, &OnboardingPrefetch::published, context,
                [listener](const OnboardingSnapshot &snapshot) { listener(snapshot); });
    // A copy, because the listener may start a story, which replaces m_snapshot while the listener
    // is still reading.
    const OnboardingSnapshot current = m_snapshot;
    listener(current);
    return connection;
}

// Ends the current story in two ways: its token is cancelled, which wakes waiting fetches, and its
// generation no longer matches. A fresh token is needed because the next story can't run on a
// cancelled one. Dropping m_settled doesn't strand waiters, since story() resolves its own copy.
void OnboardingPrefetch::abandon()
{
    m_token.cancel();
    m_token = CancellationToken();
    m_settled.reset();
    ++m_generation;
}

void OnboardingPrefetch::start(const OnboardingApp &app)
{
    abandon();
    m_app = app;
    m_callLog.clear();
    m_rankItems.clear();
    // Two sources report ranks, the app's own searches and keyword discovery. addRanks() counts
    // them down to know when no more can come.
    m_rankPending = 2;
    publish(OnboardingSnapshot());
    if (app.isSample) {
        publish(OnboardingSample::snapshot());
        return;
    }
    Completion<> settled;
    m_settled = settled;
    // The run carries the generation and token of this moment, which live() later compares with
    // the current state.
    Async::detach(story(Run{m_generation, m_token, app, this}, settled));
}

void OnboardingPrefetch::cancel()
{
    abandon();
}

QCoro::Task<> OnboardingPrefetch::waitUntilSettled()
{
    if (!m_settled)
        co_return;
    // The local copy survives abandon(), so the caller waits for the story it asked about, even if
    // another has begun since.
    const Completion<> settled = *m_settled;
    co_await settled;
}

void OnboardingPrefetch::publish(OnboardingSnapshot snapshot)
{
    // m_snapshot is already the newest state while older ones are still being delivered, so a
    // branch that copies it never builds on an outdated one.
    m_snapshot = std::move(snapshot);
    m_undelivered.push_back(m_snapshot);
    // A listener that starts or changes a story from its call publishes again: that snapshot
    // waits until every listener has the one before, so all get them in order.
    if (m_delivering)
        return;
    m_delivering = true;
    while (!m_undelivered.empty()) {
        const OnboardingSnapshot next = std::move(m_undelivered.front());
        m_undelivered.pop_front();
        emit published(next);
    }
    m_delivering = false;
}

// The owner is tested first because the generation is read through it. Cancellation or a newer
// story makes the run stale for good.
bool OnboardingPrefetch::live(const Run &run)
{
    return run.owner && !run.token.isCancelled() && run.generation == run.owner->m_generation;
}

QCoro::Task<> OnboardingPrefetch::story(Run run, Completion<> settled)
{
    try {
        QCoro::Task<> turn = nextTurn();
        co_await turn;
        QCoro::Task<> running = runStory(run);
        co_await running;
    } catch (...) {
        // Nothing in a story fails; should it, the story just ends with what it has.
    }
    // Also reached when the run was cancelled early, so waitUntilSettled() returns in that case
    // too.
    settled.resolve();
}

QCoro::Task<OnboardingPrefetch::Answer>
OnboardingPrefetch::fetch(Run run, QString tool, JSONValue::Object arguments, bool slow)
{
    // A stale run makes no call and leaves no entry in the log, which by now belongs to the next
    // story.
    if (!live(run))
        co_return std::nullopt;
    m_callLog.append(tool);
    const double limit = m_timeout * (slow ? slowFactor : 1);

    Completion<Answer> answer;
    Completion<> ended;
    CancellationToken call;
    // The first of the reply, the time-out and the story's end decides; the other two then
    // only withdraw the call.
    auto giveUp = [answer, call]() mutable {
        answer.resolve(std::nullopt);
        call.cancel();
    };
    const CancellationToken::Registration abandoned = run.token.onCancel(this, giveUp);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, giveUp);
    // Seconds become whole milliseconds with the rest cut off: 1.5 gives 1500. A limit of 0 times
    // out as soon as the event loop runs, unless the engine has answered by then.
    timer.start(std::chrono::milliseconds(std::int64_t(limit * 1000)));

    Async::detach(callEngine(m_engine, tool, std::move(arguments), call, answer, ended));
    Answer result = co_await answer;
    timer.stop();
    call.cancel();
    // Waits until the engine call has really ended. After a time-out the limit therefore sets when
    // the call is withdrawn, and fetch() returns only once the engine has wound it down.
    co_await ended;
    co_return result;
}

// Merges one source's ranks into the card. Each source must report once per story, even with no
// items, because every call lowers m_rankPending.
void OnboardingPrefetch::addRanks(const Run &run, const std::vector<RankStory::Item> &items)
{
    if (!live(run))
        return;
    --m_rankPending;
    for (const RankStory::Item &item : items) {
        // Keywords match regardless of case, and the best position wins: "Budget" at 12 followed
        // by "budget" at 7 leaves one row, spelled "Budget", at 7.
        const QString folded = item.keyword.toLower();
        const auto same = std::find_if(m_rankItems.begin(), m_rankItems.end(), [&](const auto &seen) {
            return seen.keyword.toLower() == folded;
        });
        if (same != m_rankItems.end())
            same->position = std::min(same->position, item.position);
        else
            m_rankItems.push_back(item);
    }
    // Sorting and cutting to six happen on a copy, so m_rankItems keeps all words for the second
    // source to merge with. Equal positions stay in order of arrival.
    std::vector<RankStory::Item> sorted = m_rankItems;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.position < b.position; });
    if (!live(run))
        return;
    OnboardingSnapshot next = m_snapshot;
    if (!sorted.empty()) {
        if (sorted.size() > 6)
            sorted.resize(6);
        next.ranks = CardState<RankStory>::ready(RankStory{std::move(sorted)});
    } else {
        // With nothing found, the first source leaves the card loading (1 pending) and the second
        // turns it to the fallback (0 pending).
        next.ranks = m_rankPending < 1 ? CardState<RankStory>::fallback()
                                       : CardState<RankStory>::loading();
    }
    publish(std::move(next));
}

QCoro::Task<> OnboardingPrefetch::runStory(Run run)
{
    // All five branches are under way before the first is awaited.
    QCoro::Task<> profile = profileBranch(run);
    QCoro::Task<> ranks = ranksBranch(run);
    QCoro::Task<> listing = listingBranch(run);
    QCoro::Task<> reviews = reviewsBranch(run);
    QCoro::Task<> competitors = competitorsBranch(run);
    co_await profile;
    co_await ranks;
    co_await listing;
    co_await reviews;
    co_await competitors;
    if (!live(run))
        co_return;

    // Closing sweep: once the story has ended, no card may still show as loading.
    OnboardingSnapshot last = m_snapshot;
    settle(last.profile);
    settle(last.listing);
    settle(last.ranks);
    settle(last.competitors);
    settle(last.gaps);
    settle(last.rewrite);
    settle(last.reviews);
    settle(last.markets);
    settle(last.watching);
    publish(std::move(last));
}

// Empty both when the call failed and when the parser finds no profile in the answer.
QCoro::Task<std::optional<AppProfile>> OnboardingPrefetch::fetchProfile(Run run)
{
    const StoreDataAPI::AppDetailsRequest request{run.app.id, run.app.country, true};
    QCoro::Task<Answer> calling = fetch(run, request.tool, StoreDataAPI::arguments(request), false);
    const Answer answer = co_await calling;
    co_return answer ? OnboardingParsers::profile(*answer) : std::nullopt;
}

QCoro::Task<> OnboardingPrefetch::profileBranch(Run run)
{
    QCoro::Task<std::optional<AppProfile>> reading = fetchProfile(run);
    const std::optional<AppProfile> profile = co_await reading;
    if (!live(run))
        co_return;
    OnboardingSnapshot next = m_snapshot;
    next.profile = readyOr(profile);
    // Markets are worked out from the profile's languages, so they fall back whenever the profile
    // does.
    next.markets = readyOr(profile ? OnboardingParsers::markets(profile->languages, run.app.country, 4)
                                   : std::nullopt);
    publish(std::move(next));
}

QCoro::Task<> OnboardingPrefetch::ranksBranch(Run run)
{
    // The same request as the profile's: the searches need not wait for the other branch.
    QCoro::Task<std::optional<AppProfile>> reading = fetchProfile(run);
    const std::optional<AppProfile> profile = co_await reading;
    if (!live(run))
        co_return;
    // If the details can't be had, the name the story was started with still gives seeds, just
    // without a subtitle.
    const QStringList seeds = profile
                                  ? OnboardingParsers::rankSeeds(profile->name, profile->subtitle)
                                  : OnboardingParsers::rankSeeds(run.app.name, std::nullopt);

    // The searches share this list, and each adds its own hit to it.
    auto found = std::make_shared<std::vector<RankStory::Item>>();
    std::vector<QCoro::Task<>> searches;
    // All searches are started before the first is awaited, so they run side by side.
    for (const QString &seed : seeds)
        searches.push_back(searchChild(run, seed, found));
    for (QCoro::Task<> &search : searches)
        co_await search;
    if (!live(run))
        co_return;
    // Called even if nothing was found, so that this source is counted.
    addRanks(run, *found);
}

QCoro::Task<> OnboardingPrefetch::searchChild(Run run, QString seed,
                                              std::shared_ptr<std::vector<RankStory::Item>> found)
{
    const StoreDataAPI::SearchAppsRequest request{seed, run.app.country, 25};
    QCoro::Task<Answer> calling = fetch(run, request.tool, StoreDataAPI::arguments(request), false);
    const Answer answer = co_await calling;
    // A failed search and one that doesn't list the app both add nothing; the seed is simply
    // missing from the ranks.
    if (!answer)
        co_return;
    // In the order the searches finish.
    if (std::optional<std::int64_t> position = OnboardingParsers::position(run.app.id, *answer))
        found->push_back({seed, *position});
}

QCoro::Task<> OnboardingPrefetch::listingBranch(Run run)
{
    // The check takes a locale, so one is derived from the storefront's country.
    const ListingAPI::LintListingRequest request{
        run.app.id, ListingLint::localeForStorefront(run.app.country)};
    QCoro::Task<Answer> calling = fetch(run, request.tool, ListingAPI::arguments(request), false);
    const Answer answer = co_await calling;
    if (!live(run))
        co_return;
    OnboardingSnapshot next = m_snapshot;
    next.listing = readyOr(answer ? OnboardingParsers::listing(*answer) : std::nullopt);
    publish(std::move(next));
}

// Asks separately for low (1 and 2) and high (4 and 5) ratings, and never for 3. Both answers go
// to the parser as they are, so one failed call doesn't force the fallback here.
QCoro::Task<> OnboardingPrefetch::reviewsBranch(Run run)
{
    const auto request = [&run](QList<int> ratings) {
        ReviewsAPI::RecentReviewsRequest reviews{run.app.id, run.app.country, 100, 3};
        reviews.ratings = std::move(ratings);
        reviews.newestFirst = false;
        return reviews;
    };
    const ReviewsAPI::RecentReviewsRequest negativeRequest = request({1, 2});
    const ReviewsAPI::RecentReviewsRequest positiveRequest = request({4, 5});
    QCoro::Task<Answer> negativeCall =
        fetch(run, negativeRequest.tool, ReviewsAPI::arguments(negativeRequest), false);
    QCoro::Task<Answer> positiveCall =
        fetch(run, positiveRequest.tool, ReviewsAPI::arguments(positiveRequest), false);
    const Answer negative = co_await negativeCall;
    const Answer positive = co_await positiveCall;
    if (!live(run))
        co_return;
    OnboardingSnapshot next = m_snapshot;
    next.reviews = readyOr(OnboardingParsers::reviews(negative, positive));
    publish(std::move(next));
}

QCoro::Task<> OnboardingPrefetch::competitorsBranch(Run run)
{
    const StoreDataAPI::SimilarAppsRequest request{run.app.id, run.app.country, true, 10};
    QCoro::Task<Answer> calling = fetch(run, request.tool, StoreDataAPI::arguments(request), false);
    const Answer answer = co_await calling;
    if (!live(run))
        co_return;
    const std::optional<CompetitorStory> story =
        answer ? OnboardingParsers::competitors(*answer, run.app.id, 10) : std::nullopt;
    OnboardingSnapshot next = m_snapshot;
    next.competitors = readyOr(story);
    next.watching = readyOr(OnboardingParsers::watching(story));
    // Must come before the follow-up calls start, because overlapChild() adds its counts to the
    // competitors card already in m_snapshot.
    publish(std::move(next));

    if (!story) {
        // Discovery will not report, so the ranks card need not wait for it.
        if (!live(run))
            co_return;
        addRanks(run, {});
        // publish() runs the listeners, and one of them may have started or cancelled a story. The
        // run is therefore checked again before m_snapshot is copied.
        if (!live(run))
            co_return;
        // Both cards need competitor ids, so without competitors nothing can fill them.
        OnboardingSnapshot settled = m_snapshot;
        settled.gaps = CardState<GapStory>::fallback();
        settled.rewrite = CardState<RewriteStory>::fallback();
        publish(std::move(settled));
        co_return;
    }

    QList<std::int64_t> ids;
    // The first five competitors at most go into the follow-up calls; with three, all three do.
    for (std::size_t i = 0; i < story->competitors.size() && i < 5; ++i)
        ids.append(story->competitors[i].id);
    QCoro::Task<> overlap = overlapChild(run, ids);
    QCoro::Task<> discovery = discoveryChild(run, ids);
    QCoro::Task<> rewrite = rewriteChild(run, ids);
    co_await overlap;
    co_await discovery;
    co_await rewrite;
}

QCoro::Task<> OnboardingPrefetch::overlapChild(Run run, QList<std::int64_t> ids)
{
    const CompetitorsAPI::KeywordOverlapRequest request{ids, run.app.country, run.app.id};
    QCoro::Task<Answer> calling =
        fetch(run, request.tool, CompetitorsAPI::arguments(request), false);
    const Answer answer = co_await calling;
    // A failure here changes nothing: the competitors are already on show and merely lack their
    // shared word counts.
    if (!answer || !live(run))
        co_return;
    const std::map<std::int64_t, std::int64_t> shared =
        OnboardingParsers::sharedWords(*answer, run.app.id);
    OnboardingSnapshot next = m_snapshot;
    // The card is read back from the current snapshot. A competitor missing from the answer keeps
    // the count it had.
    if (std::optional<CompetitorStory> story = next.competitors.value()) {
        for (CompetitorStory::Competitor &competitor : story->competitors) {
            if (const auto count = shared.find(competitor.id); count != shared.end())
                competitor.sharedWords = count->second;
        }
        next.competitors = CardState<CompetitorStory>::ready(std::move(*story));
    }
    publish(std::move(next));
}

QCoro::Task<> OnboardingPrefetch::discoveryChild(Run run, QList<std::int64_t> ids)
{
    KeywordsAPI::CompetitorKeywordsRequest request{run.app.id, ids, run.app.country, 12};
    request.confirmedOnly = true;
    request.includeResults = true;
    QCoro::Task<Answer> calling =
        fetch(run, request.tool, KeywordsAPI::arguments(request), true);
    const Answer answer = co_await calling;
    if (!live(run))
        co_return;
    // Reports even without an answer; otherwise an empty ranks card would wait for this source
    // until the story's end.
    addRanks(run, answer ? OnboardingParsers::rankItems(*answer) : std::vector<RankStory::Item>());
    if (!live(run))
        co_return;
    // Copied only now, because addRanks() has just published new ranks, and an earlier copy would
    // undo them.
    OnboardingSnapshot next = m_snapshot;
    next.gaps = readyOr(answer ? OnboardingParsers::gaps(*answer, 5) : std::nullopt);
    publish(std::move(next));
}

QCoro::Task<> OnboardingPrefetch::rewriteChild(Run run, QList<std::int64_t> ids)
{
    ListingAPI::SuggestRequest request{run.app.id, QString(), run.app.country, {}};
    for (std::int64_t id : ids)
        request.competitorIDs.append(QString::number(id));
    QCoro::Task<Answer> calling = fetch(run, request.tool, ListingAPI::arguments(request), true);
    const Answer answer = co_await calling;
    if (!live(run))
        co_return;
    OnboardingSnapshot next = m_snapshot;
    next.rewrite = readyOr(answer ? OnboardingParsers::rewrite(*answer) : std::nullopt);
    // The reason is set whenever an answer came, even if no rewrite could be read from it, and
    // stays empty when the call itself gave nothing.
    next.rewriteReason =
        answer ? std::optional<QString>(OnboardingParsers::rewriteReason(answer)) : std::nullopt;
    publish(std::move(next));
}

} // namespace Orvane
