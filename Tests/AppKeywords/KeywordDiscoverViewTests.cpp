// The Discover tab rendered offscreen: its empty state, the first analysis (placeholders, then
// the panels), a re-analysis under the progress bar, failures as toasts, related searches that
// analyse and track, the comparison panel and the ranking rows' double-click. The engine runs
// with the recorded store answers where it can give the case, a stand-in elsewhere; every state
// is kept as a PNG under shots/.
#include "Keywords/Discover/BulkComparisonModel.h"
#include "Keywords/Discover/BulkComparisonPanel.h"
#include "Keywords/Discover/CompetitorKeywordDiscoverySheet.h"
#include "Keywords/Discover/KeywordDiscoverView.h"
#include "Keywords/Discover/KeywordSummaryView.h"
#include "Keywords/Discover/RankingAppsView.h"
#include "Keywords/Discover/SuggestionsPanel.h"
#include "Keywords/Discover/TrackedToggle.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/HField.h"
#include "Kit/LoadFailed.h"
#include "Kit/MetricCard.h"
#include "Kit/Panel.h"
#include "Kit/ThemedLabel.h"
#include "ResearchFixture.h"
#include "Support/CountingFiles.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <thread>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace std::chrono_literals;

namespace {

// The name the success toast gives for the app a keyword is tracked for, compared word for word in
// the tracking test.
const QString ownName = QStringLiteral("App 100000001");

// Delivers what is posted now: the coalesced change signals and the renders after them.
void flush()
{
    // Delivering one posted event can post another, such as a change signal that asks for a
    // render, so one pass is not enough. processEvents also handles sockets and timers, so an
    // engine answer can arrive in here; use renderPending() where that must not happen.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The coalesced change signals and the renders after them, without reading the engine's pipe,
// so an answer cannot overtake what the screen shows while a call is in flight.
void renderPending()
{
    // sendPostedEvents handles only what is already queued in the program and never polls a pipe
    // or a timer. The rounds let a render that was posted by a change signal run too.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
}

// Builds the answer to get_keyword_suggestions: {"habit app"} becomes {"suggestions": [{"keyword":
// "habit app"}]}. An empty list still gives the "suggestions" key, with an empty array.
JSONValue suggestionsOf(const QStringList &keywords)
{
    JSONValue::Array entries;
    for (const QString &keyword : keywords)
        entries.push_back(JSONValue::object({{"keyword", keyword}}));
    return JSONValue::object({{"suggestions", JSONValue(std::move(entries))}});
}

class ResearchScreen : public ResearchTest {
protected:
    KeywordDiscoverView &makeView(AppState *state = nullptr)
    {
        // With no state given the view gets the fixture's app(), so an app must have been made
        // before. The lambda only counts requests to show the tracking tab, and a second
        // makeView() would destroy the first view.
        m_view = std::make_unique<KeywordDiscoverView>(
            state ? *state : app(), [this] { ++trackingShown; }, toasts, clock);
        m_view->resize(1200, 800);
        m_view->show();
        flush();
        return *m_view;
    }

    // A stand-in engine: an analysis with two ranking apps, the given related searches, a watch
    // list the tracking calls change, and a comparison of whatever it is sent.
    AppState &makeWorld(QStringList related)
    {
        // The related searches are copied in and stay fixed for the test, while failAnalysis and
        // watched are reached through this and can change between calls.
        return makeStandInApp([this, related](const QString &tool,
                                              const JSONValue::Object &arguments) {
            if (tool == "analyze_keyword") {
                // The text thrown here is what the failure test expects to find as the source of
                // the toast.
                if (failAnalysis)
                    throw EngineError::tool("The store is busy.");
                // The score of 64 becomes the value of the first tile. The second app has no
                // app_id on purpose, so that the double-click test has a row that cannot be
                // opened.
                return JSONValue::object(
                    {{"keyword", arguments.at("keyword")},
                     {"difficulty_estimate", JSONValue::object({{"score", 64}, {"label", "hard"}})},
                     {"apps", JSONValue::array(
                                  {JSONValue::object({{"position", 1},
                                                      {"name", "Streaks"},
                                                      {"app_id", 963034692},
                                                      {"rating", 4.8}}),
                                   JSONValue::object({{"position", 2}, {"name", "No id"}})})}});
            }
            if (tool == "get_keyword_suggestions")
                return suggestionsOf(related);
            // The answer is built from watched each time, so a keyword added or removed by the
            // calls below shows up the next time the list is read.
            if (tool == "watch_list") {
                JSONValue::Array keywords;
                for (const QString &keyword : watched)
                    keywords.push_back(JSONValue::object(
                        {{"keyword", keyword}, {"app_id", ownApp}, {"country", "US"}}));
                return JSONValue::object({{"keywords", JSONValue(std::move(keywords))}});
            }
            // The tracking branches change watched and then fall through to the empty object at
            // the end; their effect is seen through watch_list, not through their own answer.
            if (tool == "watch_add")
                watched.append(arguments.at("keyword").stringOr(""));
            // Keywords tracked with their rank checked now are added by the check.
            if (tool == "track_keyword" && arguments.count("watch"))
                for (const JSONValue &keyword : arguments.at("keywords").arrayValue())
                    watched.append(keyword.stringOr(""));
            // The comparison is case-sensitive, so the keyword has to come back in the spelling it
            // was added with, "Habit App" and not "habit app".
            if (tool == "watch_remove")
                watched.removeAll(arguments.at("keyword").stringOr(""));
            // One row comes back for each keyword sent, so the number of rows in the comparison
            // tells how many keywords the screen asked for.
            if (tool == "analyze_keywords_bulk") {
                JSONValue::Array rows;
                for (const JSONValue &keyword : arguments.at("keywords").arrayValue())
                    rows.push_back(JSONValue::object(
                        {{"keyword", keyword}, {"difficulty", 30}, {"opportunity_heuristic", 70}}));
                return JSONValue::object({{"keywords", JSONValue(std::move(rows))}});
            }
            // A tool not handled above answers with an empty object rather than an error, which is
            // how discovery ends with no competitors.
            return JSONValue(JSONValue::Object{});
        });
    }

    // Types the query and presses Return.
    void analyze(KeywordDiscoverView &view, const QString &query)
    {
        // setText replaces the whole text without key events; the Return after it is what starts
        // the analysis. After the flush the call is under way, but the store can still be loading,
        // so callers wait for that to end.
        view.field()->lineEdit()->setText(query);
        QTest::keyClick(view.field()->lineEdit(), Qt::Key_Return);
        flush();
    }

    // The tiles' values in the order the summary holds its cards; the difficulty comes first.
    QStringList tileValues(const KeywordDiscoverView &view) const
    {
        QStringList values;
        for (const MetricCard *card : view.summary()->cards())
            values.append(card->content().value);
        return values;
    }

    // The view was built on the fixture's app, toasts and clock, so it has to go before the base
    // class takes those down. Left to the destructor, it would outlive TearDown.
    void TearDown() override
    {
        m_view.reset();
        ResearchTest::TearDown();
    }

    // How often the view asked for the tracking tab, through the callback given to it in
    // makeView().
    int trackingShown = 0;
    // Read at each analyze_keyword call: set it before an analysis to make that one fail, and
    // clear it before a retry to let it through.
    bool failAnalysis = false;
    QStringList watched;

private:
    std::unique_ptr<KeywordDiscoverView> m_view;
};

TEST_F(ResearchScreen, FromTheEmptyStateThroughAFirstAnalysisToARenewedOne)
{
    makeEngineApp();
    KeywordDiscoverView &view = makeView();
    renderToPNG(view, "research-empty");
    EXPECT_EQ(view.shows(), KeywordDiscoverView::Shows::Empty);
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), "Research a keyword");
    EXPECT_FALSE(view.analyzeButton()->isEnabled()) << "nothing typed";
    // Spaces alone count as no query: the button stays off, and Return, which does not go through
    // the button, must not start anything either.
    view.field()->lineEdit()->setText("   ");
    flush();
    EXPECT_FALSE(view.analyzeButton()->isEnabled()) << "only spaces";
    QTest::keyClick(view.field()->lineEdit(), Qt::Key_Return);
    flush();
    EXPECT_FALSE(view.store().loading());

    // The first analysis: placeholders under the progress bar until the answer comes.
    view.field()->lineEdit()->setText("  Fitness Tracker ");
    QTest::keyClick(view.field()->lineEdit(), Qt::Key_Return);
    // flush() could already read the answer here and skip the placeholders. renderPending() shows
    // the screen as it is while the call is in flight.
    renderPending();
    // The store keeps the query just as it was typed, with its spaces and capitals.
    EXPECT_EQ(view.store().query(), "  Fitness Tracker ");
    ASSERT_TRUE(view.store().loading());
    EXPECT_EQ(view.shows(), KeywordDiscoverView::Shows::FirstAnalysis);
    EXPECT_TRUE(view.skeleton()->isVisible());
    EXPECT_TRUE(view.progress()->isVisible());
    EXPECT_FALSE(view.field()->isEnabled());
    EXPECT_FALSE(view.analyzeButton()->isEnabled());
    EXPECT_TRUE(view.analyzeButton()->showsLoading());
    renderToPNG(view, "research-first-analysis");

    // Only the answer is awaited here, not the end of loading: the test clock has not moved, so
    // the store still counts as busy after the analysis has arrived.
    ASSERT_TRUE(waitUntil([&] { return view.store().analysis().has_value(); }));
    flush();
    // The answer is in, but the half second is not over: the bar stays over the panels.
    EXPECT_EQ(view.shows(), KeywordDiscoverView::Shows::Analysis);
    EXPECT_TRUE(view.progress()->isVisible());
    // Loading ends only once the answer is in and minimumBusy has passed on the test clock, so
    // without this step the next wait would run out.
    clock->advance(KeywordDiscoverStore::minimumBusy);
    ASSERT_TRUE(waitUntil([&] { return !view.store().loading(); }));
    flush();
    EXPECT_FALSE(view.progress()->isVisible());
    EXPECT_TRUE(view.field()->isEnabled());
    EXPECT_FALSE(view.comparisonPanel()->isVisible());
    // The expected values come from the stored analysis through the summary's own content(), so
    // the test does not depend on the recorded figures. The check for a dash below keeps it from
    // passing on an analysis without a difficulty.
    QStringList recorded;
    for (const KeywordSummaryView::Tile &tile :
         KeywordSummaryView::content(*view.store().analysis()))
        recorded.append(tile.value);
    EXPECT_EQ(tileValues(view), recorded);
    EXPECT_NE(recorded.front(), "\u2014") << "the recorded analysis has a difficulty";
    // Kept for the second analysis, which must still show the same number of rows while it runs.
    const int apps = int(view.rankingApps()->shownRows().size());
    EXPECT_GT(apps, 0);
    EXPECT_LE(apps, RankingAppsView::rowLimit);
    EXPECT_EQ(view.rankingApps()->rowWidgets().size(), apps);
    EXPECT_EQ(view.suggestions()->suggestionButtons().size(), 4);
    EXPECT_EQ(view.suggestions()->suggestionButtons().front()->text(), "fitness tracker app");
    renderToPNG(view, "research-analysis", QSize(1200, 1100));

    // Analysing again keeps the panels under the bar until the new answer replaces them.
    QTest::mouseClick(view.analyzeButton(), Qt::LeftButton);
    flush();
    ASSERT_TRUE(view.store().loading());
    EXPECT_EQ(view.shows(), KeywordDiscoverView::Shows::Analysis);
    EXPECT_TRUE(view.progress()->isVisible());
    EXPECT_FALSE(view.skeleton()->isVisible());
    EXPECT_EQ(view.rankingApps()->shownRows().size(), apps);
    renderToPNG(view, "research-reanalysis");
    // Nothing advances the clock by hand here; runUntil has to get past the minimum busy time
    // itself, unlike the waitUntil calls above.
    ASSERT_TRUE(runUntil([&] { return !view.store().loading(); }));
    EXPECT_EQ(view.store().error(), std::nullopt);
}

TEST_F(ResearchScreen, AFailedAnalysisIsAToastWhoseRetryAnalysesAgain)
{
    makeWorld({"habit app"});
    // Set before the view exists, so the first analysis already fails.
    failAnalysis = true;
    KeywordDiscoverView &view = makeView();
    analyze(view, "habit tracker");
    ASSERT_TRUE(runUntil([&] { return !view.store().loading(); }));
    flush();
    EXPECT_EQ(toastKind(), ToastKind::Error);
    EXPECT_EQ(toastSource(), "The store is busy.");
    // The failure stays on the page after the toast, with its retry.
    EXPECT_EQ(view.shows(), KeywordDiscoverView::Shows::Failed);
    ASSERT_TRUE(view.failure()->isVisible());
    EXPECT_NE(view.failure()->retryButton(), nullptr);
    renderToPNG(view, "research-failed", QSize(1200, 900));
    // One call so far: a failure is not repeated without the user asking for it.
    EXPECT_EQ(callsOf("analyze_keyword").size(), 1u);

    // Rendering again does not post it again; the toast's retry runs the analysis.
    const std::function<void()> retry = toasts.toast()->retry;
    ASSERT_TRUE(retry);
    toasts.dismiss();
    // The added space changes the query and so makes the view render again while the store still
    // holds the same error. No second toast may come from that.
    view.store().setQuery("habit tracker ");
    flush();
    EXPECT_FALSE(toasts.toast()) << "the same error is posted once";
    failAnalysis = false;
    retry();
    flush();
    ASSERT_TRUE(
        runUntil([&] { return view.store().analysis().has_value() && !view.store().loading(); }));
    flush();
    // The failed call and the one made by the retry; the changed query above sent nothing.
    EXPECT_EQ(callsOf("analyze_keyword").size(), 2u);
    EXPECT_EQ(view.shows(), KeywordDiscoverView::Shows::Analysis);
    EXPECT_EQ(tileValues(view).front(), "64");
}

TEST_F(ResearchScreen, ARelatedSearchAnalysesItAndItsRowTracksAndUntracks)
{
    makeWorld({"Habit App", "habit planner"});
    KeywordDiscoverView &view = makeView();
    analyze(view, "habit tracker");
    ASSERT_TRUE(runUntil([&] { return view.store().analysis() && !view.store().loading(); }));
    flush();
    // The panel stays the same through the test, but the control in a row is replaced: an
    // AsyncButton while the keyword is untracked, a TrackedToggle once it is tracked. That is why
    // rowControl(0) is asked for again after each step instead of being kept.
    SuggestionsPanel &panel = *view.suggestions();
    ASSERT_EQ(panel.suggestionButtons().size(), 2);
    ASSERT_TRUE(qobject_cast<AsyncButton *>(panel.rowControl(0)));
    EXPECT_EQ(qobject_cast<AsyncButton *>(panel.rowControl(0))->text(), "Track");

    // Track: the stand-in answers at once, so the row is the toggle while the screen stays busy
    // for the rest of the half second.
    QTest::mouseClick(panel.rowControl(0), Qt::LeftButton);
    flush();
    EXPECT_EQ(view.store().trackingKeywords(), QStringList{"Habit App"});
    ASSERT_TRUE(qobject_cast<TrackedToggle *>(panel.rowControl(0)));
    EXPECT_EQ(qobject_cast<TrackedToggle *>(panel.rowControl(0))->text(), "Tracked")
        << "it is not being removed";
    EXPECT_FALSE(panel.rowControl(0)->isEnabled());
    // Tracking one keyword locks more than its own row: the other related search, the Analyze
    // button and the field are all off until it ends.
    EXPECT_FALSE(panel.suggestionButtons()[1]->isEnabled());
    EXPECT_FALSE(view.analyzeButton()->isEnabled());
    EXPECT_FALSE(view.field()->isEnabled());
    EXPECT_TRUE(panel.progressBlock()->isVisible());
    renderToPNG(view, "research-tracking", QSize(1200, 900));
    ASSERT_TRUE(runUntil([&] { return view.store().trackingKeywords().isEmpty(); }));
    flush();
    EXPECT_EQ(toastKind(), ToastKind::Success);
    EXPECT_EQ(toastText(), "Tracking \u201CHabit App\u201D for " + ownName +
                               ". View its position and history in Tracking.");
    // The keyword reached the engine with its capitals, as the related search spelled it.
    EXPECT_EQ(watched, QStringList{"Habit App"});
    auto *toggle = qobject_cast<TrackedToggle *>(panel.rowControl(0));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), "Tracked");
    EXPECT_EQ(panel.trackAllButton()->text(), "Track all");
    renderToPNG(view, "research-tracked", QSize(1200, 900));

    // Untrack from the toggle: back to "Track", no notice.
    toasts.dismiss();
    toggle->click();
    // The condition flushes on each try because the row gets its new control only when the panel
    // renders, some time after the engine has answered.
    ASSERT_TRUE(waitUntil([&] {
        flush();
        return qobject_cast<AsyncButton *>(panel.rowControl(0)) != nullptr;
    }));
    EXPECT_TRUE(watched.isEmpty());
    EXPECT_FALSE(toasts.toast());

    // "View tracked keywords" goes to the tracking tab.
    panel.viewTrackedButton()->click();
    EXPECT_EQ(trackingShown, 1);

    // A related search analyses itself as the new query.
    QTest::mouseClick(panel.suggestionButtons()[1], Qt::LeftButton);
    flush();
    EXPECT_EQ(view.field()->text(), "habit planner");
    ASSERT_TRUE(runUntil([&] { return !view.store().loading(); }));
    const std::vector<Call> analysed = callsOf("analyze_keyword");
    ASSERT_EQ(analysed.size(), 2u);
    EXPECT_EQ(analysed.back().arguments.at("keyword").stringOr(""), "habit planner");
}

TEST_F(ResearchScreen, AKeywordTooLongToSearchSaysTheLimitWhereTheResultsWereWithoutRetry)
{
    // A good analysis comes first, so that there are results on the page for the refused keyword
    // to replace.
    makeWorld({"habit planner"});
    KeywordDiscoverView &view = makeView();
    analyze(view, "habit tracker");
    ASSERT_TRUE(runUntil([&] { return view.store().analysis() && !view.store().loading(); }));
    flush();
    view.resize(1200, 900);
    renderToPNG(view, "research-long-keyword-before", QSize(1200, 900));

    // 500 characters against a limit of 100. The keyword is refused before the engine is called,
    // so the count of calls stays at the one for "habit tracker".
    analyze(view, QString(500, u'a'));
    ASSERT_TRUE(runUntil([&] { return !view.store().loading(); }));
    flush();
    EXPECT_EQ(callsOf("analyze_keyword").size(), 1u) << "nothing sent";
    EXPECT_EQ(view.shows(), KeywordDiscoverView::Shows::Failed) << "the old results are gone";
    ASSERT_TRUE(view.failure()->isVisible());
    // Neither the page nor the toast offers a retry, since the same text would only be refused
    // again.
    EXPECT_EQ(view.failure()->retryButton(), nullptr);
    ASSERT_TRUE(toasts.toast());
    EXPECT_FALSE(toasts.toast()->retry);
    EXPECT_TRUE(toasts.toast()->message.contains("at most 100 characters")) << toasts.toast()->message.toStdString();
    renderToPNG(view, "research-long-keyword", QSize(1200, 900));
}

TEST_F(ResearchScreen, TheAnalysedKeywordItselfHasATrackButton)
{
    makeWorld({"habit planner"});
    KeywordDiscoverView &view = makeView();
    renderToPNG(view, "research-keyword-track-before", QSize(1200, 900));
    analyze(view, "habit tracker");
    ASSERT_TRUE(runUntil([&] { return view.store().analysis() && !view.store().loading(); }));
    flush();
    // Unlike the rows of related searches, where the control is replaced, the button and the
    // toggle both exist here all the time and take turns being visible.
    ASSERT_TRUE(view.trackKeywordButton()->isVisible());
    EXPECT_FALSE(view.trackedKeywordToggle()->isVisible());
    EXPECT_EQ(view.trackKeywordButton()->text(), "Track");
    renderToPNG(view, "research-keyword-track", QSize(1200, 900));

    QTest::mouseClick(view.trackKeywordButton(), Qt::LeftButton);
    flush();
    EXPECT_EQ(view.store().trackingKeywords(), QStringList{"habit tracker"});
    ASSERT_TRUE(runUntil([&] { return view.store().trackingKeywords().isEmpty(); }));
    flush();
    // Only the analysed keyword is tracked; the related "habit planner" is left alone.
    EXPECT_EQ(watched, QStringList{"habit tracker"});
    EXPECT_FALSE(view.trackKeywordButton()->isVisible());
    ASSERT_TRUE(view.trackedKeywordToggle()->isVisible());
    EXPECT_EQ(view.trackedKeywordToggle()->text(), "Tracked");
    renderToPNG(view, "research-keyword-tracked", QSize(1200, 900));

    toasts.dismiss();
    view.trackedKeywordToggle()->click();
    // The flush inside the condition lets the view render, which is what brings the button back
    // once the keyword has left the watch list.
    ASSERT_TRUE(waitUntil([&] {
        flush();
        return view.trackKeywordButton()->isVisible();
    }));
    EXPECT_TRUE(watched.isEmpty());
}

TEST_F(ResearchScreen, CompareAllShowsTheComparisonPanelUntilTheNextAnalysis)
{
    makeWorld({"habit app", "habit planner"});
    KeywordDiscoverView &view = makeView();
    analyze(view, "habit tracker");
    ASSERT_TRUE(runUntil([&] { return view.store().analysis() && !view.store().loading(); }));
    flush();
    EXPECT_FALSE(view.comparisonPanel()->isVisible());

    QTest::mouseClick(view.suggestions()->compareButton(), Qt::LeftButton);
    flush();
    EXPECT_TRUE(view.store().bulkLoading());
    EXPECT_EQ(view.suggestions()->compareButton()->text(), "Comparing\u2026");
    EXPECT_TRUE(view.comparisonPanel()->isVisible());
    renderToPNG(view, "research-comparing", QSize(1200, 1000));
    ASSERT_TRUE(runUntil([&] { return !view.store().bulkLoading(); }));
    flush();
    // The analysed "habit tracker" is compared along with its two related searches, which makes
    // three rows.
    EXPECT_EQ(view.store().bulk().size(), 3);
    EXPECT_TRUE(view.comparisonPanel()->isVisible());
    EXPECT_EQ(view.comparisonPanel()->titleLabel()->text(), "Keyword comparison");
    auto *table = qobject_cast<BulkComparisonPanel *>(view.comparisonPanel()->content());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->showing(), BulkComparisonPanel::Shows::Table);
    EXPECT_EQ(table->model()->rowCount(), 3);
    renderToPNG(view, "research-compared", QSize(1200, 1100));

    // Checked before the wait below: the comparison has to go when the new analysis starts, not
    // when it ends.
    analyze(view, "habit app");
    EXPECT_FALSE(view.comparisonPanel()->isVisible()) << "a new analysis empties the comparison";
    ASSERT_TRUE(runUntil([&] { return !view.store().loading(); }));
}

TEST_F(ResearchScreen, TheIdeasSheetIsOpenWhileTheStoreSaysSoAndClosingItClearsTheFlag)
{
    makeWorld({});
    KeywordDiscoverView &view = makeView();
    ASSERT_TRUE(view.discoverButton()->isEnabled());
    QTest::mouseClick(view.discoverButton(), Qt::LeftButton);
    flush();
    EXPECT_TRUE(view.store().discoveryPresented());
    // A QPointer turns null by itself when the sheet is deleted, so the test can watch the sheet
    // go without touching a dead object.
    QPointer<CompetitorKeywordDiscoverySheet> sheet = view.discoverySheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(runUntil([&] { return !view.store().discovering(); }));
    flush();
    EXPECT_EQ(view.discoverySheet(), sheet) << "the open sheet is updated, not replaced";
    EXPECT_EQ(sheet->content(), CompetitorKeywordDiscoverySheet::Content::of(view.store()));
    EXPECT_TRUE(sheet->content().emptyMessage) << "the stand-in knows no competitors";
    EXPECT_FALSE(view.discoverButton()->showsLoading());
    renderToPNG(*sheet, "research-ideas-sheet", QSize(1000, 650));

    // Closing clears the store's flag at once, but the sheet is deleted a little later, so its end
    // is waited for.
    sheet->reject();
    EXPECT_FALSE(view.store().discoveryPresented());
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(view.discoverySheet(), nullptr);

    // The store opening it again brings a new sheet; the store closing it takes it away.
    view.store().setDiscoveryPresented(true);
    flush();
    ASSERT_TRUE(view.discoverySheet());
    view.store().setDiscoveryPresented(false);
    flush();
    EXPECT_EQ(view.discoverySheet(), nullptr);
}

TEST_F(ResearchScreen, AHandedOverKeywordFillsTheFieldAndIsAnalysedOnce)
{
    makeWorld({"habit app"});
    // The request is made before the view exists, so the view has to pick it up while it is being
    // built. Taking it also clears it, which keeps it from being analysed a second time.
    app().navigation().setKeywordRequest(QStringLiteral("Sleep Sounds"));
    KeywordDiscoverView &view = makeView();
    EXPECT_EQ(view.field()->text(), "Sleep Sounds");
    EXPECT_EQ(app().navigation().keywordRequest(), std::nullopt);
    ASSERT_TRUE(runUntil([&] { return view.store().analysis() && !view.store().loading(); }));
    ASSERT_EQ(callsOf("analyze_keyword").size(), 1u);
    // The field keeps "Sleep Sounds" as it was handed over, while the engine is sent the keyword
    // in lower case.
    EXPECT_EQ(callsOf("analyze_keyword").front().arguments.at("keyword").stringOr(""),
              "sleep sounds");

    // A request arriving while the screen is shown is taken at once.
    app().navigation().setKeywordRequest(QStringLiteral("white noise"));
    flush();
    EXPECT_EQ(view.field()->text(), "white noise");
    ASSERT_TRUE(runUntil([&] { return !view.store().loading(); }));
    EXPECT_EQ(callsOf("analyze_keyword").size(), 2u);
}

// Typing in the field keeps each keystroke's query in the app's settings at once, while the
// file is written on the settings' own thread: its lock is held back meanwhile, and the screen
// keeps taking keys.
TEST_F(ResearchScreen, TypingAQueryWritesNoFileOnTheScreensThread)
{
    makeWorld({});
    KeywordDiscoverView &view = makeView();
    // Writes still waiting from the set-up are finished first, before the counting starts and the
    // lock is held back, so that the counts below cover the typing alone.
    UserDefaults::flushAll();
    CountingFiles files;
    files.close();

    // Twelve separate key presses, so the query changes twelve times, not once as it would with
    // setText.
    QTest::keyClicks(view.field()->lineEdit(), QStringLiteral("sleep sounds"));
    flush();
    EXPECT_EQ(view.store().query(), "sleep sounds");
    // This reads the value the settings hold in memory; the file cannot have it yet, as the lock
    // is still held back.
    EXPECT_EQ(app().defaults()->value("lastKeywordQuery"), JSONValue("sleep sounds"));
    const auto screen = std::this_thread::get_id();
    EXPECT_EQ(files.writesOn(screen), 0);
    EXPECT_EQ(files.locksOn(screen), 0);
    // No thread at all has written so far, which shows that the screen took the keys without
    // waiting for the file.
    EXPECT_EQ(files.writes(), 0);

    files.open();
    // Reads the file itself, because the settings object would give the value from memory. A file
    // that cannot be opened gives a null value, so the wait simply tries again.
    const auto onDisk = [&] {
        QFile stored(app().defaults()->filePath());
        if (!stored.open(QIODevice::ReadOnly))
            return JSONValue();
        return JSONValue::parse(stored.readAll())["lastKeywordQuery"];
    };
    ASSERT_TRUE(waitUntil([&] { return onDisk() == JSONValue("sleep sounds"); }));
    // Counted again now that the file has been written: the write must have happened on another
    // thread than this one.
    EXPECT_EQ(files.writesOn(screen), 0);
    EXPECT_EQ(files.locksOn(screen), 0);
}

TEST_F(ResearchScreen, ADoubleClickOpensOnlyARowWithAnAppID)
{
    makeWorld({});
    KeywordDiscoverView &view = makeView();
    analyze(view, "habit tracker");
    ASSERT_TRUE(runUntil([&] { return view.store().analysis() && !view.store().loading(); }));
    flush();
    const QList<QWidget *> rows = view.rankingApps()->rowWidgets();
    ASSERT_EQ(rows.size(), 2);
    // With no related searches the panel shows its empty state, while the ranking rows are there
    // all the same.
    EXPECT_EQ(view.suggestions()->shown().none, true);

    // The two clicks that must open nothing come first, while detailAppID is still unset; after
    // the last double-click it would hold an id, and these checks would mean nothing.
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(app().navigation().detailAppID(), std::nullopt) << "a single click does nothing";
    QTest::mouseDClick(rows[1], Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(app().navigation().detailAppID(), std::nullopt) << "no app id";
    QTest::mouseDClick(rows[0], Qt::LeftButton, {}, QPoint(rows[0]->width() / 2, 4));
    EXPECT_EQ(app().navigation().detailAppID(), 963034692);
}

TEST_F(ResearchScreen, WithoutASelectedAppDiscoveryIsOffAndAnalysisStillWorks)
{
    // The list of own apps is emptied before makeWorld() builds the state, so that it starts with
    // no app to select.
    standard()->set("myApps", JSONValue(JSONValue::Array{}));
    makeWorld({"habit app"});
    AppState &root = *m_root;
    ASSERT_EQ(root.selectedAppID(), std::nullopt);
    // The state is handed over directly here, so makeView() does not call app().
    KeywordDiscoverView &view = makeView(&root);
    EXPECT_FALSE(view.discoverButton()->isEnabled());
    analyze(view, "habit tracker");
    ASSERT_TRUE(runUntil([&] { return view.store().analysis() && !view.store().loading(); }));
    flush();
    // Checked again after the analysis, since having results must not turn discovery on without an
    // app.
    EXPECT_FALSE(view.discoverButton()->isEnabled());
    // A keyword is tracked for an app, so with none selected the row has no control at all, not a
    // disabled one.
    EXPECT_EQ(view.suggestions()->rowControl(0), nullptr);
    // isHidden() asks whether the button itself was hidden. !isVisible() would also hold if only a
    // parent were hidden, and so would prove less.
    EXPECT_TRUE(view.suggestions()->trackAllButton()->isHidden());
    EXPECT_TRUE(view.suggestions()->viewTrackedButton()->isHidden());
    renderToPNG(view, "research-no-app");
}

} // namespace
