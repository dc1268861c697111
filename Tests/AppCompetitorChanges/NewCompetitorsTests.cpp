// The new-competitors card over the project's engine after two syncs that find new apps, and over
// a stand-in engine for its limits, failures and preview.
#include "CompetitorTestSupport.h"

#include "Competitors/NewCompetitorsCard.h"
#include "Competitors/NewCompetitorsStore.h"
#include "Competitors/ThreatScorePill.h"
#include "Kit/AsyncButton.h"
#include "Kit/FlowChips.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadFailed.h"
#include "Kit/SourceTag.h"
#include "Support/ToolCalls.h"

#include <QLabel>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Body = NewCompetitorsStore::Body;

// "extra" is pasted in just before the closing brace, so it has to begin with a comma. It is also
// filled in last, so a percent sign in it cannot be taken for a placeholder. The 3 and the {}
// among the signals are there to see how entries that are no strings are shown.
JSONValue candidate(std::int64_t id, std::int64_t score, const char *extra = "")
{
    return JSONValue::parse(QStringLiteral(R"({"app_id": %1, "score": %2, "name": "Rival %1",
        "summary": ["entered the top 10 for “run tracker” at #9"], "signals": ["keyword_entry", "rating_growth", 3, {}],
        "first_seen": "2025-06-03T09:30:00Z", "country": "US" %3})")
                                .arg(id)
                                .arg(score)
                                .arg(QString::fromUtf8(extra))
                                .toUtf8());
}

// Without a threshold the member is left out entirely, which is how the card's default is tested.
JSONValue listAnswer(const QList<JSONValue> &candidates, std::optional<int> threshold)
{
    JSONValue::Object answer{{"candidates", JSONValue(JSONValue::Array(candidates.cbegin(), candidates.cend()))}};
    if (threshold)
        answer.insert_or_assign("alert_threshold", JSONValue(*threshold));
    return JSONValue(answer);
}

// Collects the labels at any depth in the order the widget tree gives them. The tests count on a
// row's first label being the app's name.
QStringList texts(const QWidget *widget)
{
    QStringList found;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        found.append(label->text());
    return found;
}

class NewCompetitors : public CompetitorTest {};

TEST_F(NewCompetitors, FoundBySyncsThenDismissedOrTracked)
{
    storeApps({ownApp});
    // This root runs the project's engine, so the calls below change real watch lists and settings
    // in it.
    const auto root = makeRoot(true);
    AppState *app = root->appContext();
    const JSONValue::Object keyword{{"kind", "keyword"}, {"keyword", "run tracker"}, {"app_id", QString::number(ownApp)},
                                    {"country", "US"}};
    await(toolCall(*app, "watch_add", keyword));
    // 10 differs from the 60 used when an answer names no threshold, so seeing 10 later proves
    // that the stored setting reached the card.
    const JSONValue::Object threshold{{"alert_threshold", 10}};
    await(toolCall(*app, "new_competitor_settings", threshold));

    NewCompetitorsCard card(*app);
    card.show();
    NewCompetitorsStore &store = *card.store();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.body(), Body::Empty) << "nothing before the syncs";
    ASSERT_TRUE(waitUntil([&] { return shownChild<InlineEmpty>(card.body()) != nullptr; }));
    shoot(card, "new-competitors-empty", QSize(560, 200));

    await(app->sync().syncNow());
    await(app->sync().syncNow());
    // The card is never told to reload; it has to follow the syncs by itself.
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && !store.candidates().isEmpty(); }));
    EXPECT_EQ(store.threshold(), 10);
    ASSERT_TRUE(waitUntil([&] { return !card.rows().isEmpty(); }));
    EXPECT_EQ(card.thresholdTag()->text(), "Alerts at score 10+");
    EXPECT_LE(card.rows().size(), 5);
    shoot(card, "new-competitors", QSize(560, 720));

    // Relies on rows and visible candidates sharing the same order. value(i) gives null instead of
    // failing when the card has not drawn that row yet.
    const auto find = [&](std::int64_t id) -> QWidget * {
        const QList<NewCompetitorsStore::Candidate> shown = store.visibleCandidates();
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].appID.value_or(0) == id)
                return card.rows().value(i);
        }
        return nullptr;
    };
    QWidget *similar = find(300000015);
    ASSERT_NE(similar, nullptr);
    EXPECT_TRUE(texts(similar).contains("Runner 6"));
    EXPECT_TRUE(similar->findChild<FlowChips *>()->items().contains("Similar app"));

    NewCompetitorsCard::button(similar, "Dismiss")->click();
    // The app must have left the visible list by the time the action is over.
    ASSERT_TRUE(waitUntil([&] { return !store.busy() && find(300000015) == nullptr; }));

    // value(0) on an empty list gives a candidate without an id, so the result is 0 and the next
    // line stops the test before it could click on nothing.
    const std::int64_t other = store.visibleCandidates().value(0).appID.value_or(0);
    ASSERT_NE(other, 0);
    // The card has drawn the list without the dismissed app.
    ASSERT_TRUE(waitUntil([&] {
        // The store's list changes before the card redraws. Clicking too early could press the
        // button of an old row and track some other app than the one remembered above. The isEmpty
        // check keeps rows()[0] valid while the card is between two drawings.
        return !card.rows().isEmpty()
               && texts(card.rows()[0]).value(0) == store.visibleCandidates()[0].name.value_or(QString());
    }));
    NewCompetitorsCard::button(card.rows().value(0), "Track")->click();
    // Read straight after the click: busy takes the app's id at once, before the engine has
    // answered.
    EXPECT_EQ(store.busy(), other);
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    EXPECT_EQ(find(other), nullptr);
    // Tracking reloads the list as part of the action, so once busy is cleared no load may still
    // be running.
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(await(app->requests().competitorIDs()).contains(other));
    // Asks for 50, well past the five the card shows, so a dismissed app that had merely slipped
    // below the visible ones would still be found.
    const JSONValue::Object listArgs{{"country", "US"}, {"limit", 50}};
    for (const JSONValue &c :
         await(toolCall(*app, "list_new_competitors", listArgs))["candidates"].arrayValue())
        EXPECT_NE(c["app_id"].intOr(0), 300000015) << "dismissed for good";
}

TEST_F(NewCompetitors, ShowsFiveAndADismissBringsTheSixthAtOnce)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    QList<JSONValue> seven;
    // The scores come out as 60, 50, 40, 30, 20, 10 and 0, so the five visible rows cover each of
    // the three tones.
    for (int i = 1; i <= 7; ++i)
        seven.append(candidate(i, 70 - 10 * i));
    engine.answer = [&](const QString &tool, const JSONValue::Object &args) -> std::optional<JSONValue> {
        if (tool == "list_new_competitors") {
            EXPECT_EQ(args, (JSONValue::Object{{"country", "US"}, {"limit", 5}}));
            return listAnswer(seven, 60);
        }
        return JSONValue::object({{"done", true}});
    };
    NewCompetitorsCard card(new NewCompetitorsStore(*root, std::nullopt));
    card.show();
    NewCompetitorsStore &store = *card.store();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && card.rows().size() == 5; }));
    shoot(card, "new-competitors-five", QSize(560, 760));

    QWidget *first = card.rows()[0];
    EXPECT_EQ(texts(first).value(0), "Rival 1");
    EXPECT_TRUE(texts(first).contains("Entered the top 10 for “run tracker” at #9"));
    // The first signal has a fixed wording, the second is spelled out from its key, the number 3
    // is shown as text and the empty object is dropped.
    EXPECT_EQ(first->findChild<FlowChips *>()->items(), (QStringList{"Keyword top 10", "Rating Growth", "3"}));
    // With a threshold of 60, a score of 60 is strong, 40 is medium because it is at least 30, and
    // 20 is weak.
    EXPECT_EQ(first->findChild<ThreatScorePill *>()->color(), Theme::danger) << "60 at the threshold 60";
    EXPECT_EQ(card.rows()[2]->findChild<ThreatScorePill *>()->color(), Theme::warning) << "40";
    EXPECT_EQ(card.rows()[4]->findChild<ThreatScorePill *>()->color(), Theme::secondary) << "20";

    NewCompetitorsCard::button(first, "Dismiss")->click();
    ASSERT_TRUE(waitUntil([&] { return engine.callsOf("new_competitor_action").size() == 1; }));
    // The action names the storefront along with the app, and is the last call made, as a
    // dismissal asks for nothing else.
    EXPECT_EQ(engine.calls.back()->arguments,
              (JSONValue::Object{{"app_id", 1}, {"country", "US"}, {"action", "dismiss"}}));
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    // "Rival 6" moves into the fifth place from the candidates the store already held.
    ASSERT_TRUE(waitUntil([&] { return card.rows().size() == 5 && texts(card.rows()[4]).value(0) == "Rival 6"; }));
    EXPECT_EQ(engine.callsOf("list_new_competitors").size(), 1u) << "no new request";

    // "Track" reloads and is shown loading until the action and its reload end.
    NewCompetitorsCard::button(card.rows()[0], "Track")->click();
    // Rival 1 is gone, so the first row now belongs to app 2.
    ASSERT_TRUE(waitUntil([&] { return store.busy() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    // One list request from showing the card and one from "Track".
    EXPECT_EQ(engine.callsOf("list_new_competitors").size(), 2u);
}

TEST_F(NewCompetitors, AnswersWithoutIDsOrThresholdTakeTheirDefaults)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    // The answer function captures this and the list by reference, so changing them here changes
    // what the next load receives.
    std::optional<int> threshold = 80;
    // The first candidate lacks an id, a name, signals and a date. The other two carry "generic"
    // as the string "true" and as the number 1; only the JSON value true may count.
    QList<JSONValue> list{JSONValue::parse(QByteArray(R"({"score": 50, "generic": true, "generic_reason": "Huge"})")),
                          candidate(9, 2, R"(, "generic": "true")"), candidate(10, 1, R"(, "generic": 1)")};
    engine.answer = [&](const QString &, const JSONValue::Object &) -> std::optional<JSONValue> {
        return listAnswer(list, threshold);
    };
    NewCompetitorsCard card(new NewCompetitorsStore(*root, std::nullopt));
    card.show();
    NewCompetitorsStore &store = *card.store();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && card.rows().size() == 3; }));
    EXPECT_EQ(store.threshold(), 80);
    threshold.reset();
    store.reload();
    // An answer without a threshold goes back to 60 and does not keep the 80 of the load before.
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.threshold() == 60; }));
    ASSERT_TRUE(waitUntil([&] { return card.thresholdTag()->text() == "Alerts at score 60+"; }));

    QWidget *anonymous = card.rows()[0];
    EXPECT_EQ(texts(anonymous).value(0), "App 0");
    EXPECT_TRUE(texts(anonymous).contains("Since —"));
    FlowChips *chips = anonymous->findChild<FlowChips *>();
    ASSERT_NE(chips, nullptr);
    // With no signals the large-app chip stands alone, and its reason is given as the tooltip.
    EXPECT_EQ(chips->items(), QStringList{"Large general app"});
    EXPECT_EQ(chips->chips().last()->toolTip(), "Huge");
    for (QWidget *row : {card.rows()[1], card.rows()[2]})
        EXPECT_FALSE(row->findChild<FlowChips *>()->items().contains("Large general app"));
    EXPECT_EQ(card.rows()[1]->findChild<ThreatScorePill *>()->color(), Theme::secondary);

    // Awaiting both actions means they are over when the count is compared, so an unchanged number
    // shows that neither reached the engine.
    const size_t before = engine.calls.size();
    const NewCompetitorsStore::Candidate anonymousCandidate = CompetitorsAPI::decodeNewCompetitorCandidate(list[0]);
    await(store.act(anonymousCandidate, NewCompetitorsStore::Action::Dismiss));
    await(store.act(anonymousCandidate, NewCompetitorsStore::Action::Watch));
    EXPECT_EQ(engine.calls.size(), before) << "no action without an app id";
    NewCompetitorsCard::button(anonymous, "View App")->click();
    EXPECT_EQ(root->navigation().detailAppID(), 0);
    shoot(card, "new-competitors-defaults", QSize(560, 520));
}

TEST_F(NewCompetitors, FailuresKeepWhatIsShown)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    NewCompetitorsCard card(new NewCompetitorsStore(*root, std::nullopt));
    card.show();
    NewCompetitorsStore &store = *card.store();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 1; }));
    EXPECT_EQ(store.body(), Body::Placeholder);
    shoot(card, "new-competitors-loading", QSize(560, 260));
    engine.calls[0]->reply.fail(EngineError::tool("Store unreachable."));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.body(), Body::Failure);
    ASSERT_TRUE(waitUntil([&] { return shownChild<LoadFailed>(card.body()) != nullptr; }));
    ASSERT_TRUE(waitUntil([] { return ErrorToastCenter::shared().toast().has_value(); }));
    shoot(card, "new-competitors-failed", QSize(560, 260));

    ErrorToastCenter::shared().retry();
    // The toast's retry must go back to this store and ask again.
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 2; }));
    StandInEngine::resolveLater(engine.calls[1]->reply, listAnswer({candidate(1, 90)}, 60));
    ASSERT_TRUE(waitUntil([&] { return card.rows().size() == 1; }));
    EXPECT_EQ(card.rows()[0]->findChild<ThreatScorePill *>()->color(), Theme::danger);

    NewCompetitorsCard::button(card.rows()[0], "Track")->click();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 3; }));
    // The button is looked up again on each try, because a redraw may replace the row. The cast
    // gives access to isLoading, which the returned button type does not offer.
    ASSERT_TRUE(waitUntil([&] { return static_cast<HButton *>(NewCompetitorsCard::button(card.rows()[0], "Track"))->isLoading(); }));
    engine.calls[2]->reply.fail(EngineError::tool("Could not add it."));
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    // A failed action leaves its message in the store but removes nothing. As there is still a row
    // to show, the failure block stays away.
    EXPECT_EQ(store.error(), "Could not add it.");
    EXPECT_EQ(card.rows().size(), 1) << "the candidate stays";
    EXPECT_EQ(shownChild<LoadFailed>(card.body()), nullptr);
}

TEST_F(NewCompetitors, APreviewNeverCallsTheEngine)
{
    const auto root = makeRoot(false);
    NewCompetitorsCard card(*root, NewCompetitorsStore::Preview{{CompetitorsAPI::decodeNewCompetitorCandidate(candidate(5, 88)),
                                                                 CompetitorsAPI::decodeNewCompetitorCandidate(candidate(6, 40))},
                                                                70});
    card.show();
    // Gives a load that should not exist time to start and fail before the store is inspected.
    spinEventLoop(20);
    NewCompetitorsStore &store = *card.store();
    EXPECT_FALSE(store.loading());
    EXPECT_EQ(store.error(), std::nullopt) << "no engine was asked, so none failed";
    ASSERT_EQ(card.rows().size(), 2);
    EXPECT_EQ(card.thresholdTag()->text(), "Alerts at score 70+");
    // In a preview an action ends without doing anything, so both candidates remain.
    await(store.act(store.candidates()[0], NewCompetitorsStore::Action::Dismiss));
    EXPECT_EQ(store.candidates().size(), 2);
    // Opening an app only changes the navigation, so it works in a preview as well.
    NewCompetitorsCard::button(card.rows()[1], "View App")->click();
    EXPECT_EQ(root->navigation().detailAppID(), 6);
    shoot(card, "new-competitors-preview", QSize(560, 380));
}

} // namespace
