/*
 * Drives the conversion store and its view against an engine whose answers the test holds back, so
 * that the state between a request and its answer can be checked. Calls are numbered from zero in
 * the order they were sent; answer(n) or fail(n) ends call n, and waitUntil waits for the store to
 * take it in. A plain load makes two calls, the current period and then the one before it, so many
 * tests answer 0 and 1 before they reach their subject. Syncing and enabling send their own call
 * and, on success, such a reload after it.
 */
#include "AnalyticsFixture.h"

#include "Analytics/ConversionContent.h"
#include "Analytics/ConversionStore.h"
#include "Analytics/ConversionView.h"
#include "Analytics/DailyChart.h"
#include "Engine/EngineError.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/MetricCard.h"
#include "Kit/ThemedLabel.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace Orvane::Testing {
namespace {

using Conversion = AnalyticsTest;

// Fixes the store's clock at one moment. The lambda holds its own copy of the time, so it stays
// usable after the argument is gone, and the requested dates come out the same on whatever day the
// tests run.
ConversionStore::Now at(QDateTime when)
{
    return [when] { return when; };
}

// A provider list whose single entry, "asc", is configured. SampleDataNeedsNoAccountAndNoApp shows
// what it changes: before it arrives the view asks for a connection, afterwards for an app.
QList<ProviderStatus> ascConnected() { return {providerStatus("asc", true)}; }

// Follows a load through its two calls. The answer for the current period is shown at once and
// sets off the call for the equally long period just before it. A change of range then runs the
// same two steps with new dates, and a failure of the second step must cost only the comparison.
TEST_F(Conversion, AskTheCurrentThenThePreviousPeriodAndShowTheObservation)
{
    AppState &app = state(true, ascConnected());
    HeldEngine engine;
    engine.plugInto(app);
    ConversionStore store(app, at(march15()));
    // The key joins the inputs of a load, here starting with the app id, the range and the
    // grouping. When it changes, the data shown for the old key is dropped, as the switch to the
    // week below checks.
    EXPECT_EQ(store.requestKey(), "123|Last 30 days|source|||false|0|true");
    store.start();
    // There is no wait here: the first call goes out inside start() itself. The call for the
    // previous period does need one, because it is sent only after the first answer has been taken
    // in.
    ASSERT_EQ(engine.calls().size(), 1u);
    EXPECT_EQ(engine.calls()[0].tool, "get_conversion_analytics");
    // Thirty whole days that end the day before the clock's date: 16 days from 13 to 28 February
    // and 14 in March. The unfinished 15 March is left out.
    EXPECT_EQ(engine.arguments(0), JSONValue::object({{"app_id", "123"}, {"start", "2025-02-13"}, {"end", "2025-03-14"},
                                                      {"by", "source"}, {"sample", false}}));
    EXPECT_TRUE(store.loading());

    engine.answer(0, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    EXPECT_TRUE(store.data().has_value()) << "the current period shows before the previous arrives";
    EXPECT_TRUE(store.loading());
    // The previous period ends on the day before the current one starts and is just as long: 18
    // days in January and 12 in February make 30.
    EXPECT_EQ(engine.arguments(1), JSONValue::object({{"app_id", "123"}, {"start", "2025-01-14"},
                                                      {"end", "2025-02-12"}, {"by", "source"}}))
        << "the previous period carries no sample flag and no filter";

    JSONValue::Object previous = Answers::conversion("123", "live", 30, "2025-01-14");
    // Only the totals differ from a normal answer. Views go from 1040 to 1000, a fall of 3.8% that
    // still counts as steady, while first-time downloads go from 211 to 200, a fall of 5.2% that
    // is large enough for the observation to appear.
    previous["totals"] = JSONValue(Answers::conversionMetrics(1040, 211));
    engine.answer(1, JSONValue(previous));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    ASSERT_TRUE(store.previousData());
    EXPECT_EQ(*store.previousBounds(), (ConversionStore::Period{"2025-01-14", "2025-02-12"}));

    ConversionView view(app, &store);
    view.render();
    // isHidden() asks whether the widget itself is hidden, not whether it is on screen, so the
    // check does not depend on the view's window being open.
    ASSERT_FALSE(view.observation()->isHidden()) << "1000 vs 1040 views, 200 vs 211 downloads";
    EXPECT_EQ(view.observation()->numbers()->text(),
              "Current: 30 days ending 2025-03-14, compared with 2025-01-14–2025-02-12. Page views: 1.0K vs 1.0K; "
              "first-time downloads: 200 vs 211.");
    shootBoth(view, "conversion-normal");

    // The week: its own dates, and the previous week right before them.
    store.setRange(DateRange::Week);
    // Changing the range sends its request at once, so the call count can be checked without a
    // wait. The call becomes number 2, after the two of the first load.
    ASSERT_EQ(engine.calls().size(), 3u);
    EXPECT_FALSE(store.data()) << "a new key drops what was shown";
    EXPECT_EQ(engine.arguments(2)["start"], JSONValue("2025-03-08"));
    EXPECT_EQ(engine.arguments(2)["end"], JSONValue("2025-03-14"));
    engine.answer(2, JSONValue(Answers::conversion("123", "live", 7, "2025-03-08")));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 4; }));
    // 1 to 7 March: seven days that end right before the week's start on the 8th.
    EXPECT_EQ(engine.arguments(3)["start"], JSONValue("2025-03-01"));
    EXPECT_EQ(engine.arguments(3)["end"], JSONValue("2025-03-07"));
    // The failure hits the second step, after the week's own answer was accepted. Loading must
    // still end, the error must be kept, and the current figures must survive.
    engine.fail(3, EngineError::tool("Reports are not ready.", std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_TRUE(store.data()) << "a failed previous period leaves the current one";
    EXPECT_FALSE(store.previousData());
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->text, "Reports are not ready.");
    view.render();
    // Without a previous period there is nothing to compare with, so the panel that was visible
    // for the 30 days has to go.
    EXPECT_TRUE(view.observation()->isHidden());
}

// A filtered load is a single call: it ends with its first answer and leaves no previous bounds.
// The second half checks that the filters do not outlive the app they were chosen for.
TEST_F(Conversion, FiltersAndSampleDataAskOnlyOnce)
{
    AppState &app = state(true, ascConnected());
    HeldEngine engine;
    engine.plugInto(app);
    ConversionStore store(app, at(march15()));
    store.start();
    engine.answer(0, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    // Both calls of the unfiltered load are answered first. Otherwise the request for the previous
    // period would still be open, and call 2 could not be read as the filtered one.
    engine.answer(1, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    store.setTerritory("GB");
    ASSERT_EQ(engine.calls().size(), 3u);
    EXPECT_EQ(engine.arguments(2)["territory"], JSONValue("GB"));
    engine.answer(2, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(engine.calls().size(), 3u) << "no previous period with a filter";
    EXPECT_FALSE(store.previousBounds());

    // Another app's territory codes mean nothing: both filters go.
    store.setSource("Web referrer");
    app.setMyApps({SavedApp{123, "App 123", "Dev", std::nullopt, std::nullopt},
                   SavedApp{456, "App 456", "Dev", std::nullopt, std::nullopt}});
    // Selecting the other app is not followed by an immediate check: the store clears the two
    // filters and asks again a little later, so both effects are waited for.
    app.setSelectedAppID(456);
    ASSERT_TRUE(waitUntil([&] { return store.territory().isEmpty() && store.source().isEmpty(); }));
    // The newest call is taken with back() rather than by number, because setting the source may
    // have added a request of its own that this test leaves unanswered.
    ASSERT_TRUE(waitUntil([&] { return engine.calls().back().arguments.at("app_id") == JSONValue("456"); }));
    // A cleared filter is left out of the arguments, not sent as an empty text.
    EXPECT_FALSE(engine.calls().back().arguments.contains("territory"));
}

// Walks the view through its placeholders in order of what is lacking: first the account, then the
// app. Sample data skips both conditions, so it can be asked for while no app is selected.
TEST_F(Conversion, SampleDataNeedsNoAccountAndNoApp)
{
    AppState &app = state(false);
    HeldEngine engine;
    engine.plugInto(app);
    ConversionStore store(app, at(march15()));
    ConversionView view(app, &store);
    store.start();
    EXPECT_TRUE(engine.calls().empty()) << "no account, no sample: nothing is asked";
    EXPECT_EQ(view.placeholder(), ConversionView::Placeholder::Connect);
    shootBoth(view, "conversion-connect", {1000, 600});

    // The account arrives while the store is already running. The view has to move from Connect to
    // SelectApp by itself, as render() is not called in between, and still nothing is asked, since
    // there is no app to ask about.
    app.connections().setProviders(ascConnected());
    ASSERT_TRUE(waitUntil([&] { return view.placeholder() == ConversionView::Placeholder::SelectApp; }));
    EXPECT_TRUE(engine.calls().empty());

    store.toggleSample();
    ASSERT_EQ(engine.calls().size(), 1u);
    // With no app selected the request still needs an app_id, so sample data goes out under "0".
    // The fixture answers with the same id and the mode "sample", and the export name below is
    // built from those two.
    EXPECT_EQ(engine.arguments(0)["app_id"], JSONValue("0"));
    EXPECT_EQ(engine.arguments(0)["sample"], JSONValue(true));
    view.render();
    EXPECT_EQ(view.placeholder(), ConversionView::Placeholder::Loading);
    EXPECT_FALSE(view.sampleNotice()->isHidden());
    shootBoth(view, "conversion-loading", {1000, 600});
    engine.answer(0, JSONValue(Answers::conversion("0", "sample")));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // Loading has ended after one answer, so a second call cannot still be on its way.
    EXPECT_EQ(engine.calls().size(), 1u) << "sample data has no previous period";
    EXPECT_EQ(*store.exportName(), "conversion-sample-0.csv");
    EXPECT_EQ(view.sampleButton()->text(), "Use My Data");
    EXPECT_TRUE(view.syncButton()->isHidden());
}

// Two loads overlap, and the older one answers first. Its answer must neither be shown nor end the
// loading state, which belongs to the newer load.
TEST_F(Conversion, AnOlderAnswerNeverReplacesANewerOne)
{
    AppState &app = state(true, ascConnected());
    HeldEngine engine;
    engine.plugInto(app);
    ConversionStore store(app, at(march15()));
    store.start();
    store.setBy("territory");
    ASSERT_EQ(engine.calls().size(), 2u);
    // The answers differ in their number of groups, 1 for the old request and 4 for the new, so
    // the size checked below tells which of them was accepted.
    engine.answer(0, JSONValue(Answers::conversion("123", "live", 30, "2025-02-13", 1)));
    // Gives the old answer the chance to arrive. Without this the two checks below could pass
    // merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.data()) << "the grouping by source arrived after the grouping by territory was asked";
    EXPECT_TRUE(store.loading()) << "loading is the newer load's";
    engine.answer(1, JSONValue(Answers::conversion("123", "live", 30, "2025-02-13", 4)));
    // Accepting the newer answer sets off its previous period, which is call 2 because the two
    // competing loads already took 0 and 1.
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 3; }));
    EXPECT_EQ(store.data()->groups.size(), 4u);
    engine.answer(2, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
}

// Runs the whole sync for several forms of remaining_instances. The calls are always the same
// five: 0 and 1 load, 2 syncs, 3 and 4 reload. The toast comes from the sync's own answer, while
// the button's state comes from the reloaded one.
TEST_F(Conversion, SyncTellsWhetherMoreInstancesWaitThenReloads)
{
    struct Case {
        const char *name;
        // The value is put in the sync's answer as it stands; a null JSONValue means that the key
        // is left out altogether.
        JSONValue remaining;
        QString toast;
    };
    const QString more = "More report instances are available. Choose Sync More to continue.";
    const QString checked = "Reports checked. Apple may still be preparing recent data.";
    // Numbers and numeric texts both count, and at least one whole instance must remain: 3 and "2"
    // announce more, while 0.5, 0, a missing key and an unreadable text fall back to the neutral
    // toast.
    const std::vector<Case> cases{
        {"three", JSONValue(3), more},
        {"text two", JSONValue("2"), more},
        {"a fraction above zero", JSONValue(0.5), checked},
        {"zero", JSONValue(0), checked},
        {"missing", JSONValue(), checked},
        {"not a number", JSONValue("soon"), checked},
    };
    AppState &app = state(true, ascConnected());
    for (const Case &one : cases) {
        // Each case gets a new engine and store, so call numbers start at zero again. The store is
        // declared after the engine and is therefore destroyed before it.
        HeldEngine engine;
        engine.plugInto(app);
        ConversionStore store(app, at(march15()));
        QStringList toasts;
        QObject::connect(&store, &ConversionStore::notice, [&](const QString &text) { toasts.append(text); });
        store.start();
        engine.answer(0, JSONValue(Answers::conversion()));
        ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
        engine.answer(1, JSONValue(Answers::conversion()));
        ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

        // The returned completion covers the sync and the reload after it. It is done only when
        // call 4, the reload's previous period, has been answered.
        const Completion<> synced = store.sync();
        EXPECT_TRUE(store.syncing());
        ASSERT_EQ(engine.calls().size(), 3u);
        EXPECT_EQ(engine.calls()[2].tool, "sync_conversion_analytics");
        // A sync names the app and the dates of the period shown, but neither the grouping nor the
        // sample flag of a load.
        EXPECT_EQ(engine.arguments(2), JSONValue::object({{"app_id", "123"}, {"start", "2025-02-13"}, {"end", "2025-03-14"}}));
        JSONValue::Object answer;
        if (!one.remaining.isNull())
            answer["remaining_instances"] = one.remaining;
        engine.answer(2, JSONValue(answer));
        ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 4; })) << one.name << ": a reload follows";
        EXPECT_EQ(toasts, QStringList{one.toast}) << one.name;
        EXPECT_TRUE(store.syncing()) << "until the reload ends";
        JSONValue::Object reloaded = Answers::conversion();
        // Two instances remain here whatever the sync itself answered. In the "zero" case the
        // toast therefore says that reports were checked, and yet moreToSync() is true at the end.
        reloaded["last_sync"] = JSONValue::object({{"setup_required", false}, {"remaining_instances", 2},
                                                   {"errors", JSONValue::array({})}});
        engine.answer(3, JSONValue(reloaded));
        ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 5; }));
        engine.answer(4, JSONValue(Answers::conversion()));
        ASSERT_TRUE(waitUntil([&] { return synced.isDone(); }));
        EXPECT_FALSE(store.syncing());
        EXPECT_TRUE(store.moreToSync()) << "the button follows the reloaded answer";
    }
}

// Runs enabling twice on one store. The failed attempt keeps the content, shows no toast and sends
// no reload; the second one succeeds, shows its toast and reloads, which also clears the error of
// the first.
TEST_F(Conversion, AFailedSyncOrEnablingShowsItsErrorAndReloadsNothing)
{
    AppState &app = state(true, ascConnected());
    HeldEngine engine;
    engine.plugInto(app);
    ConversionStore store(app, at(march15()));
    QStringList toasts;
    QObject::connect(&store, &ConversionStore::notice, [&](const QString &text) { toasts.append(text); });
    store.start();
    engine.answer(0, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    engine.answer(1, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    const Completion<> enabled = store.enable();
    ASSERT_EQ(engine.calls().size(), 3u);
    EXPECT_EQ(engine.calls()[2].tool, "enable_conversion_reports");
    // Enabling sends the app and an explicit confirmation, but no dates: it turns reports on for
    // the app and not for a period.
    EXPECT_EQ(engine.arguments(2), JSONValue::object({{"app_id", "123"}, {"confirmed", true}}));
    engine.fail(2, EngineError::tool("An Admin role is needed.", QString("Ask an Admin to connect.")));
    ASSERT_TRUE(waitUntil([&] { return enabled.isDone(); }));
    EXPECT_FALSE(store.syncing());
    ASSERT_TRUE(store.error());
    // The text is searched, not compared whole, because this error also carries a hint. The
    // failure without a hint in the first test is compared exactly.
    EXPECT_TRUE(store.error()->text.contains("An Admin role is needed.")) << store.error()->text.toStdString();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(engine.calls().size(), 3u) << "nothing reloads";
    EXPECT_TRUE(store.data()) << "the content stays";

    const Completion<> again = store.enable();
    ASSERT_EQ(engine.calls().size(), 4u);
    // An empty object is enough for success; the store needs no field from this answer before it
    // shows the toast and reloads.
    engine.answer(3, JSONValue(JSONValue::Object{}));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 5; }));
    EXPECT_EQ(toasts, QStringList{QString::fromUtf8("Report generation is enabled. Apple may take 1\u20132 days to "
                                                    "prepare your first reports; then choose Sync Reports.")});
    EXPECT_FALSE(store.error()) << "a load clears the failure";
    engine.answer(4, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 6; }));
    engine.answer(5, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return again.isDone(); }));
}

// The button is off while a sync runs, but Enter or a second window could still ask again:
// the second ask sends nothing and ends at once.
TEST_F(Conversion, ASecondSyncWhileOneRunsSendsNothing)
{
    AppState &app = state(true, ascConnected());
    HeldEngine engine;
    engine.plugInto(app);
    ConversionStore store(app, at(march15()));
    store.start();
    engine.answer(0, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    engine.answer(1, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    // This sync stays open as call 2 until the failure further down, so the asks in between meet a
    // store that is busy.
    const Completion<> first = store.sync();
    // Both extra asks are made while the loop's list is built, before its body first runs. The
    // count of 3 therefore covers the pair already in the first pass. It also shows that sync()
    // and enable() share one guard.
    for (const Completion<> &again : {store.sync(), store.enable()}) {
        EXPECT_TRUE(again.isDone());
        EXPECT_EQ(engine.calls().size(), 3u);
    }
    // The refused asks end at once but must not clear the running state, which belongs to the
    // first sync.
    EXPECT_TRUE(store.syncing());
    engine.fail(2, EngineError::tool("Apple is unavailable.", QString()));
    ASSERT_TRUE(waitUntil([&] { return first.isDone(); }));
    EXPECT_FALSE(store.syncing());
    ASSERT_TRUE(store.error());
    EXPECT_TRUE(store.error()->text.contains("Apple is unavailable.")) << store.error()->text.toStdString();
}

// Dates move across month, year and leap-day borders, and a text that is no date comes back
// unchanged. A shift counts steps between days, so -29 reaches the first day of a 30-day period:
// 2025-01-01 gives 2024-12-03.
TEST_F(Conversion, ShiftMovesOnlyDates)
{
    struct Case {
        QString date;
        int days;
        QString shifted;
    };
    for (const Case &one : std::vector<Case>{{"2024-03-01", -1, "2024-02-29"},
                                             {"2025-01-01", -29, "2024-12-03"},
                                             {"2024-12-31", 1, "2025-01-01"},
                                             {"soon", -6, "soon"},
                                             {"2024-13-01", -1, "2024-13-01"},
                                             {"", 3, ""}})
        EXPECT_EQ(ConversionStore::shift(one.date, one.days), one.shifted) << one.date.toStdString();
}

// The answer's own texts name the export; whatever they hold, the name stays one plain file.
TEST_F(Conversion, TheExportNameIsMadeSafe)
{
    AppState &app = state(true, ascConnected());
    HeldEngine engine;
    engine.plugInto(app);
    ConversionStore store(app, at(march15()));
    store.start();
    // Both parts of the name, the app id and the mode, carry path separators, dots and a space, so
    // that a name built from either without cleaning would fail the checks.
    engine.answer(0, JSONValue(Answers::conversion("../../etc/x y", "sample/../..")));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    // The name can be read while the previous period is still waiting, since it depends on the
    // current answer alone.
    const QString name = *store.exportName();
    EXPECT_FALSE(name.contains('/')) << name.toStdString();
    EXPECT_FALSE(name.contains(' '));
    EXPECT_FALSE(name.startsWith('.'));
    EXPECT_TRUE(name.endsWith(".csv"));

    ConversionView view(app, &store);
    Exporter::Panels panels;
    QString suggested;
    // Takes the place of the file dialog: it notes the name that would be suggested and returns no
    // path, so nothing is chosen and no window waits for input.
    panels.chooseFile = [&](QWidget *, const QString &name, Exporter::Format) -> std::optional<QString> {
        suggested = name;
        return std::nullopt;
    };
    view.exportCSV(panels);
    EXPECT_EQ(suggested, name);
}

// The signal and the figures it needs, both bounds included.
TEST(ConversionObservation, ShowsOnlyHeldViewsWithFallingDownloads)
{
    // The figures ending in 0 belong to the previous period, the others to the current one. A
    // missing value stands for a total that the answer did not contain.
    struct Case {
        const char *name;
        std::optional<double> views0, views, downloads0, downloads;
        int missingCurrentDays = 0;
        int missingPreviousDays = 0;
        bool shows;
    };
    // The limits are 5% and include the bound. From 1000 views, 950 and 1050 still count as held
    // but 949 and 1051 do not; from 200 downloads, 190 is a sufficient fall and 191, at 4.5%, is
    // not. A previous total of zero allows no percentage, and a missing figure or report day makes
    // the comparison unfit.
    const std::vector<Case> cases{
        {"views +5%, downloads -5%", 1000, 1050, 200, 190, 0, 0, true},
        {"views -5%, downloads -50%", 1000, 950, 200, 100, 0, 0, true},
        {"views +5.1%", 1000, 1051, 200, 190, 0, 0, false},
        {"views -5.1%", 1000, 949, 200, 190, 0, 0, false},
        {"downloads -4.5%", 1000, 1000, 200, 191, 0, 0, false},
        {"downloads rising", 1000, 1000, 200, 260, 0, 0, false},
        {"no previous views", 0, 1000, 200, 100, 0, 0, false},
        {"no previous downloads", 1000, 1000, 0, 0, 0, 0, false},
        {"a current day lacks a report", 1000, 1000, 200, 150, 1, 0, false},
        {"a previous day lacks a report", 1000, 1000, 200, 150, 0, 1, false},
        {"missing current views", 1000, std::nullopt, 200, 150, 0, 0, false},
        {"missing previous downloads", 1000, 1000, std::nullopt, 150, 0, 0, false},
    };
    for (const Case &one : cases) {
        ConversionAnalytics current = ConversionAnalytics::decode(JSONValue(Answers::conversion()));
        // Both periods start from the same complete answer, so a row differs only by its four
        // totals and the days taken off the coverage. One day off leaves 29 of 30 matched.
        ConversionAnalytics previous = current;
        current.totals.productPageViews = one.views;
        current.totals.firstTimeDownloads = one.downloads;
        previous.totals.productPageViews = one.views0;
        previous.totals.firstTimeDownloads = one.downloads0;
        current.coverage.matchedDays -= one.missingCurrentDays;
        previous.coverage.matchedDays -= one.missingPreviousDays;
        EXPECT_EQ(ObservationPanel::shows(current, previous), one.shows) << one.name;
    }
}

// Feeds one content widget a series of answers, normal, partial and empty, so each state is also a
// change from the one before it. The last loop shows two of them again in a full view with its own
// store.
TEST_F(Conversion, ContentStates)
{
    AppState &app = state(true, ascConnected());
    ConversionContent content;

    // Normal: cards, coverage, chart and table.
    JSONValue::Object normal = Answers::conversion();
    // The entry at index 2 is 2025-02-15. It is copied out, loses its page views and is put back
    // together with the array around it, since the edit reaches only the copy.
    JSONValue::Object day = normal["daily"].arrayValue()[2].objectValue();
    day.erase("product_page_views");
    JSONValue::Array daily = normal["daily"].arrayValue();
    daily[2] = JSONValue(day);
    normal["daily"] = JSONValue(daily);
    content.setData(ConversionAnalytics::decode(JSONValue(normal)), "territory");
    EXPECT_EQ(content.card(0)->content().value, "150K");
    EXPECT_EQ(content.card(3)->content().value, "25.0%");
    EXPECT_EQ(content.coverageText()->text(), "30 of 30 days have both reports. Recent days can change.");
    EXPECT_TRUE(content.syncedText()->text().startsWith("Synced ")) << content.syncedText()->text().toStdString();
    // The gap keeps its place on the axis: 30 labels but 29 marks.
    EXPECT_EQ(content.chart()->markCount(), 29) << "the day without page views is a gap";
    EXPECT_EQ(content.chart()->labels().size(), 30);
    EXPECT_EQ(content.chart()->labels()[0], "02-13");
    // Each bar is heard as its whole date (", provisional" for the last two) and its value; the
    // gap has none.
    QAccessibleInterface *bars = QAccessible::queryAccessibleInterface(content.chart());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->role(), QAccessible::Chart);
    ASSERT_EQ(bars->childCount(), 29);
    EXPECT_EQ(bars->child(0)->text(QAccessible::Name), "2025-02-13");
    EXPECT_EQ(bars->child(0)->text(QAccessible::Value), "900");
    EXPECT_EQ(bars->child(2)->text(QAccessible::Name), "2025-02-16") << "the 15th has no bar";
    EXPECT_EQ(bars->child(28)->text(QAccessible::Name), "2025-03-14, provisional");
    EXPECT_EQ(bars->child(28)->text(QAccessible::Value), "1.1K");
    // The last bar is child 28 although its day has index 29 on the axis: children count the bars
    // drawn, not the days.
    EXPECT_EQ(bars->indexOfChild(bars->child(28)), 28);
    content.setChartMetric("ratio");
    // The interface fetched earlier now tells the new metric's values, so a screen reader need not
    // ask for the chart again. For the first day 8.3% matches 75 downloads over 900 page views.
    EXPECT_EQ(bars->child(0)->text(QAccessible::Value), "8.3%");
    content.setChartMetric("downloads");
    EXPECT_EQ(content.chart()->series()[0].values[0], std::optional<double>(60 * 1.25)) << "total, not first-time";
    EXPECT_EQ(bars->child(0)->text(QAccessible::Value), "75");
    EXPECT_EQ(content.breakdownPanel()->titleLabel()->text(), "By territory");
    EXPECT_EQ(content.table()->horizontalHeaderItem(0)->text(), "Territory");
    EXPECT_EQ(content.table()->height(), 140) << "3 groups: 130, raised to 140";
    // The expected heights fit 30 per row plus 40, up to a limit of 360: ten rows give 340, while
    // eleven would need 370 and are cut.
    EXPECT_EQ(ConversionContent::tableHeight(10), 340);
    EXPECT_EQ(ConversionContent::tableHeight(11), 360);

    // Partial: a missing total, unmatched days and reports that failed to import.
    JSONValue::Object partial = Answers::conversion();
    partial["totals"] = JSONValue(Answers::conversionMetrics(std::nullopt, 200));
    partial["coverage"] = JSONValue::object({{"days_with_data", 30}, {"matched_days", 27}, {"requested_days", 30}});
    partial["last_synced_at"] = JSONValue("soon");
    partial["last_sync"] = JSONValue::object({{"setup_required", false}, {"remaining_instances", 1},
                                              {"errors", JSONValue::array({"2025-03-12: engagement report failed.",
                                                                           "2025-03-13: download report missing."})}});
    content.setData(ConversionAnalytics::decode(JSONValue(partial)), "source");
    // A missing total is shown as a dash and not as zero, which would read as a real figure.
    EXPECT_EQ(content.card(1)->content().value, "—");
    EXPECT_EQ(content.coverageText()->text(), "27 of 30 days have both reports. Recent days can change.");
    EXPECT_TRUE(content.syncedText()->isHidden()) << "a sync time that is not a date shows nothing";
    EXPECT_FALSE(content.importNotice()->isHidden());
    EXPECT_EQ(content.importErrors(), (QStringList{"2025-03-12: engagement report failed.",
                                                   "2025-03-13: download report missing."}));
    // A new answer keeps the lines: the first line's label takes the new error, the one past it hides.
    QPointer<QLabel> firstLine;
    for (QLabel *label : content.findChildren<QLabel *>())
        if (label->text() == "2025-03-12: engagement report failed.")
            firstLine = label;
    ASSERT_TRUE(firstLine);
    JSONValue::Object fewer = partial;
    fewer["last_sync"] = JSONValue::object({{"setup_required", false}, {"remaining_instances", 1},
                                            {"errors", JSONValue::array({"2025-03-14: ratings report failed."})}});
    content.setData(ConversionAnalytics::decode(JSONValue(fewer)), "source");
    // Carries out deletions that deleteLater() has only queued. Otherwise a label on its way out
    // would still exist, and the pointer check below would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(content.importErrors(), QStringList{"2025-03-14: ratings report failed."});
    // QPointer turns null when its label is destroyed, so this holds only if the label was kept
    // and given the new text.
    ASSERT_TRUE(firstLine);
    EXPECT_EQ(firstLine->text(), "2025-03-14: ratings report failed.");
    content.setData(ConversionAnalytics::decode(JSONValue(partial)), "source");

    // Empty: no day has data.
    JSONValue::Object empty = Answers::conversion();
    empty["coverage"] = JSONValue::object({{"days_with_data", 0}, {"matched_days", 0}, {"requested_days", 30}});
    // With no data at all, setup_required chooses the advice: enable the reports if it is set, or
    // wait for them if last_sync is missing, as the next answer checks.
    empty["last_sync"] = JSONValue::object({{"setup_required", true}, {"remaining_instances", 0},
                                            {"errors", JSONValue::array({})}});
    content.setData(ConversionAnalytics::decode(JSONValue(empty)), "source");
    ASSERT_TRUE(content.emptyState());
    EXPECT_EQ(content.emptyState()->content().title, "Enable analytics reports");
    // The content widget is never shown here, so isVisible() would be false for the chart in
    // either case. isVisibleTo() asks whether the chart would appear if its parent did.
    EXPECT_FALSE(content.chart()->isVisibleTo(&content)) << "no chart without data";
    empty.erase("last_sync");
    content.setData(ConversionAnalytics::decode(JSONValue(empty)), "source");
    EXPECT_EQ(content.emptyState()->content().title, "No reports for these dates yet");

    // The same states on the screen, light and dark.
    for (const auto &[name, answer] : std::vector<std::pair<QString, JSONValue::Object>>{
             {"conversion-partial", partial}, {"conversion-empty", empty}}) {
        // Each picture needs its own engine, store and view. The same answer serves for both
        // periods, and the empty one no longer has last_sync at this point, so its picture is the
        // one without the advice to enable.
        HeldEngine engine;
        engine.plugInto(app);
        ConversionStore store(app, at(march15()));
        ConversionView view(app, &store);
        store.start();
        engine.answer(0, JSONValue(answer));
        ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
        engine.answer(1, JSONValue(answer));
        ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
        view.render();
        shootBoth(view, name);
    }
}

} // namespace
} // namespace Orvane::Testing

namespace Orvane::Testing {
namespace {

// The click must open a confirmation instead of sending the request. The load's two calls are
// finished first, so an unchanged count of 2 after Cancel shows that nothing went out.
TEST_F(Conversion, EnablingAsksFirstAndNamesTheApp)
{
    AppState &app = state(true, ascConnected());
    HeldEngine engine;
    engine.plugInto(app);
    ConversionStore store(app, at(march15()));
    ConversionView view(app, &store);
    store.start();
    engine.answer(0, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    engine.answer(1, JSONValue(Answers::conversion()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    view.render();
    ASSERT_FALSE(view.enableButton()->isHidden());

    view.enableButton()->click();
    // click() returns while the confirmation is still open, which is what lets the test read its
    // texts and press Cancel.
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.confirmation()->windowTitle(), "Enable analytics reports?");
    EXPECT_TRUE(view.confirmation()->findChildren<QLabel *>().last()->text().startsWith(
        "Enable ongoing analytics for App 123. An Admin account connection is required"));
    // The button is found by its object name, so a renamed "cancel" gives a null pointer here and
    // not a failed check.
    view.confirmation()->findChild<HButton *>("cancel")->click();
    EXPECT_EQ(engine.calls().size(), 2u) << "Cancel sends nothing";
    // The text handed in takes the place of the app's name in the same sentence. Forty characters
    // reach just past the end of that sentence.
    EXPECT_EQ(ConversionView::confirmationMessage("this app").left(40), "Enable ongoing analytics for this app. A");
}

} // namespace
} // namespace Orvane::Testing
