// The Keywords page offscreen: the stored tab and what each tab shows, the optimisation sheet,
// the repair of stored values, keyword hand-overs, the per-app setting across a restart, and
// the Tracking tab end to end against the project's engine with the recorded store answers.
// Each tab is kept as a PNG under shots/.
#include "AppTracking/TrackingEngineFixture.h"
#include "AppWidgets/SectionPage.h"
#include "Keywords/Discover/CompetitorKeywordDiscoverySheet.h"
#include "Keywords/Discover/KeywordDiscoverView.h"
#include "Keywords/Discover/SuggestionsPanel.h"
#include "Keywords/KeywordsPage.h"
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Listing/ListingEditorView.h"
#include "Localize/LocalizeView.h"
#include "Support/Gui/FocusMarks.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Tracking/TrackKeywordsSheet.h"
#include "Tracking/TrackedKeywordsView.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingChipView.h"
#include "Tracking/TrackingHeaderActions.h"
#include "Tracking/TrackingStatCardView.h"
#include "Tracking/TrackingTableSection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Delivers what is posted now: the coalesced change signals and the renders after them.
void flush()
{
    // Handling one event can post the next, such as a render after a change signal, so a single
    // pass may stop halfway. The fixed number of rounds ends even if something keeps posting.
    // Nothing here waits for time to pass; answers from the engine need waitUntil.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Pages are built inside the tests over the state in m_app or m_root, and the helpers here act on
// the stored tab value or read what a page displays.
class KeywordsPageTest : public TrackingEngineTest {
protected:
    static constexpr std::int64_t otherApp = 100000002;

    // The difficulty cache is reached through a static call and outlives a single fixture, so it
    // is emptied on both sides of a test: no scores come in from an earlier one and none leak into
    // the next.
    KeywordsPageTest() { TrackingCache::difficulty().clear(); }
    ~KeywordsPageTest() override { TrackingCache::difficulty().clear(); }

    // States without an engine: the tabs' own loads fail quietly into toasts of m_toasts.
    void makeOffline()
    {
        // The context comes from the root, so m_app has to be fetched again whenever the root is
        // replaced.
        m_root = makeRoot(false);
        m_app = m_root->appContext();
    }

    // Writes the raw setting as another screen would, past the page's own handlers. An open page
    // hears of it through a change signal, so tests call flush() before looking.
    static void store(AppState &state, const QString &raw)
    {
        state.defaults()->set("keywordsTab", JSONValue(raw));
    }
    static QString stored(AppState &state)
    {
        // No value and a value that is not text give different markers, so a failed comparison
        // tells which of the two was found.
        const std::optional<JSONValue> value = state.defaults()->value("keywordsTab");
        return value ? value->string().value_or("(not text)") : QString("(none)");
    }

    // What the content area holds: "research", "dashboard", the editor's or the localisation
    // screen's name, or else the title it shows.
    static QString shows(const KeywordsPage &page)
    {
        // The hosted views are recognised by type first; the title label is a fallback for any
        // other content, and the class name comes last so that a failure still names something.
        QWidget *content = page.tabContent();
        if (!content)
            return "(nothing)";
        if (qobject_cast<KeywordDiscoverView *>(content))
            return "research";
        if (qobject_cast<TrackedKeywordsView *>(content))
            return "dashboard";
        if (qobject_cast<ListingEditorView *>(content))
            return "Listing editor";
        if (qobject_cast<LocalizeView *>(content))
            return "Localize";
        if (auto *title = content->findChild<QLabel *>("title"))
            return title->text();
        return content->metaObject()->className();
    }

    // Clicks the real button, so the page's own selection handling runs. The title is the visible
    // text, which can differ from the stored name: "Listing" is stored as "Bulk Edit". A title
    // that is not found marks the test failed but lets it run on.
    static void pick(KeywordsPage &page, const QString &title)
    {
        for (QAbstractButton *button : page.page()->tabs()->buttons()) {
            if (button->text() == title) {
                button->click();
                flush();
                return;
            }
        }
        ADD_FAILURE() << "no tab " << title.toStdString();
    }

    // The listing and the difficulty scores have flags of their own, so loading() turning false is
    // not enough to say that the table has all its columns.
    static bool settled(const TrackingDashboardStore &store)
    {
        return !store.loading() && store.listingLoaded() && store.difficultyLoaded();
    }

    // As a fixture member it outlives the pages, which are locals of the test bodies and are
    // handed a reference to it.
    ErrorToastCenter m_toasts;
};

TEST_F(KeywordsPageTest, EachTabAndWhatItsPickStores)
{
    makeOffline();
    KeywordsPage page(app(), m_toasts);
    // Rendering comes before the checks, so they look at a page that has already been laid out and
    // drawn once.
    renderToPNG(page, "keywords-discover", QSize(1200, 800));

    // Nothing stored: Discover, with the storefront's name in the subtitle.
    EXPECT_EQ(page.tab(), KeywordsTab::Discover);
    EXPECT_EQ(page.page()->titleLabel()->text(), "Keywords & ASO");
    EXPECT_EQ(page.page()->subtitleLabel()->text(),
              "Find keywords and compare estimated volume and difficulty in United States.");
    EXPECT_EQ(page.page()->tabs()->selection(), QVariant("Discover"));
    EXPECT_NE(page.page()->mascot(), nullptr);
    EXPECT_EQ(page.page()->betaTag(), nullptr);
    EXPECT_EQ(shows(page), "research");

    // Holds the button's title, the raw value its pick must store and the content that must
    // follow. A null subtitle skips that check where the same tab was already covered.
    struct Step {
        const char *tab;
        const char *stored;
        const char *shows;
        const char *subtitle;
    };
    // Listing is reached from Discover and from Tracking, so leaving the dashboard is covered as
    // well as entering it.
    const Step steps[] = {
        {"Listing", "Bulk Edit", "Listing editor", "Check App 100000001's listing and review careful AI fixes."},
        {"Discover", "Discover", "research", nullptr},
        {"Listing", "Bulk Edit", "Listing editor", nullptr},
        {"Localize", "Localize", "Localize",
         "Translate App 100000001's listing, review the wording, and copy it when ready."},
        {"Tracking", "Tracking", "dashboard", "Where your app shows up when people search."},
        {"Listing", "Bulk Edit", "Listing editor", nullptr},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.tab);
        pick(page, step.tab);
        EXPECT_EQ(stored(app()), step.stored);
        EXPECT_EQ(page.page()->tabs()->selection(), QVariant(step.tab));
        EXPECT_EQ(shows(page), step.shows);
        if (step.subtitle) {
            EXPECT_EQ(page.page()->subtitleLabel()->text(), step.subtitle);
        }
        // The tracking header belongs to the Tracking tab alone.
        EXPECT_EQ(page.headerActions()->isHidden(), QString(step.tab) != "Tracking");
        // The dashboard pointer is null on the other tabs, so callers must test it before use.
        EXPECT_EQ(page.dashboard() != nullptr, QString(step.tab) == "Tracking");
        EXPECT_EQ(page.optimizeSheet(), nullptr) << "the tab bar never opens the optimisation sheet";
        // The name is built from the tab's title, so a repeated tab uses the same picture name
        // again.
        renderToPNG(page, QString("keywords-") + QString(step.tab).toLower(), QSize(1200, 800));
    }
}

// The page's first Tab stops (its tabs, the dashboard's controls) each show the focus.
TEST_F(KeywordsPageTest, EachOfTheFirstTabStopsShowsItsFocus)
{
    // The theme is one shared object, so this setting reaches beyond this page until the last line
    // of the test turns it off.
    Theme::shared().setReduceMotion(true);
    connectAppStoreConnect();
    makeApp();
    // The keywords are tracked before the page exists, so its first load already finds rows and
    // the dashboard has its chips and table to tab through.
    await(app().requests().track({"fitness tracker", "step counter"}, ownApp));
    store(app(), "Tracking");
    KeywordsPage page(app(), m_toasts);
    page.resize(1100, 900);
    page.show();
    page.activateWindow();
    // Qt gives keyboard focus to widgets of the active window, so the Tab walk cannot start before
    // the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    TrackedKeywordsView *dashboard = page.dashboard();
    ASSERT_TRUE(dashboard);
    // Controls that appear or change while data still loads would alter the Tab order in the
    // middle of the walk.
    ASSERT_TRUE(waitUntil([&] { return settled(dashboard->store()); }));
    flush();
    const std::vector<FocusStop> stops = tabThrough(page, 12);
    // The count is checked first because an empty list of stops would also have no unmarked ones,
    // and the next check would pass without having seen anything.
    ASSERT_EQ(stops.size(), 12u);
    EXPECT_TRUE(unmarked(stops).isEmpty()) << unmarked(stops).toStdString();
    // The reason is passed along because a widget can tell focus gained by Tab from focus gained
    // by a click and draw it differently.
    page.page()->tabs()->buttons()[1]->setFocus(Qt::TabFocusReason);
    renderToPNG(page, "keywords-focus-tab", QSize(1100, 900));
    dashboard->chips()[1]->setFocus(Qt::TabFocusReason);
    renderToPNG(page, "keywords-focus-chip", QSize(1100, 900));
    Theme::shared().setReduceMotion(false);
}

// "Optimize" has no button of its own: it means the Listing tab with a sheet on top. Closing the
// sheet therefore has to store "Bulk Edit", or the setting would still ask for the sheet.
TEST_F(KeywordsPageTest, StoredOptimizeOpensTheSheetAndClosingItStoresBulkEdit)
{
    makeOffline();
    store(app(), "Optimize");
    KeywordsPage page(app(), m_toasts);
    renderToPNG(page, "keywords-optimize-page", QSize(1200, 800));

    EXPECT_EQ(page.page()->tabs()->selection(), QVariant("Listing"));
    EXPECT_EQ(shows(page), "Listing editor");
    EXPECT_EQ(page.page()->subtitleLabel()->text(), "Check App 100000001's listing and review careful AI fixes.");
    QDialog *sheet = page.optimizeSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Window modality blocks the page underneath but leaves unrelated windows usable.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet->minimumWidth(), 900);
    EXPECT_GE(sheet->minimumHeight(), 620);
    EXPECT_EQ(sheet->size(), QSize(1100, 740));
    EXPECT_NE(sheet->findChild<ToastHost *>(), nullptr) << "toasts show on the sheet";
    // The heading is looked for among all label texts, so the check does not depend on where in
    // the sheet it sits.
    QStringList texts;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("Optimize Listing"));
    renderToPNG(*sheet, "keywords-optimize-sheet", sheet->size());

    // "Done": Listing stays, as the editor it already was.
    const QPointer<QWidget> editor = page.tabContent();
    // The editor pointer taken above clears itself if the widget is destroyed, so the comparison
    // after closing fails if the page rebuilt its editor instead of keeping it.
    auto *done = sheet->findChild<HButton *>("done");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), "Done");
    done->click();
    flush();
    EXPECT_EQ(stored(app()), "Bulk Edit");
    EXPECT_EQ(page.optimizeSheet(), nullptr);
    EXPECT_EQ(page.tabContent(), editor.data());
    EXPECT_EQ(page.page()->tabs()->selection(), QVariant("Listing"));

    // Another screen opens it again; Escape closes it the same way.
    store(app(), "Optimize");
    flush();
    ASSERT_TRUE(page.optimizeSheet());
    // Escape does not go through the "Done" button, so this covers the dialog's own way of
    // closing, which must store the same value.
    QTest::keyClick(page.optimizeSheet(), Qt::Key_Escape);
    flush();
    EXPECT_EQ(stored(app()), "Bulk Edit");
    EXPECT_EQ(page.optimizeSheet(), nullptr);

    // A writer that moves the tab away closes the sheet without the close rewriting its choice.
    store(app(), "Optimize");
    flush();
    ASSERT_TRUE(page.optimizeSheet());
    // Both closings above wrote "Bulk Edit". If this one did so too, it would overwrite "Localize"
    // and throw the page back to Listing, so the stored value is checked after the sheet has gone.
    store(app(), "Localize");
    flush();
    EXPECT_EQ(page.optimizeSheet(), nullptr);
    EXPECT_EQ(stored(app()), "Localize");
    EXPECT_EQ(shows(page), "Localize");
}

TEST_F(KeywordsPageTest, StoredValuesThatNameNoTabAreRepairedOnAppear)
{
    makeOffline();
    struct Case {
        const char *stored;
        const char *repaired;
        const char *shows;
    };
    // The first two values name no tab and are replaced by one that does; "Bulk Edit" is the
    // counterexample, a valid value that must come through unchanged.
    const Case cases[] = {
        {"Lists", "Tracking", "dashboard"},
        {"Keyword Lists", "Bulk Edit", "Listing editor"},
        {"Bulk Edit", "Bulk Edit", "Listing editor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        store(app(), c.stored);
        KeywordsPage page(app(), m_toasts);
        // Building a page must not write settings; the repair belongs to show(). It is checked
        // right after that call without a flush, so it has to happen during show() itself.
        EXPECT_EQ(stored(app()), c.stored) << "untouched until the page appears";
        page.show();
        EXPECT_EQ(stored(app()), c.repaired);
        EXPECT_EQ(shows(page), c.shows);
    }
}

TEST_F(KeywordsPageTest, AKeywordRequestOpensDiscover)
{
    makeOffline();
    // Pending before the page appears: Discover, whatever was stored.
    store(app(), "Tracking");
    // The request is set before the page is built, so no change signal will announce it later; the
    // page has to look for a waiting request when it appears.
    app().navigation().setKeywordRequest(QString("sleep tracker"));
    {
        // The block destroys this page before the second one is built, so one page alone reacts to
        // the next request.
        KeywordsPage page(app(), m_toasts);
        page.show();
        EXPECT_EQ(stored(app()), "Discover");
        EXPECT_EQ(shows(page), "research");
        EXPECT_TRUE(page.headerActions()->isHidden());
        // Research takes the keyword over; the page never clears it itself.
        auto *research = qobject_cast<KeywordDiscoverView *>(page.tabContent());
        ASSERT_TRUE(research);
        // The request is cleared some time after the page has appeared, hence the wait. The query
        // is read afterwards, when the handover is complete.
        ASSERT_TRUE(waitUntil([&] { return !app().navigation().keywordRequest(); }));
        EXPECT_EQ(research->store().query(), "sleep tracker");
    }

    // Made while the Tracking tab is shown: the page switches.
    KeywordsPage page(app(), m_toasts);
    page.show();
    pick(page, "Tracking");
    ASSERT_EQ(shows(page), "dashboard");
    // This time the page is already visible, so the switch has to come from the change signal,
    // which flush() delivers.
    app().navigation().setKeywordRequest(QString("white noise"));
    flush();
    EXPECT_EQ(stored(app()), "Discover");
    EXPECT_EQ(shows(page), "research");

    // Research's "View tracked keywords" goes back; the view that asked is gone only afterwards.
    auto *research = qobject_cast<KeywordDiscoverView *>(page.tabContent());
    ASSERT_TRUE(research);
    // The click makes the page replace the very view that owns the button, so that view must
    // survive until its click handler has returned. The research pointer is not used after this.
    research->suggestions()->viewTrackedButton()->click();
    flush();
    EXPECT_EQ(stored(app()), "Tracking");
    EXPECT_EQ(shows(page), "dashboard");

    // Clearing a request switches nothing.
    app().navigation().setKeywordRequest(std::nullopt);
    // Clearing also counts as a change of the request, so the page has to tell an empty request
    // from a new one, or it would jump to Discover here.
    flush();
    EXPECT_EQ(stored(app()), "Tracking");
    EXPECT_EQ(shows(page), "dashboard");
}

TEST_F(KeywordsPageTest, ATrackingViewSendsThePageToAnotherTab)
{
    makeOffline();
    store(app(), "Tracking");
    KeywordsPage page(app(), m_toasts);
    page.show();
    ASSERT_TRUE(page.dashboard());

    // openTab takes the stored name, not the button's title. The plain "Bulk Edit" selects Listing
    // without the sheet, which belongs to "Optimize".
    page.dashboard()->openTab("Bulk Edit");
    flush();
    EXPECT_EQ(page.page()->tabs()->selection(), QVariant("Listing"));
    EXPECT_EQ(shows(page), "Listing editor");
    EXPECT_EQ(page.optimizeSheet(), nullptr);
    EXPECT_TRUE(page.headerActions()->isHidden());
}

TEST_F(KeywordsPageTest, SubtitlesWithoutAppAndForAnUnknownStorefront)
{
    // The subtitle is a static function of tab, storefront and app name, so the wording can be
    // checked without building a page.
    struct Case {
        KeywordsTab tab;
        const char *storefront;
        std::optional<QString> app;
        const char *subtitle;
    };
    // A known code gives the country's name even in lower case, "de" as Germany; an unknown one
    // falls back to the code in capitals, "zz" as ZZ. Without an app name the sentence says "your
    // app". Optimize and Bulk share one sentence because they show the same tab.
    const Case cases[] = {
        {KeywordsTab::Discover, "de", std::nullopt,
         "Find keywords and compare estimated volume and difficulty in Germany."},
        {KeywordsTab::Discover, "zz", std::nullopt,
         "Find keywords and compare estimated volume and difficulty in ZZ."},
        {KeywordsTab::Localize, "US", std::nullopt,
         "Translate your app's listing, review the wording, and copy it when ready."},
        {KeywordsTab::Optimize, "US", QString("Pulse"), "Check Pulse's listing and review careful AI fixes."},
        {KeywordsTab::Bulk, "US", std::nullopt, "Check your app's listing and review careful AI fixes."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeywordsPage::subtitle(c.tab, c.storefront, c.app), c.subtitle) << c.subtitle;

    // A page without any app: "your app", and no add-keywords sheet to open.
    standard()->set("myApps", JSONValue(JSONValue::Array{}));
    // The empty app list is stored before this root is made, so the root starts without any app.
    // The page is declared after it and is therefore destroyed first, while the state it refers to
    // still exists.
    const std::unique_ptr<AppState> root = makeRoot(false);
    store(*root, "Localize");
    KeywordsPage page(*root, m_toasts);
    page.show();
    EXPECT_EQ(page.page()->subtitleLabel()->text(),
              "Translate your app's listing, review the wording, and copy it when ready.");
    store(*root, "Tracking");
    flush();
    // The add-keywords sheet needs an app to save for, so its button is disabled and no sheet may
    // be open.
    EXPECT_FALSE(page.headerActions()->trackButton()->isEnabled());
    EXPECT_EQ(page.openSheet(), nullptr);

    // The storefront changes under the page: the subtitle follows.
    store(*root, "Discover");
    // The stored tab does not change here, so the new subtitle has to come from the storefront's
    // own change signal.
    root->navigation().setStorefront("ZZ");
    flush();
    EXPECT_EQ(page.page()->subtitleLabel()->text(),
              "Find keywords and compare estimated volume and difficulty in ZZ.");
}

TEST_F(KeywordsPageTest, AnotherAppRebuildsTheHostedEditors)
{
    // Both apps have to be stored before the root is made, so that it knows them when the
    // selection moves.
    storeApps({ownApp, otherApp});
    makeOffline();
    // The root stands for the page's state when it follows the selection itself.
    for (const char *tab : {"Bulk Edit", "Localize"}) {
        SCOPED_TRACE(tab);
        store(*m_root, tab);
        KeywordsPage page(*m_root, m_toasts);
        page.show();
        // This pointer turns null when the widget is destroyed, which tells a rebuilt editor from
        // one that was merely updated in place.
        const QPointer<QWidget> before = page.tabContent();
        ASSERT_TRUE(before);
        // The selection is flipped instead of set to a fixed app: the first pass leaves the other
        // app selected, and choosing that one again in the second pass would change nothing.
        m_root->setSelectedAppID(m_root->selectedAppID() == ownApp ? otherApp : ownApp);
        flush();
        EXPECT_TRUE(before.isNull()) << "built anew for the other app";
        EXPECT_TRUE(page.tabContent());
    }
}

TEST_F(KeywordsPageTest, EachAppKeepsItsOwnTabAcrossARestart)
{
    storeApps({ownApp, otherApp});
    makeOffline();
    // Picks the tab on a page over the selected app's own context, so the choice is stored for
    // that app and not for the root. The fatal check inside leaves just this helper, not the whole
    // test.
    auto choose = [&](std::int64_t id, const QString &tab) {
        m_root->setSelectedAppID(id);
        ASSERT_TRUE(m_root->appContext());
        KeywordsPage page(*m_root->appContext(), m_toasts);
        page.show();
        pick(page, tab);
    };
    choose(ownApp, "Localize");
    choose(otherApp, "Tracking");

    // A new run over the same settings folder.
    m_app = nullptr;
    // The context pointer is cleared first because it leads into the root destroyed here. The old
    // root is gone before the new one reads the settings, so the values can only come from what
    // was saved.
    m_root.reset();
    makeOffline();
    // Nothing is stored in this second run, so what each app shows is what its own pick left
    // behind. The expected words are those that shows() returns, so Tracking appears as
    // "dashboard".
    for (auto [id, expected] : {std::pair{ownApp, "Localize"}, std::pair{otherApp, "dashboard"}}) {
        m_root->setSelectedAppID(id);
        KeywordsPage page(*m_root->appContext(), m_toasts);
        page.show();
        EXPECT_EQ(shows(page), expected) << id;
    }
}

// MARK: The Tracking tab against the engine

TEST_F(KeywordsPageTest, DashboardWithThreeKeywords)
{
    // The store connection and the keywords are in place before the page is built, so the
    // dashboard loads them in its first pass.
    connectAppStoreConnect();
    makeApp();
    await(app().requests().track({"fitness tracker", "step counter", "heart rate monitor"}, ownApp));
    store(app(), "Tracking");

    KeywordsPage page(app(), m_toasts);
    page.resize(1200, 1100);
    page.show();
    ASSERT_TRUE(page.dashboard());
    TrackedKeywordsView &view = *page.dashboard();
    ASSERT_TRUE(waitUntil([&] { return settled(view.store()); }));
    flush();
    // With keywords present the view leaves its empty state; the cards, chips and table checked
    // below belong to the dashboard state.
    EXPECT_EQ(view.shows(), TrackedKeywordsView::Shows::Dashboard);
    EXPECT_EQ(page.page()->titleLabel()->text(), "Keywords & ASO");
    EXPECT_EQ(page.page()->subtitleLabel()->text(), "Where your app shows up when people search.");

    // Stat cards, chips and the table follow the store.
    ASSERT_GE(view.statCards().size(), 3);
    EXPECT_EQ(view.statCards()[0]->card().title, "Tracked");
    EXPECT_EQ(view.statCards()[0]->card().value, "3");
    // The first chip covers all keywords and starts selected, so its count matches the "Tracked"
    // card.
    EXPECT_EQ(view.chips()[0]->chip().count, 3);
    EXPECT_TRUE(view.chips()[0]->chip().selected);
    const TrackingTableSection &table = *view.tableSection();
    EXPECT_EQ(table.model()->rowCount(), 3);
    EXPECT_EQ(table.footerLabel()->text(), "3 of 3 keywords");
    // The table is as tall as its rows need, here three, so its height has to follow the row
    // count.
    EXPECT_EQ(table.table()->height(), TrackingTableModel::tableHeight(3));
    EXPECT_FALSE(table.table()->alternatingRowColors()) << "fewer than 15 keywords: plain rows";
    EXPECT_EQ(table.model()->data(table.model()->index(0, TrackingTableModel::Listing), Qt::DisplayRole).toString(),
              "Title, Keywords");
    // The header shows the newest check.
    EXPECT_TRUE(page.lastChecked());
    EXPECT_FALSE(page.headerActions()->checkedLabel()->isHidden());
    EXPECT_TRUE(page.headerActions()->checkedText()->text().startsWith("Last checked "));
    EXPECT_TRUE(page.headerActions()->trackButton()->isEnabled());
    renderToPNG(page, "keywords-tracking-dashboard-3", QSize(1200, 1100));

    // A search that matches nothing leaves the cards and counts and empties the table.
    view.searchField()->setText("  zzz ");
    flush();
    // The footer counts visible rows against all tracked ones, so a search changes the first
    // number alone. Chip counts and export do not depend on the search text.
    EXPECT_EQ(table.model()->rowCount(), 0);
    EXPECT_FALSE(table.noMatchLabel()->isHidden());
    EXPECT_EQ(table.footerLabel()->text(), "0 of 3 keywords");
    EXPECT_TRUE(table.exportButton()->isEnabled());
    EXPECT_EQ(view.chips()[0]->chip().count, 3);
    renderToPNG(page, "keywords-tracking-no-match", QSize(1200, 1100));
    view.searchField()->setText({});
    flush();

    // A chip click filters; a header click sorts by that column first.
    view.chips()[int(TrackingFilter::NotRanking)]->click();
    flush();
    EXPECT_EQ(view.store().filter(), TrackingFilter(TrackingFilter::NotRanking));
    EXPECT_TRUE(view.chips()[int(TrackingFilter::NotRanking)]->chip().selected);
    view.chips()[0]->click();
    // sectionClicked is a signal of the header; emitting it directly stands for the mouse click
    // without needing the column's position on screen.
    table.table()->horizontalHeader()->sectionClicked(TrackingTableModel::Keyword);
    flush();
    // The clicked column must become the first sort key; the keys behind it are left open here.
    // Ascending order puts "fitness tracker" first, "heart rate monitor" between and "step
    // counter" last, so row 2 is known for the steps below.
    EXPECT_EQ(view.store().sortOrder().front(),
              (TrackingDashboardStore::Sort{TrackingDashboardStore::SortKey::Keyword, true}));
    EXPECT_EQ(table.model()->rows()[0].keyword, "fitness tracker");
    EXPECT_EQ(table.model()->rows()[2].keyword, "step counter");

    // Selecting rows draws them in the chart; "Analyze" hands the keyword to research, and the
    // page opens Discover for it.
    table.table()->selectRow(2);
    flush();
    EXPECT_EQ(view.store().selection(), (QSet<QString>{table.model()->rows()[2].id()}));
    const QSet<QString> ids = table.menuIDs(2);
    // Entry 0 is "Analyze". The cast is needed because the section was bound as const above, while
    // running an entry is not a const call.
    const_cast<TrackingTableSection &>(table).runMenuEntry(ids, 0);
    // Read before the next flush: once events are delivered the page moves to Discover, where
    // research takes the request over and clears it.
    EXPECT_EQ(app().navigation().keywordRequest(), QString("step counter"));
    // A row of -1 means no row at all, as for a click beside the rows, and must give no ids.
    EXPECT_TRUE(table.menuIDs(-1).isEmpty());
    // The dashboard gives way to research during this flush, so the view and table references must
    // not be used after it.
    flush();
    EXPECT_EQ(stored(app()), "Discover");
    EXPECT_EQ(shows(page), "research");
}

TEST_F(KeywordsPageTest, EachAddKeywordsSaveReloadsTheDashboard)
{
    makeApp();
    store(app(), "Tracking");
    KeywordsPage page(app(), m_toasts);
    page.resize(1200, 900);
    page.show();
    ASSERT_TRUE(page.dashboard());
    TrackedKeywordsView &view = *page.dashboard();
    // No keywords are tracked yet, so this waits for the suggestions instead of using settled(),
    // which asks for the listing and difficulty data.
    ASSERT_TRUE(waitUntil([&] { return !view.store().loading() && view.store().suggestionsLoaded(); }));
    EXPECT_EQ(view.shows(), TrackedKeywordsView::Shows::EmptyState);

    page.headerActions()->trackButton()->click();
    TrackKeywordsSheet *sheet = page.sheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->trackButton()->isEnabled()) << "nothing typed";
    // Separators and spaces parse to no keyword at all, so the button has to follow the parsed
    // list and not the mere presence of text.
    QTest::keyClicks(sheet->field()->lineEdit(), " , ,");
    EXPECT_FALSE(sheet->trackButton()->isEnabled());
    QTest::keyClick(sheet->field()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(sheet->busy()) << "Return with nothing to save does nothing";
    sheet->field()->lineEdit()->clear();
    QTest::keyClicks(sheet->field()->lineEdit(), "Fitness Tracker , step counter,");
    // Entries are trimmed and lowered, and the empty one after the last comma is dropped.
    EXPECT_EQ(sheet->parsed(), (QStringList{"fitness tracker", "step counter"}));
    renderToPNG(*sheet, "keywords-add-keywords-sheet", sheet->sizeHint());
    QTest::keyClick(sheet->field()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(sheet->busy());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->progress()->isHidden());
    // A second attempt while the first save runs must start nothing; the reload count of 1 below
    // would be 2 if it saved again.
    sheet->trackButton()->click();
    renderToPNG(*sheet, "keywords-add-keywords-saving", sheet->sizeHint());

    // The sheet may be hidden or destroyed when the save ends, so it is watched through a pointer
    // that clears itself, and either outcome ends the wait.
    QPointer<TrackKeywordsSheet> watched(sheet);
    ASSERT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }));
    EXPECT_EQ(page.reloadCount(), 1) << "one save, one reload";
    // The rows and the remaining data arrive separately, so both are awaited before the view is
    // read.
    ASSERT_TRUE(waitUntil([&] { return view.tableSection()->model()->rowCount() == 2 && settled(view.store()); }));
    EXPECT_EQ(view.shows(), TrackedKeywordsView::Shows::Dashboard);
    QStringList keywords;
    for (const TrackedKeyword &keyword : view.tableSection()->model()->rows())
        keywords.append(keyword.keyword);
    // Sorted here so that the check does not depend on the table's current order.
    keywords.sort();
    EXPECT_EQ(keywords, (QStringList{"fitness tracker", "step counter"}));
    EXPECT_FALSE(m_toasts.toast()) << "a successful save shows no error";

    // A second save: a fresh sheet, one more reload, the new keyword in the table.
    page.headerActions()->trackButton()->click();
    // The sheet is fetched again because the old pointer may no longer be valid after closing.
    sheet = page.sheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->text().isEmpty()) << "every presentation starts empty";
    sheet->setText("heart rate monitor");
    watched = sheet;
    // This save goes through the button where the first used Return, so both ways of saving are
    // covered.
    sheet->trackButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }));
    // The count runs on over the page's life: one reload from the first save and one from this.
    EXPECT_EQ(page.reloadCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return view.tableSection()->model()->rowCount() == 3 && settled(view.store()); }));
}

} // namespace
