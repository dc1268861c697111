// The research pages in the main window over the project's engine with the recorded store
// answers: the detail sheet opened from the search field and from a chart row, and a
// developer lookup that finds nothing.
#include "AppResearch/OpportunitiesFixture.h"

#include "AppResearch/CountriesView.h"
#include "AppResearch/DeveloperStore.h"
#include "AppResearch/DeveloperView.h"
#include "AppResearch/DiscoverStore.h"
#include "AppResearch/DiscoverView.h"
#include "AppResearch/RankingsView.h"
#include "AppResearch/ResearchPage.h"
#include "AppResearch/WorldMap.h"
#include "AppWidgets/SectionPage.h"
#include "Competitors/AppRowsTable.h"
#include "Kit/HField.h"
#include "Kit/ThemedLabel.h"
#include "Opportunities/AppDetailSheet.h"
#include "Opportunities/AppDetailStore.h"
#include "Opportunities/NicheExplorerView.h"
#include "Opportunities/OpportunitiesPage.h"
#include "Opportunities/SavedIdeasView.h"
#include "Opportunities/ValidateIdeaView.h"
#include "Shell/AppWindowContent.h"
#include "Shell/MainWindow.h"
#include "Shell/RootView.h"
#include "State/AppState.h"
#include "Support/Gui/ManualTime.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class ResearchWindow : public OpportunitiesTest {
protected:
    ResearchWindow() { standard()->set(AppWindowContent::tourCompleteKey, JSONValue(true)); }
    ~ResearchWindow() override { settle(); }

    std::unique_ptr<MainWindow> open(AppState &root)
    {
        auto window = std::make_unique<MainWindow>(root, standard(), QProcessEnvironment());
        window->resize(MainWindow::defaultSize);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        return window;
    }

    template <typename View> View *shown(MainWindow &window)
    {
        View *found = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            found = window.findChild<View *>();
            return found && found->isVisible();
        }));
        return found;
    }

    // The detail sheet the window shows for `id`, once its listing is in.
    static AppDetailSheet *sheetFor(RootView *view, std::int64_t id)
    {
        AppDetailSheet *sheet = nullptr;
        const bool opened = waitUntil([&] {
            sheet = qobject_cast<AppDetailSheet *>(view->appDetailSheet());
            return sheet && sheet->isVisible() && sheet->store()->appID() == id && sheet->content();
        });
        return opened ? sheet : nullptr;
    }
};

TEST_F(ResearchWindow, TheDetailSheetOpensFromTheSearchFieldAndFromAChartRow)
{
    const auto root = makeRoot(true);
    ASSERT_FALSE(root->engineProblem());
    root->navigation().setRoute(Route::Research);
    const auto window = open(*root);
    RootView *view = window->content()->rootView();

    // An app id typed into the search field opens its sheet without a search.
    DiscoverView *search = shown<DiscoverView>(*window);
    ASSERT_TRUE(search);
    search->field()->setText("100000001");
    QTest::keyClick(search->field()->lineEdit(), Qt::Key_Return);
    AppDetailSheet *sheet = sheetFor(view, 100000001);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto *appID = sheet->content()->findChild<ThemedLabel *>("App ID");
    ASSERT_TRUE(appID);
    EXPECT_EQ(appID->text(), "100000001");
    EXPECT_TRUE(search->store()->rows().isEmpty()) << "no search ran";
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().detailAppID(); }));

    // The chart of a storefront loads by itself; a double-clicked row opens its sheet.
    root->navigation().setStorefront("AU");
    root->defaults()->set("researchTab", JSONValue("Top Charts"));
    auto *page = window->findChild<ResearchPage *>();
    ASSERT_TRUE(page);
    page->setTab(ResearchPage::Tab::Charts);
    DiscoverView *charts = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        charts = qobject_cast<DiscoverView *>(page->page()->content());
        return charts && charts->store()->rows().size() == 5;
    }));
    EXPECT_EQ(charts->store()->rows()[0].id, 555000001);
    EXPECT_EQ(charts->store()->rows()[3].position, 4);
    emit charts->table()->activated(charts->store()->sortedRows()[3].id);
    AppDetailSheet *fromChart = sheetFor(view, 100000001);
    ASSERT_TRUE(fromChart);
    fromChart->reject();
}

TEST_F(ResearchWindow, ADeveloperNobodyPublishesReadsAsNotFound)
{
    const auto root = makeRoot(true);
    ASSERT_FALSE(root->engineProblem());
    DeveloperStore store(*root);
    store.setQuery("https://apps.apple.com/us/app/id999999999");
    Completion<> done = store.run();
    ASSERT_TRUE(waitUntil([&] { return done.isDone(); }, 60000));
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->text, "No developer found for “https://apps.apple.com/us/app/id999999999” in United States.");

    // A number the store knows no app by is tried as a developer id, whose failure is shown
    // as the engine words it.
    store.setQuery("999999999");
    Completion<> retried = store.run();
    ASSERT_TRUE(waitUntil([&] { return retried.isDone(); }, 60000));
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->text.indexOf("No developer found for"), -1) << store.error()->text.toStdString();

    store.setQuery("100000001");
    Completion<> found = store.run();
    ASSERT_TRUE(waitUntil([&] { return found.isDone(); }, 60000));
    EXPECT_FALSE(store.error());
    ASSERT_TRUE(store.result());
    EXPECT_FALSE(store.result()->apps.isEmpty());
}

} // namespace
