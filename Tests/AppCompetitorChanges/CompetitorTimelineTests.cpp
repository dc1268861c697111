// The change timeline over the project's engine after syncs of a changing recorded listing, and
// over a stand-in engine for the cases the recordings cannot give (failures, late answers, 500).
#include "EngineAPI/TrackingAPI.h"
#include "CompetitorTestSupport.h"

#include "Competitors/CompetitorEventCard.h"
#include "Competitors/CompetitorTimeline.h"
#include "Competitors/CompetitorTimelineStore.h"
#include "Kit/AsyncButton.h"
#include "Kit/HDropdown.h"
#include "Kit/LoadFailed.h"
#include "Kit/PageScroll.h"
#include "Kit/Skeleton.h"
#include "Rules/CompetitorText.h"
#include "Support/ToolCalls.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Body = CompetitorTimelineStore::Body;

// Ids run upward from firstID, so eventsAnswer(4, 100) holds 100 to 103. They must differ, because
// events with the same id share one card and the card counts below would come out short.
JSONValue eventsAnswer(int count, std::int64_t firstID = 1)
{
    JSONValue::Array events;
    for (int i = 0; i < count; ++i)
        events.push_back(JSONValue::object({{"id", JSONValue(firstID + i)}, {"app_id", JSONValue(rival)},
                                            {"name", "RivalRun"}, {"field", "version"}, {"before", "1.0"},
                                            {"after", "1.1"}}));
    return JSONValue::object({{"events", JSONValue(std::move(events))}});
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class Timeline : public CompetitorTest {};

TEST_F(Timeline, ShowsTheRecordedChangesOfTheAppAsCardsAndFiltersByField)
{
    std::unique_ptr<AppState> root;
    // The number decides how much history there is to show: 5 leads to the three events checked
    // below, while later tests get two from 4 and one from 3.
    AppState *app = appWithRival(root, 5);
    ASSERT_TRUE(app->sync().lastSync());

    CompetitorTimeline timeline(*app, rival, false);
    timeline.show();
    CompetitorTimelineStore &store = *timeline.store();
    // "Not loading" alone would also hold before the first load begins or after a failed one, so
    // the body is checked too.
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.body() == Body::Events; }));
    EXPECT_EQ(timeline.appFilter(), nullptr) << "an app was given";
    ASSERT_NE(timeline.fieldFilter(), nullptr);
    EXPECT_EQ(store.error(), std::nullopt);
    // The store can have its events before the cards are drawn, so the cards need a wait of their
    // own.
    ASSERT_TRUE(waitUntil([&] { return timeline.cards().size() == 3; }));
    shoot(timeline, "timeline-full", QSize(760, 1400));

    const QList<CompetitorEventCard *> cards = timeline.cards();
    QStringList fields;
    for (const CompetitorEventCard *card : cards)
        fields.append(card->event().field.value_or(QString()));
    EXPECT_EQ(fields, (QStringList{"screenshots", "price", "subtitle"})) << "the engine's order, newest first";
    EXPECT_EQ(cards[0]->section(), CompetitorEventCard::Section::Media);
    // A price change is told in one line, while the subtitle change below has a separate label for
    // its new text.
    EXPECT_EQ(cards[1]->lineText()->text(), "$0.99 → $1.99");
    EXPECT_TRUE(cards[2]->afterText()->text().contains("daily"));
    EXPECT_TRUE(cards[2]->titleLabel()->text().startsWith("RivalRun: Run Together · Subtitle"));
    // The context has no "after" side here, so both arrows end in a dash; the count is shortened
    // to 12K.
    EXPECT_TRUE(cards[1]->contextTexts().contains("Rating 4.4 → — · Ratings 12K → —"));
    EXPECT_FALSE(store.showsLimitNote());

    // Redrawing with the same key loads nothing; a field does, and keeps the other cards' places.
    const int loads = store.loadsBegun();
    // Passes the option's value straight to activated, so the filter is tried without opening the
    // dropdown.
    timeline.fieldFilter()->activated(QVariant(QStringLiteral("price")));
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && timeline.cards().size() == 1; }));
    // Exactly one more load: a choice that started two would fail here even though the same card
    // showed in the end.
    EXPECT_EQ(store.loadsBegun(), loads + 1);
    EXPECT_EQ(timeline.cards()[0]->event().field.value_or(QString()), "price");
    EXPECT_EQ(timeline.fieldFilter()->shownTitle(), "Price");

    // Another storefront reloads by itself; it has no recorded changes.
    app->navigation().setStorefront("DE");
    // Nothing here asks for a reload; the change of storefront must start it. The total of two
    // more loads covers the field choice and this one.
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.body() == Body::Empty; }));
    EXPECT_EQ(store.loadsBegun(), loads + 2);
    shoot(timeline, "timeline-empty", QSize(760, 260));
}

TEST_F(Timeline, WithoutAnAppItOffersTheWatchedAppsOfTheStorefront)
{
    std::unique_ptr<AppState> root;
    AppState *app = appWithRival(root, 3);
    // The second app is watched under GB while the timeline stands at US, so it must stay out of
    // the filter's choices.
    const JSONValue::Object elsewhere{{"kind", "app"}, {"app_id", "200000002"}, {"country", "GB"}};
    await(toolCall(*app, "watch_add", elsewhere));

    CompetitorTimeline timeline(*app, std::nullopt, false);
    timeline.show();
    CompetitorTimelineStore &store = *timeline.store();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && !store.apps().isEmpty(); }));
    ASSERT_EQ(store.apps().size(), 1) << "only this storefront's";
    EXPECT_EQ(store.apps()[0].id, rival);
    ASSERT_NE(timeline.appFilter(), nullptr);
    // Two options: the entry for all apps and the one watched app of this storefront.
    ASSERT_TRUE(waitUntil([&] { return timeline.appFilter()->options().size() == 2; }));
    EXPECT_EQ(timeline.appFilter()->options()[0].title, "All tracked apps");
    EXPECT_EQ(timeline.appFilter()->shownTitle(), "All tracked apps");
    ASSERT_EQ(store.events().size(), 1);
    EXPECT_EQ(store.events()[0].field, QString("subtitle"));

    // One more sync records the price: the timeline follows the new last sync on its own.
    await(app->sync().syncNow());
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.events().size() == 2; }));
    // qint64 is long long, while std::int64_t is plain long on some platforms. The cast fixes
    // which type the variant holds, whatever the platform.
    timeline.appFilter()->activated(QVariant::fromValue(qint64(rival)));
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.selectedApp() == rival; }));
    // Both events belong to the rival, so narrowing to it must not lose one.
    EXPECT_EQ(store.events().size(), 2);
}

// A competitor added or removed through the request owner joins or leaves the app filter by
// itself: the timeline loads again and reads the owner's watch list.
TEST_F(Timeline, TheAppFilterFollowsCompetitorsChangedThroughTheOwner)
{
    const std::int64_t other = 200000002;
    std::unique_ptr<AppState> root;
    AppState *app = appWithRival(root, 1);
    CompetitorTimeline timeline(*app, std::nullopt, false);
    timeline.show();
    CompetitorTimelineStore &store = *timeline.store();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.apps().size() == 1; }));
    // Taken once the first load is over, so the checks below count only loads caused by the
    // changes that follow.
    const int loads = store.loadsBegun();

    await(app->requests().addCompetitor(other));
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.apps().size() == 2; }));
    // One change of the list means one load; a second one would be wasted engine work that the
    // final list of apps would not reveal.
    EXPECT_EQ(store.loadsBegun(), loads + 1);
    await(app->requests().removeCompetitor(rival));
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.apps().size() == 1; }));
    EXPECT_EQ(store.apps()[0].id, other);

    // Hidden, it loads nothing for a change.
    timeline.hide();
    // Read after hide(), so that only loads begun while hidden can raise the count.
    const int hidden = store.loadsBegun();
    await(app->requests().addCompetitor(rival));
    // There is no event to wait for when nothing should happen, so the loop runs for 50 ms to give
    // a wrongly started load the chance to show up in the count.
    spinEventLoop(50);
    EXPECT_EQ(store.loadsBegun(), hidden);
}

TEST_F(Timeline, WeeklyRowsOpenTheAppOrTheWatchList)
{
    std::unique_ptr<AppState> root;
    AppState *app = appWithRival(root, 4);
    CompetitorTimeline weekly(*app, std::nullopt, true);
    weekly.show();
    CompetitorTimelineStore &store = *weekly.store();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.events().size() == 2; }));
    // Weekly mode has neither filters nor a sync button, and their accessors give null, so callers
    // must check before using them. Its events are plain rows with a view button each, not cards.
    EXPECT_EQ(weekly.fieldFilter(), nullptr);
    EXPECT_EQ(weekly.appFilter(), nullptr);
    EXPECT_EQ(weekly.syncButton(), nullptr);
    EXPECT_TRUE(weekly.cards().isEmpty());
    EXPECT_TRUE(store.apps().isEmpty()) << "weekly mode never asks for the watch list";
    shoot(weekly, "timeline-weekly", QSize(560, 260));

    ASSERT_TRUE(waitUntil([&] { return weekly.viewButtons().size() == 2; }));
    const QList<QAbstractButton *> buttons = weekly.viewButtons();
    // A store change that leaves the week as it was keeps the rows (and a focused button).
    emit store.changed();
    // Lets a redraw queued by the signal run before the comparison. The lists hold pointers, so
    // rows rebuilt with the same text would still count as different.
    QApplication::processEvents();
    EXPECT_EQ(weekly.viewButtons(), buttons);
    buttons[0]->click();
    EXPECT_EQ(app->navigation().detailAppID(), rival);

    // Clears what the click set, so the next step starts with no app open.
    app->navigation().setDetailAppID(std::nullopt);
    // The change carries no app id, so there is no app to open. viewApp then stores "Watchlist" as
    // the tab to show and moves to the competitors page instead.
    store.viewApp(CompetitorsAPI::decodeCompetitorChange(JSONValue::object({{"field", "price"}})));
    EXPECT_EQ(app->defaults()->value("competitorsTab"), JSONValue("Watchlist"));
    EXPECT_EQ(app->navigation().route(), Route(Route::Competitors));
}

TEST_F(Timeline, ArgumentsFollowTheModeTheAppAndTheField)
{
    // The half second is there on purpose: "since" is seven days earlier and in whole seconds, so
    // 2025-06-10T09:30:00.500Z gives 2025-06-03T09:30:00Z.
    const QDateTime now = QDateTime::fromString("2025-06-10T09:30:00.500Z", Qt::ISODateWithMs);
    using Args = JSONValue::Object;
    // Goes through both the store's request and the API's arguments, so the cases check the
    // members the engine would be given.
    const auto arguments = [](const QString &storefront, std::int64_t app, const QString &field, bool weekly,
                              const QDateTime &now) {
        return CompetitorsAPI::arguments(CompetitorTimelineStore::request(storefront, app, field, weekly, now));
    };
    EXPECT_EQ(arguments("US", 0, "", true, now),
              (Args{{"country", "US"}, {"limit", 5}, {"since", "2025-06-03T09:30:00Z"}}));
    // App and field are sent only when chosen: app 0 and an empty field mean no filter and leave
    // their members out, as the cases around this one show. The single field still goes as a list.
    // The full timeline asks for up to 500 events and has no "since"; the weekly one asks for 5.
    EXPECT_EQ(arguments("GB", 123, "ipad_screenshots", false, now),
              (Args{{"country", "GB"}, {"limit", 500}, {"app", 123}, {"fields", JSONValue::array({"ipad_screenshots"})}}));
    EXPECT_EQ(arguments("US", 0, "", false, now), (Args{{"country", "US"}, {"limit", 500}}));

    // For US, app 5 falls out as a GB entry, 6 counts as US because it names no country, and 7
    // matches in lower case. The last entry has a label but no id and is dropped. Apps 123 and 7
    // have no label, so they are titled by their id.
    const TrackingAPI::WatchList watched = TrackingAPI::decodeWatchList(JSONValue::parse(QByteArray(R"({"apps": [
        {"app_id": 123, "country": "US"}, {"app_id": 5, "country": "GB", "label": "Other"},
        {"app_id": 6, "label": "No country"}, {"app_id": 7, "country": "us"}, {"country": "US", "label": "Named"}]})")));
    // The watch list's one reading: a storefront in any case, "US" when none, no app without its id.
    EXPECT_EQ(CompetitorTimelineStore::appOptions(watched, "US"),
              (QList<CompetitorTimelineStore::AppOption>{{123, "App 123"}, {6, "No country"}, {7, "App 7"}}));
    // Pins the number of field choices, so adding or removing one has to be matched here.
    EXPECT_EQ(CompetitorTimelineStore::fields().size(), 14);
}

TEST_F(Timeline, TheLimitNoteShowsAtExactly500)
{
    const auto root = makeRoot(false);
    // 500 is the limit the full timeline asks for. An answer of that length may have been cut
    // short, whereas 499 events cannot have been, so the note must appear for the first only.
    for (const int count : {500, 499}) {
        StandInEngine engine;
        engine.plugInto(*root);
        // Answers by tool name: the watch list gets an empty but well-formed answer, and any other
        // tool gets the events.
        engine.answer = [count](const QString &tool, const JSONValue::Object &) -> std::optional<JSONValue> {
            return tool == "watch_list" ? JSONValue::object({{"apps", JSONValue::array({})}}) : eventsAnswer(count);
        };
        auto *store = new CompetitorTimelineStore(*root, rival, false);
        CompetitorTimeline timeline(*root, store);
        timeline.show();
        ASSERT_TRUE(waitUntil([&] { return !store->loading() && store->events().size() == count; }));
        EXPECT_EQ(store->showsLimitNote(), count == 500) << count;
        ASSERT_TRUE(waitUntil([&] { return timeline.cards().size() == count; }));
        bool noted = false;
        // isVisibleTo tells a label that is hidden from one the user would see, whether or not the
        // window itself is on screen. Looking for the text alone would also find a note that
        // exists but is hidden.
        for (const QLabel *label : timeline.body()->findChildren<QLabel *>())
            noted |= label->isVisibleTo(timeline.body()) && label->text().startsWith("Showing the latest 500 events.");
        EXPECT_EQ(noted, count == 500) << count;
    }
}

// Events of one identity (the id, else the app id, else none) share the first one's card; the
// weekly rows list every event.
TEST_F(Timeline, EventsOfOneIdentityShareOneCard)
{
    // An id that is not given is left out of the JSON altogether, not sent as null or zero. The
    // "after" letter marks the event, so the cards can be told apart later.
    const auto event = [](std::optional<std::int64_t> id, std::optional<std::int64_t> app, const char *after) {
        JSONValue::Object members{{"field", "version"}, {"before", "1.0"}, {"after", after}};
        if (id)
            members["id"] = JSONValue(*id);
        if (app)
            members["app_id"] = JSONValue(*app);
        return JSONValue(std::move(members));
    };
    const auto root = makeRoot(false);
    // In the third case "b" has no id and falls back to its app id 7, which equals the id of "a",
    // so it gets no card. In the last case an id of 0 counts as none and does not fall back to app
    // 5: "b" shares the identity of "a", which has no ids, and only "c" with id 4 gets another
    // card.
    const struct {
        const char *what;
        std::vector<JSONValue> events;
        QStringList shown;
    } cases[] = {
        {"distinct ids", {event(1, 9, "a"), event(2, 9, "b"), event(3, 9, "c")}, {"a", "b", "c"}},
        {"a repeated id", {event(1, 9, "a"), event(2, 9, "b"), event(1, 8, "c")}, {"a", "b"}},
        {"an app id equal to an id", {event(7, 1, "a"), event(std::nullopt, 7, "b"), event(2, 1, "c")}, {"a", "c"}},
        {"no id at all, or zero", {event(std::nullopt, std::nullopt, "a"), event(0, 5, "b"), event(4, 5, "c")}, {"a", "c"}},
    };
    for (const bool weekly : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (weekly ? ", weekly" : ""));
            StandInEngine engine;
            engine.plugInto(*root);
            JSONValue::Array events(c.events.begin(), c.events.end());
            const JSONValue answer = JSONValue::object({{"events", JSONValue(std::move(events))}});
            engine.answer = [answer](const QString &tool, const JSONValue::Object &) -> std::optional<JSONValue> {
                return tool == "watch_list" ? JSONValue::object({{"apps", JSONValue::array({})}}) : answer;
            };
            auto *store = new CompetitorTimelineStore(*root, rival, weekly);
            CompetitorTimeline timeline(*root, store);
            timeline.show();
            ASSERT_TRUE(waitUntil([&] { return !store->loading() && store->body() == Body::Events; }));
            if (weekly) {
                // Rows are not merged: the case with a repeated id has three rows here, though it
                // has only two cards in the full timeline.
                EXPECT_TRUE(waitUntil([&] { return timeline.viewButtons().size() == qsizetype(c.events.size()); }))
                    << timeline.viewButtons().size();
                // The weekly view makes no cards, so the checks below would wait in vain.
                continue;
            }
            ASSERT_TRUE(waitUntil([&] { return timeline.cards().size() == c.shown.size(); }));
            QStringList shown;
            for (const CompetitorEventCard *card : timeline.cards())
                shown.append(card->event().afterText);
            // Compares the letters in order, which proves that the first event of an identity
            // keeps the card and that later ones neither replace nor move it.
            EXPECT_EQ(shown, c.shown);
        }
    }
}

TEST_F(Timeline, InAPageOnlyCardsNearTheViewAreMadeAndScrollingMakesAndKeepsThem)
{
    // The page is what limits how many cards are made: the timeline shown on its own above makes
    // all 500.
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    engine.answer = [](const QString &tool, const JSONValue::Object &) -> std::optional<JSONValue> {
        return tool == "watch_list" ? JSONValue::object({{"apps", JSONValue::array({})}}) : eventsAnswer(500);
    };
    auto *store = new CompetitorTimelineStore(*root, rival, false);
    PageScroll page(16);
    auto *timeline = new CompetitorTimeline(*root, store);
    page.column()->addWidget(timeline);
    page.resize(760, 700);
    page.show();
    // Cards come after the events, and the lines below read the first one, so the list must not be
    // empty.
    ASSERT_TRUE(waitUntil([&] { return !store->loading() && store->events().size() == 500 && !timeline->cards().isEmpty(); }));
    const QList<CompetitorEventCard *> first = timeline->cards();
    EXPECT_LT(first.size(), 60) << "a view and a screen below it, not 500";
    EXPECT_EQ(first[0]->event().id, 1);
    QScrollBar &bar = *page.verticalScrollBar();
    // The page takes the column's height once its layout runs.
    ASSERT_TRUE(waitUntil([&] { return bar.maximum() > 500 * 60; })) << "the page is as tall as every card";

    // Jumps to the end in one step, so the cards between are never near the view.
    bar.setValue(bar.maximum());
    // The last event's card must appear from the scrolling alone. last() needs a list that isn't
    // empty, which the first wait has ensured.
    ASSERT_TRUE(waitUntil([&] { return timeline->cards().last()->event().id == 500; }));
    const QList<CompetitorEventCard *> after = timeline->cards();
    EXPECT_LT(after.size(), 120) << "the middle was never near the view";
    EXPECT_EQ(after[0], first[0]) << "cards once made are kept";
    bool limitShown = false;
    for (const QLabel *label : timeline->body()->findChildren<QLabel *>())
        limitShown |= label->isVisibleTo(&page) && label->text().startsWith("Showing the latest 500 events.");
    EXPECT_TRUE(limitShown);

    // Loading the same events again keeps every made card.
    store->reload();
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    // The check goes by pointer: a card made anew for the same event would fail it, even if it
    // looked the same.
    const QList<CompetitorEventCard *> reloaded = timeline->cards();
    for (CompetitorEventCard *card : after)
        EXPECT_TRUE(reloaded.contains(card)) << card->event().id.value_or(0);
}

TEST_F(Timeline, FailuresShowTheBlockOrOnlyTheToastAndARetryReloads)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    auto *store = new CompetitorTimelineStore(*root, std::nullopt, false);
    CompetitorTimeline timeline(*root, store);
    timeline.show();
    ASSERT_TRUE(waitUntil([&] { return shownChild<SkeletonRows>(timeline.body()) != nullptr; }));
    // Only the changes have been asked for. The watch list is requested after they arrive, as the
    // third call below shows.
    EXPECT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(store->body(), Body::Placeholder);
    shoot(timeline, "timeline-loading", QSize(760, 300));

    engine.calls[0]->reply.fail(EngineError::tool("The store is busy."));
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    EXPECT_EQ(store->body(), Body::Failure);
    ASSERT_TRUE(waitUntil([&] { return shownChild<LoadFailed>(timeline.body()) != nullptr; }));
    // The toast belongs to a centre shared by the whole process, not to this timeline, so it is
    // waited for separately from the block in the body.
    ASSERT_TRUE(waitUntil([] { return ErrorToastCenter::shared().toast().has_value(); }));
    EXPECT_TRUE(ErrorToastCenter::shared().toast()->retry);
    shoot(timeline, "timeline-failed", QSize(760, 300));

    // The toast's retry loads again: the changes come, the watch list fails.
    ErrorToastCenter::shared().retry();
    // Retrying from the toast must lead to a second request from this store.
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 2; }));
    StandInEngine::resolveLater(engine.calls[1]->reply, eventsAnswer(2));
    // This call appears only once the events have been answered. Failing it then tests a load
    // whose first half succeeded.
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 3; }));
    EXPECT_EQ(engine.calls[2]->tool, "watch_list");
    engine.calls[2]->reply.fail(EngineError::tool("Watch list unreadable."));
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    EXPECT_EQ(store->events().size(), 2) << "the new events stay";
    EXPECT_EQ(store->error(), "Watch list unreadable.");
    // The error is set, yet events are there to show, so the body stays with them. The failure
    // block is for when there is nothing else to put on screen.
    EXPECT_EQ(store->body(), Body::Events);
    ASSERT_TRUE(waitUntil([&] { return timeline.cards().size() == 2; }));
    EXPECT_EQ(shownChild<LoadFailed>(timeline.body()), nullptr) << "events on screen: only the toast";
}

// A retry started for one storefront must not overwrite what a newer load found for another.
TEST_F(Timeline, AnOlderLoadFinishingLateNeverReplacesANewerOne)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    auto *store = new CompetitorTimelineStore(*root, rival, false);
    CompetitorTimeline timeline(*root, store);
    timeline.show();
    // Three loads are left open one after another: the first from showing, the second from
    // reload(), the third from the change of storefront. Each wait makes sure a call is on record
    // before the next load starts, so the indices below match that order.
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 1; }));
    store->reload();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 2; }));
    root->navigation().setStorefront("GB");
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 3; }));
    // Proves that the third call is the one for the new storefront and not another for the old.
    EXPECT_EQ(engine.calls[2]->arguments.at("country"), JSONValue("GB"));

    StandInEngine::resolveLater(engine.calls[2]->reply, eventsAnswer(1, 300));
    // The load ends without a watch list request, because the timeline was given its app and has
    // no filter to fill.
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    // The outdated calls now finish both ways, one with four events and one with an error. If
    // either were accepted, the single event 300 or the empty error below would change.
    StandInEngine::resolveLater(engine.calls[1]->reply, eventsAnswer(4, 100));
    engine.calls[0]->reply.fail(EngineError::tool("late"));
    // Gives the late results time to be delivered; without it the checks could pass before
    // anything had arrived.
    spinEventLoop(50);
    ASSERT_EQ(store->events().size(), 1);
    EXPECT_EQ(store->events()[0].id.value_or(0), 300);
    EXPECT_EQ(store->error(), std::nullopt);
}

TEST_F(Timeline, HidingDropsTheRunningLoad)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    auto *store = new CompetitorTimelineStore(*root, rival, true);
    CompetitorTimeline timeline(*root, store);
    timeline.show();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 1; }));
    timeline.hide();
    // Checked without a wait: hiding ends the load at once, though the engine's call is still
    // open.
    EXPECT_FALSE(store->loading());
    // The answer still comes after the load was dropped, and must not fill the store of a hidden
    // timeline.
    StandInEngine::resolveLater(engine.calls[0]->reply, eventsAnswer(3));
    spinEventLoop(50);
    EXPECT_TRUE(store->events().isEmpty());
}

TEST_F(Timeline, WithoutAnEngineTheFailureReadsAsTheEnginesProblem)
{
    const auto root = makeRoot(false);
    CompetitorTimeline timeline(*root, rival, false);
    timeline.show();
    ASSERT_TRUE(waitUntil([&] { return timeline.store()->body() == Body::Failure; }));
    // The state's own reason why there is none.
    EXPECT_TRUE(timeline.store()->error()->text.startsWith("The engine stopped unexpectedly."))
        << timeline.store()->error()->text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return shownChild<LoadFailed>(timeline.body()) != nullptr; }));
}

} // namespace
