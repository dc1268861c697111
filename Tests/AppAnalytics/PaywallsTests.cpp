/*
 * Checks the paywall store, its view and its content with an engine that holds each call until the
 * test answers it. Unlike a conversion load, a load here is one call, since the comparison figures
 * come inside the same answer. Calls count from zero in the order sent, so a test can let a later
 * one finish first. The clock is fixed through at(), and start() comes before the first answer.
 * The formatting and link tests need neither store nor engine.
 */
#include "AnalyticsFixture.h"

#include "Analytics/AnalyticsText.h"
#include "Analytics/DailyChart.h"
#include "Analytics/PaywallsContent.h"
#include "Analytics/PaywallsStore.h"
#include "Analytics/PaywallsView.h"
#include "Engine/EngineError.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/HDropdown.h"
#include "Kit/MetricCard.h"
#include "Kit/NoticeBanner.h"
#include "Kit/ThemedLabel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace Orvane::Testing {
namespace {

using Paywalls = AnalyticsTest;

// Holds the clock at one moment, with the time copied into the lambda. The name can also be used
// by another test source because both stand in unnamed namespaces.
PaywallsStore::Now at(QDateTime when)
{
    return [when] { return when; };
}

// The configured state is the default because most tests here begin with Superwall available; the
// first test leaves the list out at the start and supplies it later.
QList<ProviderStatus> superwall(bool configured = true) { return {providerStatus("superwall", configured)}; }

// The store starts with an app but without the provider, so it waits and sends nothing. The
// provider list arriving is what starts the load, with no second start(). The rest switches the
// breakdown on and off again, which changes the tool that is asked.
TEST_F(Paywalls, LoadsOnceSuperwallIsAvailableWithThePeriodEndingYesterday)
{
    AppState &app = state(true);
    HeldEngine engine;
    engine.plugInto(app);
    PaywallsStore store(app, at(march15()));
    PaywallsView view(app, &store);
    store.start();
    EXPECT_TRUE(engine.calls().empty());
    EXPECT_EQ(view.placeholder(), PaywallsView::Placeholder::ComingSoon);
    shootBoth(view, "paywalls-coming-soon", {1000, 560});

    app.connections().setProviders(superwall());
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 1; })) << "the list arriving starts a load";
    EXPECT_EQ(engine.calls()[0].tool, "get_paywall_analytics");
    // The period is 30 whole days up to yesterday, 2025-02-13 to 2025-03-14. An ordinary load
    // sends refresh as false; only an explicit refresh sets it.
    EXPECT_EQ(engine.arguments(0), JSONValue::object({{"app_id", "123"}, {"start", "2025-02-13"}, {"end", "2025-03-14"},
                                                      {"environment", "production"}, {"refresh", false}}));
    EXPECT_EQ(view.placeholder(), PaywallsView::Placeholder::Loading);
    engine.answer(0, JSONValue(Answers::paywall()));
    ASSERT_TRUE(waitUntil([&] { return store.data().has_value(); }));
    view.render();
    EXPECT_FALSE(view.breakdownPicker()->isHidden());
    EXPECT_EQ(view.breakdownPicker()->options().size(), 3) << "None, Paywall, Placement";
    EXPECT_EQ(view.breakdownPicker()->options()[1].title, "Paywall");

    // A breakdown asks the other tool; None goes back.
    store.setBy("placement");
    // Setting a breakdown sends its call at once and drops the old data, because figures without
    // groups do not answer the new question.
    ASSERT_EQ(engine.calls().size(), 2u);
    EXPECT_EQ(engine.calls()[1].tool, "get_paywall_breakdown");
    EXPECT_EQ(engine.arguments(1)["by"], JSONValue("placement"));
    EXPECT_EQ(engine.arguments(1)["limit"], JSONValue(100));
    EXPECT_FALSE(store.data()) << "the picker waits for the new answer";
    engine.answer(1, JSONValue(Answers::paywall("123", "production", 30, "2025-02-13", 13)));
    ASSERT_TRUE(waitUntil([&] { return store.data().has_value(); }));
    view.render();
    // Thirteen groups were answered, which is one more than fits: the table stops at its greatest
    // height of 420.
    EXPECT_EQ(view.content()->table()->height(), 420);
    shootBoth(view, "paywalls-normal", {1100, 1500});
    // An empty text means no breakdown, so this goes back to the first tool as a new call instead
    // of showing the earlier answer again.
    store.setBy("");
    ASSERT_EQ(engine.calls().size(), 3u);
    EXPECT_EQ(engine.calls()[2].tool, "get_paywall_analytics");
    engine.answer(2, JSONValue(Answers::paywall()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
}

// Half past midnight UTC is chosen because zones west of UTC are still on 30 March then; counting
// by local days could end the period a day early. period() needs no load, so no engine is plugged
// in.
TEST_F(Paywalls, PresetPeriodsAreWholeUTCDaysEndingYesterday)
{
    AppState &app = state(true, superwall());
    PaywallsStore store(app, at(QDateTime(QDate(2025, 3, 31), QTime(0, 30), QTimeZone::utc())));
    store.setDays(90);
    // Ninety days, both ends included: 1 in December, 31 in January, 28 in February and 30 in
    // March.
    EXPECT_EQ(store.period(), (std::pair<QString, QString>{"2024-12-31", "2025-03-30"}));
    store.setDays(7);
    EXPECT_EQ(store.period(), (std::pair<QString, QString>{"2025-03-24", "2025-03-30"}));
}

// The mend: custom dates reversed are refused on screen, and nothing is asked for them.
TEST_F(Paywalls, CustomDatesGoAsChosenAndAReversedPeriodIsRefused)
{
    AppState &app = state(true, superwall());
    HeldEngine engine;
    engine.plugInto(app);
    PaywallsStore store(app, at(march15()));
    PaywallsView view(app, &store);
    store.start();
    engine.answer(0, JSONValue(Answers::paywall()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    // Switching to custom dates sends a new request even though the first custom dates equal the
    // preset ones, so this load has to be answered too.
    view.customToggle()->setChecked(true);
    view.render();
    EXPECT_FALSE(view.periodPicker()->isEnabled());
    ASSERT_EQ(engine.calls().size(), 2u);
    EXPECT_EQ(engine.arguments(1)["start"], JSONValue("2025-02-13")) << "30 days before now";
    EXPECT_EQ(engine.arguments(1)["end"], JSONValue("2025-03-14"));
    // The picker allows today itself, the 15th, although the preset periods stop at the 14th.
    EXPECT_EQ(view.endPicker()->maximumDate(), QDate(2025, 3, 15)) << "no end after today";
    engine.answer(1, JSONValue(Answers::paywall()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    view.render();
    view.startPicker()->setDate(QDate(2025, 3, 10));
    ASSERT_EQ(engine.calls().size(), 3u);
    EXPECT_EQ(engine.arguments(2)["start"], JSONValue("2025-03-10"));
    engine.answer(2, JSONValue(Answers::paywall()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    view.render();
    // The end now lies one day before the start chosen above, 9 March against 10 March. The change
    // still reaches the store, which drops its data and holds the request back.
    view.endPicker()->setDate(QDate(2025, 3, 9));
    EXPECT_TRUE(store.datesReversed());
    EXPECT_EQ(engine.calls().size(), 3u) << "a start after the end is never sent";
    EXPECT_FALSE(store.data());
    view.render();
    EXPECT_EQ(view.placeholder(), PaywallsView::Placeholder::ReversedDates);
    EXPECT_FALSE(view.datesNotice()->isHidden());
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    // An explicit refresh meets the same refusal: its completion is already done, so a caller that
    // waits for it is not left hanging.
    Completion<> refused = store.load(true);
    EXPECT_TRUE(refused.isDone());
    EXPECT_EQ(engine.calls().size(), 3u);
    shootBoth(view, "paywalls-reversed-dates", {1000, 520});

    view.endPicker()->setDate(QDate(2025, 3, 10));
    ASSERT_EQ(engine.calls().size(), 4u) << "one day, start equal to end, is fine";
    EXPECT_EQ(engine.arguments(3)["end"], JSONValue("2025-03-10"));
    engine.answer(3, JSONValue(Answers::paywall()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
}

// The mend: among loads of the same inputs the newest request wins, whichever answers last.
TEST_F(Paywalls, TheNewestRequestWinsAndRefreshKeepsTheContent)
{
    AppState &app = state(true, superwall());
    HeldEngine engine;
    engine.plugInto(app);
    PaywallsStore store(app, at(march15()));
    store.start();
    engine.answer(0, JSONValue(Answers::paywall()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    // The refresh becomes call 1 and the plain load after it call 2. Their inputs are the same, so
    // a comparison of inputs could not tell which answer is the newer; the order of the requests
    // has to decide.
    const Completion<> refreshed = store.load(true);
    EXPECT_TRUE(store.data()) << "a refresh keeps what is shown";
    EXPECT_EQ(engine.arguments(1)["refresh"], JSONValue(true));
    const Completion<> plain = store.load(false);
    JSONValue::Object older = Answers::paywall();
    older["freshness"] = JSONValue("older");
    JSONValue::Object newer = Answers::paywall();
    newer["freshness"] = JSONValue("newest");
    // Call 2 is answered before call 1, so the older request is the last to arrive.
    engine.answer(2, JSONValue(newer));
    ASSERT_TRUE(waitUntil([&] { return plain.isDone(); }));
    engine.answer(1, JSONValue(older));
    // The overtaken refresh must still complete, although its answer is not shown.
    ASSERT_TRUE(waitUntil([&] { return refreshed.isDone(); }));
    // Lets queued work run before the last look, so that a late overwrite by the older answer
    // would be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.data()->freshness, "newest");
    EXPECT_FALSE(store.loading());
}

// Two failures that look alike in words are told apart by their code. The one with
// MAPPING_REQUIRED offers the way to the integrations; the other is only shown as an error.
TEST_F(Paywalls, AMissingMappingOffersTheConnection)
{
    AppState &app = state(true, superwall());
    HeldEngine engine;
    engine.plugInto(app);
    PaywallsStore store(app, at(march15()));
    PaywallsView view(app, &store);
    bool left = false;
    // The view announces that the user is being sent elsewhere. The flag lets the test check that
    // this came together with the new route.
    QObject::connect(&view, &PaywallsView::leaving, [&] { left = true; });
    store.start();
    engine.fail(0, EngineError::toolFailure("MAPPING_REQUIRED", "No Superwall application is mapped to app 123.",
                                            QString("Map the selected app in Integrations → Superwall.")));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_TRUE(store.mappingRequired());
    EXPECT_FALSE(store.data());
    view.render();
    EXPECT_EQ(view.placeholder(), PaywallsView::Placeholder::MapApp);
    shootBoth(view, "paywalls-map-app", {1000, 620});
    // The button is found by its object name "openSuperwall". The click must set both the
    // integration to open and the route that leads there.
    view.findChild<HButton *>("openSuperwall")->click();
    EXPECT_EQ(app.navigation().integrationRequest(), std::optional<QString>("superwall"));
    EXPECT_EQ(app.navigation().route(), std::optional<Route>(Route::Integrations));
    EXPECT_TRUE(left);

    // Another failure is only the error, even when its words look alike.
    store.load(true);
    // The hint also speaks of mapping the selected app, but this error has no such code, so the
    // mapping state of the earlier failure has to be cleared.
    engine.fail(1, EngineError::tool("Superwall is unreachable.", QString("Map the selected app later.")));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_FALSE(store.mappingRequired());
    EXPECT_TRUE(store.error()->text.startsWith("Superwall is unreachable.")) << store.error()->text.toStdString();
    EXPECT_EQ(engine.arguments(1)["refresh"], JSONValue(true)) << "the retry refreshes";
}

TEST_F(Paywalls, ExportNamesComeFromTheAnswerMadeSafe)
{
    AppState &app = state(true, superwall());
    HeldEngine engine;
    engine.plugInto(app);
    PaywallsStore store(app, at(march15()));
    store.start();
    engine.answer(0, JSONValue(Answers::paywall("123", "sandbox")));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // The name is built from the environment and the app id in the answer, in that order.
    EXPECT_EQ(*store.exportName(), "superwall-sandbox-123.csv");

    store.load(true);
    // The id tries backslashes and the environment slashes and a space, so both kinds of path
    // separator are covered, and the fixed start of the name must remain.
    engine.answer(1, JSONValue(Answers::paywall("..\\..\\x", "../../prod uction")));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    const QString name = *store.exportName();
    EXPECT_FALSE(name.contains('/') || name.contains('\\') || name.contains(' ')) << name.toStdString();
    EXPECT_TRUE(name.startsWith("superwall-")) << name.toStdString();
}

// Fixes the wording of figures at their edges. A zero change carries a plus sign, a missing value
// is named as unavailable and not shown as zero, and rates use two decimals where changes use one.
TEST(PaywallsText, FiguresChangesAndAxis)
{
    EXPECT_EQ(PaywallsContent::change(12.345), "+12.3% vs previous");
    EXPECT_EQ(PaywallsContent::change(0.0), "+0.0% vs previous");
    EXPECT_EQ(PaywallsContent::change(-4.0), "-4.0% vs previous");
    EXPECT_EQ(PaywallsContent::change(std::nullopt), "Comparison unavailable");
    EXPECT_EQ(PaywallsContent::rateChange(1.5), "+1.50 percentage points");
    EXPECT_EQ(PaywallsContent::users(std::nullopt), "Unavailable");
    EXPECT_EQ(PaywallsContent::rate(7.0), "7.00%");

    struct Case {
        int days;
        std::vector<int> labelled;
    };
    // The labels fit a step of a sixth of the days, rounded down and at least 1: 90 days give a
    // step of 15 and six labels, 7 and 5 days label each day, and no days give no labels.
    for (const Case &one : std::vector<Case>{{7, {0, 1, 2, 3, 4, 5, 6}},
                                             {30, {0, 5, 10, 15, 20, 25}},
                                             {90, {0, 15, 30, 45, 60, 75}},
                                             {5, {0, 1, 2, 3, 4}},
                                             {0, {}}})
        EXPECT_EQ(PaywallsContent::axisPositions(one.days), one.labelled) << one.days;
    EXPECT_EQ(PaywallsContent::tableHeight(3), 130);
    EXPECT_EQ(PaywallsContent::tableHeight(12), 400);
    // 30 per row plus 40 gives 130 for three rows and 400 for twelve. Thirteen would need 430 and
    // are held at 420.
    EXPECT_EQ(PaywallsContent::tableHeight(13), 420);
}

TEST_F(Paywalls, ContentStates)
{
    AppState &app = state(true, superwall());
    struct Case {
        QString name;
        QString status;
        bool partialPeriod;
        // A missing notice or empty title means that the element must not be there; a given one
        // must match word for word.
        std::optional<QString> statusNotice;
        std::optional<QString> empty;
    };
    // The unavailable answer keeps its figures and differs by its status alone, so its title has
    // to come from the status and not from an empty list of days.
    const std::vector<Case> cases{
        {"paywalls-partial", "partial", true,
         QString("Partial data · Missing values remain unavailable. Refresh or check the connection."), std::nullopt},
        {"paywalls-stale", "stale", false,
         QString("Stale data · Missing values remain unavailable. Refresh or check the connection."), std::nullopt},
        {"paywalls-empty", "empty", false, std::nullopt, QString("No paywall users in this period")},
        {"paywalls-unavailable", "unavailable", false,
         QString("Unavailable data · Missing values remain unavailable. Refresh or check the connection."),
         QString("Paywall data unavailable")},
    };
    for (const Case &one : cases) {
        JSONValue::Object answer = Answers::paywall("123", "sandbox");
        answer["status"] = JSONValue(one.status);
        answer["partial_period"] = JSONValue(one.partialPeriod);
        if (one.status == "stale")
            answer["freshness"] = JSONValue("stale");
        if (one.status == "empty") {
            answer["totals"] = JSONValue(Answers::paywallMetrics(0, 0, std::nullopt));
            answer["daily"] = JSONValue(JSONValue::Array{});
        }
        if (one.status == "partial") {
            answer["breakdown_truncated"] = JSONValue(true);
            // The missing number of users stands next to two known figures, so the previous line
            // must name the one as unavailable and still print the others.
            answer["previous"] = JSONValue(Answers::paywallMetrics(std::nullopt, 84, 7.0));
        }
        HeldEngine engine;
        engine.plugInto(app);
        PaywallsStore store(app, at(march15()));
        PaywallsView view(app, &store);
        // The environment is chosen before start(), and one answer to call 0 then ends the load.
        store.setEnvironment("sandbox");
        store.start();
        engine.answer(0, JSONValue(answer));
        ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
        view.render();
        PaywallsContent &content = *view.content();
        EXPECT_EQ(!content.statusNotice()->isHidden(), one.statusNotice.has_value()) << one.name.toStdString();
        if (one.statusNotice) {
            EXPECT_EQ(content.statusNotice()->label()->text(), *one.statusNotice);
        }
        // A null notice is turned into an empty optional, so that its absence and its title can be
        // compared with the expected value in one check.
        EXPECT_EQ(content.emptyNotice() ? std::optional(content.emptyNotice()->content().title) : std::nullopt, one.empty)
            << one.name.toStdString();
        EXPECT_FALSE(view.sandboxNotice()->isHidden());
        if (one.status == "partial") {
            EXPECT_EQ(content.periodNotice()->label()->text(),
                      "Partial period · Today is incomplete; comparison uses full prior days.")
                << "partial period over provisional";
            EXPECT_FALSE(content.truncation()->isHidden());
            // The table's surrounding widget is the one that gets hidden, so the check looks at
            // the parent; the table's own flag would not tell.
            EXPECT_TRUE(content.table()->parentWidget()->isHidden()) << "truncated with no groups: no table";
            EXPECT_EQ(content.previousLine()->text(),
                      "Previous 2025-01-29 – 2025-02-27: Unavailable users · 84 SDK converted · 7.00%");
        }
        if (one.status == "empty") {
            EXPECT_EQ(content.usersChart()->markCount(), 0);
        }
        shootBoth(view, one.name, {1100, 1300});
    }
}

TEST(AnalyticsLinks, OnlyHttpsPagesOpen)
{
    QList<QUrl> opened;
    // The opener takes the place of a real browser and records what would be opened. It refers to
    // the local list, so it has to be taken out again before the test returns.
    AnalyticsText::setOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // The refused addresses cover other schemes, an https address without a host and a text
    // without a scheme. A refusal must return false and must not reach the opener.
    for (const char *refused : {"http://example.com/docs", "file:///etc/passwd", "javascript:alert(1)", "https://",
                                "docs"})
        EXPECT_FALSE(AnalyticsText::openDocumentation(QUrl(refused))) << refused;
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(AnalyticsText::openDocumentation(AnalyticsText::conversionDocumentation()));
    EXPECT_TRUE(AnalyticsText::openDocumentation(AnalyticsText::paywallDocumentation()));
    EXPECT_EQ(opened.size(), 2);
    // Takes the opener out while the list it refers to still exists. The checks above are EXPECTs,
    // which do not leave the test when they fail, so this line is reached after a failed check
    // too.
    AnalyticsText::setOpener({});
}

} // namespace
} // namespace Orvane::Testing
