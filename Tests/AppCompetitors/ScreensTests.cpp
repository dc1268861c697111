// The page and each tab's view, built offscreen in their states (no rivals, one, ten, a failed
// load) and kept as pictures under the build's shots/ folder.
#include "AppWidgets/SectionPage.h"
#include "Competitors/AppRowsTable.h"
#include "Competitors/CompetitorCompareStore.h"
#include "Competitors/CompetitorCompareView.h"
#include "Competitors/CompetitorTimeline.h"
#include "Competitors/CompetitorWatchStore.h"
#include "Competitors/CompetitorsPageStore.h"
#include "Competitors/CompetitorsSection.h"
#include "Competitors/CompetitorsView.h"
#include "Competitors/HeadToHeadPanel.h"
#include "Competitors/KeywordOverlapStore.h"
#include "Competitors/KeywordOverlapView.h"
#include "Competitors/PriorityRow.h"
#include "CompetitorsFixture.h"
#include "Engine/EngineError.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/LoadFailed.h"
#include "Kit/MenuEntries.h"
#include "Kit/UnderlineTabs.h"
#include "ProductProfile/ProductProfileCard.h"
#include "ProductProfile/ProductProfileStore.h"
#include "Shell/AppFeatureContent.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The size of the pictures and views here, except the overlap page in the focus test, which is
// smaller so that it has to scroll.
const QSize shotSize(1100, 900);

class Screens : public CompetitorsTest {
protected:
    // Rivals added for one state are still tracked in the states a test makes after it, so a test
    // must ask for rising counts: 0, then 1, then 10. Adding a rival that is already tracked gives
    // no second row.
    AppState *withRivals(int count)
    {
        AppState *app = ownAppState({});
        for (int i = 0; i < count; ++i)
            await(app->requests().addCompetitor(rivals()[i].id));
        return app;
    }

    // A state whose engine fails every call.
    AppState *failing()
    {
        // With every call failing there is not even a watch list to read, so each view ends in its
        // failed load. m_root owns the state; the returned pointer does not.
        m_root = makeRoot(false, std::nullopt, [](const QString &, const JSONValue::Object &) -> JSONValue {
            throw EngineError::toolFailure("RATE_LIMITED", "The App Store is busy. Try again in a minute.");
        });
        return m_root.get();
    }

    // Shows the view, waits for its load (and the profile card's read), then keeps the picture.
    template <typename View, typename Settled>
    QImage shoot(AppState &state, View &view, const QString &name, Settled settled)
    {
        // Rendering shows the view, which is what starts its load, so it runs as the action that
        // loadEnds waits on. This first picture is of an unfinished view and is replaced under the
        // same name by the last line.
        EXPECT_TRUE(loadEnds(state, [&] { renderToPNG(view, name, shotSize); }, settled)) << name.toStdString();
        // The card loads through a store of its own that settled knows nothing of; views without a
        // card skip the wait. The template keyword is needed because the type of view is a
        // template parameter.
        if (auto *card = view.template findChild<ProductProfileCard *>()) {
            EXPECT_TRUE(waitUntil([&] { return !card->store()->loading(); }));
        }
        QApplication::processEvents();
        return renderToPNG(view, name, shotSize);
    }

    // The view is handed back through the caller's pointer, which keeps it alive for the checks. A
    // view it held from an earlier state is destroyed by the assignment.
    QImage watchList(AppState &state, const QString &name, std::unique_ptr<CompetitorsView> &view)
    {
        view = std::make_unique<CompetitorsView>(state);
        return shoot(state, *view, name, [&] { return !view->store()->loading(); });
    }
};

TEST_F(Screens, WatchListInItsStates)
{
    std::unique_ptr<CompetitorsView> view;
    AppState *none = withRivals(0);
    watchList(*none, "competitors-watch-empty", view);
    EXPECT_NE(view->competitorsArea()->findChild<EmptyState *>(), nullptr);
    EXPECT_EQ(view->table(), nullptr);
    EXPECT_NE(view->profileCard(), nullptr);
    EXPECT_NE(view->suggestionsArea()->findChild<QWidget *>("suggestion"), nullptr);
    EXPECT_EQ(view->suggestionsArea()->findChild<QWidget *>("suggestionsFailure"), nullptr);
    EXPECT_FALSE(view->addButton()->isEnabled());
    EXPECT_EQ(view->addButton()->text(), "Add");
    EXPECT_EQ(view->addButton()->symbol(), Icon::Plus);

    // Typing a link enables Add at once.
    view->field()->setText("https://apps.apple.com/us/app/id500000011");
    QApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return view->addButton()->isEnabled(); }));
    view->field()->setText(QString());

    AppState *one = withRivals(1);
    watchList(*one, "competitors-watch-one", view);
    ASSERT_NE(view->table(), nullptr);
    EXPECT_EQ(view->table()->rowCount(), 1);
    EXPECT_EQ(view->table()->height(), 78);
    EXPECT_EQ(view->competitorsArea()->findChild<QLabel *>("footer")->text(),
              "1 competitor · double-click to open · right-click to remove");

    AppState *ten = withRivals(10);
    watchList(*ten, "competitors-watch-ten", view);
    ASSERT_NE(view->table(), nullptr);
    EXPECT_EQ(view->table()->rowCount(), 10);
    // One row makes 78 and nine make 462, so a row takes (462 - 78) / 8 = 48 and the rest of the
    // table 30. Ten rows in full would need 510.
    EXPECT_EQ(view->table()->height(), 462) << "nine rows show, then it scrolls";
    // The change timeline is the detail sheet's and the overview's, not the watch list's.
    EXPECT_EQ(view->findChild<CompetitorTimeline *>(), nullptr);
    // Double-click opens the detail sheet.
    emit view->table()->activated(view->table()->idAt(0).value());
    EXPECT_EQ(ten->navigation().detailAppID(), view->table()->idAt(0));

    AppState *broken = failing();
    watchList(*broken, "competitors-watch-error", view);
    EXPECT_TRUE(view->store()->error().has_value());
    // The failure shows as a toast with a retry, not inline.
    ASSERT_TRUE(waitUntil([] { return ErrorToastCenter::shared().toast().has_value(); }));
    EXPECT_TRUE(bool(ErrorToastCenter::shared().toast()->retry));
    EXPECT_EQ(view->profileCard(), nullptr) << "no card in the tour's stand-in";
}

// A row's menu: "Stop Tracking" is marked destructive, like the keyword table's, and the others
// are not; choosing it stops tracking that app.
TEST_F(Screens, TheRowMenusStopTrackingIsDestructive)
{
    std::unique_ptr<CompetitorsView> view;
    AppState *two = withRivals(2);
    watchList(*two, "competitors-watch-two", view);
    ASSERT_NE(view->table(), nullptr);
    const std::int64_t id = view->table()->idAt(0).value();
    // Emitting the signal stands in for a right-click. The menu has to open without blocking, as a
    // child of the view, or the lines below could neither run nor find it.
    emit view->table()->menuRequested(id, view->mapToGlobal(QPoint(40, 40)));
    QMenu *menu = view->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    QAction *stop = nullptr;
    for (QAction *action : menu->actions()) {
        titles << action->text();
        // A separator is an action with empty text: it is the empty title in the list below, and
        // it takes the else branch too.
        if (action->text() == "Stop Tracking")
            stop = action;
        else
            EXPECT_FALSE(isDestructive(*action)) << action->text().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"Open Details", "View History", "Read Reviews", "", "Stop Tracking"}));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(isDestructive(*stop));
    EXPECT_FALSE(stop->icon().isNull()) << "drawn with the destructive symbol";
    // The row leaves only after the event loop has run, hence the wait; the row that is left must
    // be the other app's.
    stop->trigger();
    ASSERT_TRUE(waitUntil([&] { return view->store()->rows().size() == 1; }));
    EXPECT_NE(view->store()->rows().front().id, id);
    menu->close();
}

// Offline, the related apps' failure stays where they would be once its toast has gone, in
// words that fit a screen that only reads.
TEST_F(Screens, OfflineTheRelatedAppsSayWhyTheyAreMissing)
{
    storeApps({ownApp.id});
    AppState::Host offline = host();
    // The engine is pointed at a local address in place of the recorded store, so its store
    // requests fail as a broken connection. offline is a copy, so these settings stay with this
    // one state.
    offline.engineExtras["ASO_STORE_FIXTURES"] = QString();
    offline.engineExtras["ASO_STORE_BASE_URL"] = QStringLiteral("http://127.0.0.1:9");
    m_root = makeRoot(true, offline);
    AppState *app = m_root->appContext();
    CompetitorsView view(*app);
    shoot(*app, view, "competitors-watch-offline", [&] { return !view.store()->loading(); });
    // The failure of the related apps may come in after loading() has ended, so it is waited for
    // on its own.
    ASSERT_TRUE(waitUntil([&] { return view.store()->suggestionsProblem().has_value(); }));
    // The note is expected once the toast has gone, so the toast is dismissed by hand here.
    ErrorToastCenter::shared().dismiss();
    QApplication::processEvents();
    auto *note = view.suggestionsArea()->findChild<LoadFailed *>("suggestionsFailure");
    ASSERT_NE(note, nullptr);
    // Asks whether the note would show along with the view, so the answer does not depend on the
    // window itself being on screen.
    EXPECT_TRUE(note->isVisibleTo(&view));
    EXPECT_NE(note->retryButton(), nullptr) << "a connection may come back";
    const LoadFailed::Text text = LoadFailed::text("x", view.store()->suggestionsProblem(), ErrorWording::Reading);
    EXPECT_EQ(text.title, "Connection interrupted");
    EXPECT_FALSE(text.message.contains("submitted change")) << text.message.toStdString();
    renderToPNG(view, "competitors-watch-offline", shotSize);
}

// A retry that fails with the same words is a new failure: its toast comes back.
TEST_F(Screens, ARetryThatFailsAgainShowsItsToastAgain)
{
    using Make = std::function<std::unique_ptr<QWidget>(AppState &)>;
    const std::pair<const char *, Make> views[] = {
        {"watch list", [](AppState &state) { return std::make_unique<CompetitorsView>(state); }},
        {"compare", [](AppState &state) { return std::make_unique<CompetitorCompareView>(state); }},
        {"overlap", [](AppState &state) { return std::make_unique<KeywordOverlapView>(state); }},
    };
    for (const auto &[name, make] : views) {
        SCOPED_TRACE(name);
        // The toast center is shared by the whole process. A toast left from the pass or test
        // before would satisfy the wait below before this view had failed.
        ErrorToastCenter::shared().dismiss();
        AppState *broken = failing();
        const std::unique_ptr<QWidget> view = make(*broken);
        view->resize(shotSize);
        view->show();
        ASSERT_TRUE(waitUntil([] { return ErrorToastCenter::shared().toast().has_value(); }));
        // Both are copied before the retry, because the toast they come from is replaced. The
        // words will be equal, so only the id tells the new toast from the old.
        const QUuid first = ErrorToastCenter::shared().toast()->id;
        const QString words = ErrorToastCenter::shared().toast()->message;
        ErrorToastCenter::shared().retry();
        ASSERT_TRUE(waitUntil([&] {
            // There may be no toast for a moment between the old one and the new, so its presence
            // is tested before its id.
            const auto &toast = ErrorToastCenter::shared().toast();
            return toast && toast->id != first;
        }));
        EXPECT_EQ(ErrorToastCenter::shared().toast()->message, words);
        ErrorToastCenter::shared().dismiss();
    }
}

TEST_F(Screens, CompareInItsStates)
{
    auto shootCompare = [&](AppState &state, const QString &name) {
        auto view = std::make_unique<CompetitorCompareView>(state);
        shoot(state, *view, name, [&] { return !view->store()->loading(); });
        return view;
    };
    auto empty = shootCompare(*withRivals(0), "competitors-compare-empty");
    auto *emptyState = empty->findChild<EmptyState *>();
    ASSERT_NE(emptyState, nullptr);
    // The button works by writing the stored tab. The page that follows this setting does the
    // switching, as ThePageFollowsTheStoredTab shows.
    emptyState->actionButton()->click();
    EXPECT_EQ(empty->store()->state()->defaults()->value("competitorsTab")->string(), "Watchlist");

    auto one = shootCompare(*withRivals(1), "competitors-compare-one");
    ASSERT_NE(one->headToHead(), nullptr);
    // The own app has a row beside the rivals', so one rival makes two rows and ten make eleven.
    EXPECT_EQ(one->table()->height(), 110) << "two rows";
    // "Median competitor", a divider, then the competitors.
    const QList<HOption> &choices = one->headToHead()->picker()->options();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].title, "Median competitor");
    EXPECT_TRUE(choices[0].dividerAfter);
    EXPECT_FALSE(choices[1].dividerAfter);
    // Picking the rival redraws the panel against it.
    emit one->headToHead()->picker()->activated(QVariant::fromValue<qlonglong>(rivals()[0].id));
    // The panel is looked up afresh and tested for null on each pass, as picking a rival may
    // replace it.
    ASSERT_TRUE(waitUntil([&] { return one->headToHead() && one->headToHead()->model().rival().has_value(); }));
    renderToPNG(*one, "competitors-compare-one-rival", shotSize);
    one->store()->setRivalID(0);

    auto ten = shootCompare(*withRivals(10), "competitors-compare-ten");
    EXPECT_EQ(ten->table()->rowCount(), 11);
    // Languages and Size do not sort; Price does.
    const CompetitorSort before = ten->store()->sortOrder();
    for (int section : {5, 6}) {
        emit ten->table()->horizontalHeader()->sectionClicked(section);
        EXPECT_EQ(ten->store()->sortOrder(), before) << section;
    }
    emit ten->table()->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(ten->store()->sortOrder().column, CompetitorSort::Column::Price);
    ten->store()->setSortOrder(before);
    EXPECT_EQ(ten->table()->height(), 430);

    auto broken = shootCompare(*failing(), "competitors-compare-error");
    EXPECT_TRUE(broken->store()->error().has_value());
    EXPECT_NE(broken->findChild<EmptyState *>(), nullptr);
}

TEST_F(Screens, OverlapInItsStates)
{
    auto shootOverlap = [&](AppState &state, const QString &name) {
        auto view = std::make_unique<KeywordOverlapView>(state);
        shoot(state, *view, name, [&] { return !view->store()->loading() && !view->store()->analyzing(); });
        return view;
    };
    // Uses a state without an own app. With an own app and nothing tracked, the comparison can
    // fall back on the store's similar apps, which would give a list instead of the empty state.
    auto empty = shootOverlap(*rootState({}), "competitors-overlap-empty");
    EXPECT_NE(empty->findChild<EmptyState *>(), nullptr);

    auto one = shootOverlap(*withRivals(1), "competitors-overlap-one");
    EXPECT_NE(one->findChild<QWidget *>("explanation"), nullptr) << "fewer than two of the category";
    EXPECT_FALSE(one->findChildren<PriorityRow *>().isEmpty());

    auto ten = shootOverlap(*withRivals(10), "competitors-overlap-ten");
    EXPECT_LE(ten->findChildren<PriorityRow *>().size(), 12);
    // Seven of the ten share the app's category: they and the app are compared.
    EXPECT_EQ(ten->findChildren<QWidget *>("appTerms").size(), 8);

    auto broken = shootOverlap(*failing(), "competitors-overlap-error");
    EXPECT_TRUE(broken->store()->error().has_value());
}

// A reload that brings the same content back leaves the views' widgets where they were: what
// has the focus keeps it and what was scrolled stays there. One case per kind of view: a table,
// a list of rows and a page of panels.
TEST_F(Screens, AReloadKeepsTheFocusAndTheScrollPosition)
{
    // A widget has the keyboard focus only in the active window, so each view is activated before
    // the focus is set.
    const auto settle = [](QWidget &view) {
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    };
    {
        // First: the rivals below stay on the watch list of the states made after them.
        AppState *none = withRivals(0);
        CompetitorsView view(*none);
        shoot(*none, view, "competitors-watch-empty-kept", [&] { return !view.store()->loading(); });
        settle(view);
        QWidget *row = nullptr;
        // The suggestions can come after the rows have loaded, so the row is waited for and kept
        // in the same expression.
        ASSERT_TRUE(waitUntil([&] { return (row = view.suggestionsArea()->findChild<QWidget *>("suggestion")) != nullptr; }));
        // A QPointer turns null when its widget is destroyed, so the check at the end simply fails
        // if the row was rebuilt, where a raw pointer would dangle.
        const QPointer<AsyncButton> track = row->findChild<AsyncButton *>();
        ASSERT_NE(track, nullptr);
        track->setFocus();
        emit view.store()->changed();
        QApplication::processEvents();
        EXPECT_TRUE(track && track->hasFocus()) << "the suggestion's row is the same widget";
    }
    AppState *ten = withRivals(10);
    {
        CompetitorsView view(*ten);
        shoot(*ten, view, "competitors-watch-kept", [&] { return !view.store()->loading(); });
        settle(view);
        const QPointer<AppRowsTable> table = view.table();
        ASSERT_NE(table, nullptr);
        table->setFocus();
        table->selectRow(3);
        QApplication::processEvents();
        // Scrolled after the row is selected, since selecting can itself scroll the table and
        // would upset the position noted next.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        const int scrolled = table->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0) << "ten rows scroll in a table of nine";
        // Here the store is told to load again, unlike the other two cases, which only send
        // changed().
        ASSERT_TRUE(loadEnds(*ten, [&] { view.store()->reload(); }, [&] { return !view.store()->loading(); }));
        QApplication::processEvents();
        // Stops the test if the table was rebuilt, as the checks below read from the one held
        // since before the reload.
        ASSERT_EQ(view.table(), table.data());
        EXPECT_TRUE(table->hasFocus());
        EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
        EXPECT_EQ(table->currentRow(), 3);
        // The current row and the selected rows are separate in Qt's selection model, so one can
        // be lost while the other stays.
        EXPECT_TRUE(table->selectionModel()->isRowSelected(3, {}));
    }
    {
        KeywordOverlapView view(*ten);
        const auto settled = [&] { return !view.store()->loading() && !view.store()->analyzing(); };
        EXPECT_TRUE(loadEnds(*ten, [&] { renderToPNG(view, "competitors-overlap-kept", QSize(900, 420)); }, settled));
        settle(view);
        const QPointer<QWidget> ideas = view.findChild<QWidget *>("seeTitleIdeas");
        ASSERT_NE(ideas, nullptr);
        ideas->setFocus();
        // Halfway, so that a jump to either end would show.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        const int scrolled = view.verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0) << "the page is taller than the view";
        // A reload of the same storefront is answered from what is held; the view draws again.
        emit view.store()->changed();
        QApplication::processEvents();
        EXPECT_TRUE(ideas && ideas->hasFocus());
        EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    }
}

TEST_F(Screens, ThePageFollowsTheStoredTab)
{
    AppState *app = withRivals(2);
    // Set before the page is made, so that the page finds it at the start. "Changes" has no tab of
    // its own: the watch list shows, and the stored value becomes "Watchlist".
    app->defaults()->set("competitorsTab", JSONValue("Changes"));
    std::unique_ptr<QWidget> page(AppFeatureContent::make(Route::Competitors, *app));
    auto *section = qobject_cast<CompetitorsSection *>(page.get());
    ASSERT_NE(section, nullptr);
    EXPECT_NE(section->findChild<CompetitorsView *>(), nullptr) << "\"Changes\" shows the watch list";
    renderToPNG(*section, "competitors-page", shotSize);
    EXPECT_EQ(app->defaults()->value("competitorsTab")->string(), "Watchlist");
    ASSERT_TRUE(waitUntil([&] { return section->page()->tabs()->selectedIndex() == 0; }));
    EXPECT_EQ(section->page()->tabs()->buttons().size(), 3);
    EXPECT_EQ(section->findChild<QLabel *>("title")->text(), "Competitors");

    // Writing the setting from elsewhere switches the tab.
    app->defaults()->set("competitorsTab", JSONValue("Compare"));
    ASSERT_TRUE(waitUntil([&] { return section->findChild<CompetitorCompareView *>() != nullptr; }));
    // The subtitle names the own app, here as App with its id. With no app it says "your app", as
    // the subtitle test at the end has it.
    EXPECT_EQ(section->page()->subtitleLabel()->text(),
              "Where App 500000001 leads and lags against your tracked apps.");
    // The signal carries the tab's stored value, "Keyword Overlap". The view is looked up on each
    // pass, because it does not exist until the tab has changed.
    ASSERT_TRUE(loadEnds(*app, [&] { emit section->page()->tabActivated(QVariant("Keyword Overlap")); }, [&] {
        auto *overlap = section->findChild<KeywordOverlapView *>();
        return overlap && !overlap->store()->loading() && !overlap->store()->analyzing();
    }));
    renderToPNG(*section, "competitors-page-overlap", shotSize);

    // "Overlap" is not the stored value of a tab, so the page falls back to the watch list.
    app->defaults()->set("competitorsTab", JSONValue("Overlap"));
    ASSERT_TRUE(waitUntil([&] { return section->findChild<CompetitorsView *>() != nullptr; }));
}

// Needs no fixture, because the subtitle and the tab's conversions work on plain values.
TEST(CompetitorsPageSubtitles, ByTabAndStorefront)
{
    EXPECT_EQ(CompetitorsPageStore::subtitle(CompetitorsTab::Watchlist, "GB", std::nullopt),
              "Apps you track in United Kingdom. Sync regularly to see changes over time.");
    // A code without a known country name is shown itself, in capitals: zz becomes ZZ.
    EXPECT_EQ(CompetitorsPageStore::subtitle(CompetitorsTab::Watchlist, "zz", std::nullopt),
              "Apps you track in ZZ. Sync regularly to see changes over time.");
    EXPECT_EQ(CompetitorsPageStore::subtitle(CompetitorsTab::Compare, "US", std::nullopt),
              "Where your app leads and lags against your tracked apps.");
    EXPECT_EQ(CompetitorsTab::fromStored(QString("Overlap")), CompetitorsTab::Watchlist);
    EXPECT_EQ(CompetitorsTab::fromStored(QString("Keyword Overlap")), CompetitorsTab::Overlap);
    // The title shown is Tracking while the stored value is Watchlist, so the two are not
    // interchangeable.
    EXPECT_EQ(CompetitorsTab(CompetitorsTab::Watchlist).title(), "Tracking");
}

} // namespace
