// The tracking screens rendered offscreen in each of their states, against the project's
// engine with the recorded store answers (or an in-process backend for the failure and the
// 5,000-keyword list): the dashboard's table and export, the empty state, the header and the
// add-keywords sheet; the Keywords page's tests drive them inside the page. Each state is also
// kept as a PNG under shots/.
#include "EngineAPI/TrackingAPI.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Engine/EngineError.h"
#include "Rules/CSV.h"
#include "Support/Gui/GuiTestSupport.h"
#include "TrackingEngineFixture.h"
#include "Tracking/TrackKeywordsSheet.h"
#include "Tracking/TrackedKeywordsView.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingChartCard.h"
#include "Tracking/TrackingChipView.h"
#include "Tracking/TrackingEmptyState.h"
#include "Tracking/TrackingHeaderActions.h"
#include "Tracking/TrackingRankPlot.h"
#include "Tracking/TrackingStatCardView.h"
#include "Tracking/TrackingTableSection.h"
#include "Kit/HSegmented.h"
#include "Support/Gui/ScreenFit.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Delivers what is posted now: the coalesced change signals and the renders after them.
void flush()
{
    // Handling one event can post another, such as a change signal that asks for a render, so a
    // single round could leave the last step undelivered.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Screens over the engine fixture's state. Views and sheets are locals of the test bodies, so they
// are gone before TearDown destroys the state they refer to.
class TrackingScreens : public TrackingEngineTest {
protected:
    // The difficulty cache is shared by the whole process. Clearing it before and after keeps the
    // figures of one test out of the next, whatever order they run in.
    TrackingScreens() { TrackingCache::difficulty().clear(); }
    ~TrackingScreens() override { TrackingCache::difficulty().clear(); }

    // The keyword list, the listing and the difficulties finish separately. Waiting for loading()
    // alone could let a test read a table whose other columns are still to be filled.
    static bool settled(const TrackingDashboardStore &store)
    {
        return !store.loading() && store.listingLoaded() && store.difficultyLoaded();
    }

    // The table's cell texts as shown, row by row.
    static std::vector<QStringList> tableTexts(const TrackingTableSection &section)
    {
        std::vector<QStringList> rows;
        // The texts are read from the model through the display role, so rows that are scrolled
        // out of sight are included and the cells can be indexed with the model's column names.
        const TrackingTableModel &model = *section.model();
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
            rows.push_back(cells);
        }
        return rows;
    }

    // Every part of the dashboard is on screen, with room, in its order down the page.
    static void expectWholeDashboard(TrackedKeywordsView &view)
    {
        // Positions are taken in the scrolled content, not in the window, so the comparison holds
        // wherever the page is scrolled to.
        const auto top = [&view](QWidget *part) {
            return part->mapTo(view.scrollArea()->widget(), QPoint(0, 0)).y();
        };
        // A failed ASSERT leaves this helper but not the test that called it. It is here because
        // first() needs a list that isn't empty.
        ASSERT_FALSE(view.statCards().isEmpty());
        QWidget *card = view.statCards().first();
        QWidget *chip = view.chips().first();
        for (QWidget *part : std::initializer_list<QWidget *>{card, view.chartCard(), chip, view.tableSection()}) {
            // Visibility is asked relative to the scrolled content, so a part further down the
            // page than the window reaches still counts as shown.
            EXPECT_TRUE(part->isVisibleTo(view.scrollArea()->widget())) << part->metaObject()->className();
            // A widget whose updates are turned off can be visible and have a size, and yet leave
            // a blank area.
            EXPECT_TRUE(part->updatesEnabled()) << part->metaObject()->className() << " is never painted";
            EXPECT_GT(part->width(), 0) << part->metaObject()->className();
            EXPECT_GT(part->height(), 0) << part->metaObject()->className();
        }
        EXPECT_LT(top(card), top(view.chartCard()));
        EXPECT_LT(top(view.chartCard()), top(chip));
        EXPECT_LT(top(chip), top(view.tableSection()));
    }

    // Handed to the views and sheets in place of a centre of their own, so a test can read,
    // dismiss or retry their toasts here.
    ErrorToastCenter m_toasts;
};

// A chip tells assistive tools whether it is the selected one, and a click on the selected
// chip that changes nothing leaves it selected.
TEST(TrackingChipAccess, TheSelectedChipSaysSo)
{
    int clicks = 0;
    // The fourth value is the selection. The callback merely counts, like a store that takes the
    // click and changes nothing.
    TrackingChipView chip(TrackingChip{"Top 10", 4, std::nullopt, false, [&clicks] { ++clicks; }});
    chip.show();
    // The interface is fetched once and read again after the chip has changed, so it has to report
    // the current state and not the one at the time of the query.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(&chip);
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(access->state().checkable);
    EXPECT_FALSE(access->state().checked);
    EXPECT_EQ(access->text(QAccessible::Name), "Top 10, 4");

    // setChip replaces the whole content, the callback included, so the callback is passed again.
    chip.setChip(TrackingChip{"Top 10", 4, std::nullopt, true, [&clicks] { ++clicks; }});
    EXPECT_TRUE(access->state().checked);
    // A plain checkable button flips itself when clicked. The chip has to keep the selection it
    // was given until new content says otherwise.
    chip.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(access->state().checked) << "the store did not change the selection";
}

TEST_F(TrackingScreens, ExportWritesWhatTheTableShows)
{
    connectAppStoreConnect();
    makeApp();
    // The keywords are tracked before the view is made, so its first load finds them and shows the
    // table instead of the empty state.
    await(app().requests().track({"fitness tracker", "step counter"}, ownApp));
    TrackedKeywordsView view(app(), m_toasts);
    view.resize(1100, 900);
    view.show();
    // The store being ready doesn't mean that the widgets show it: the change signals are
    // coalesced, so the flush after the wait is needed before the table is read.
    ASSERT_TRUE(waitUntil([&] { return settled(view.store()); }));
    flush();

    TempDir folder;
    QString suggested;
    // These callbacks take the place of the dialogs, which would otherwise wait for a user. The
    // first one records the suggested name and picks the path, the last one fails the test if an
    // error is reported.
    view.setExportPanels({[&](QWidget *, const QString &name, Exporter::Format) -> std::optional<QString> {
                              suggested = name;
                              return folder.file("out.csv");
                          },
                          [](QWidget *, const QString &) { return true; },
                          [](QWidget *, const UserFacingError &) { ADD_FAILURE() << "the write failed"; }});
    view.tableSection()->exportButton()->click();
    EXPECT_EQ(suggested, "orvane-tracking-US.csv");
    // The save is confirmed with the file's name; a cancelled one says nothing.
    ASSERT_TRUE(m_toasts.toast());
    EXPECT_EQ(m_toasts.toast()->kind, ToastKind::Success);
    EXPECT_EQ(m_toasts.toast()->message, "Exported to out.csv.");
    // Dismissed here so that the last check of the test, that a cancelled export leaves no toast,
    // doesn't find this one.
    m_toasts.dismiss();
    QFile written(folder.file("out.csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::vector<QStringList> lines = CSV::parse(QString::fromUtf8(written.readAll()));
    // The heading and at least one line for each of the two keywords.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0][0], "keyword");

    // Each keyword's last line carries the row's own figures as the table shows them.
    for (const QStringList &row : tableTexts(*view.tableSection())) {
        const QStringList *last = nullptr;
        // A keyword can have several lines in the file. The pointer is overwritten at every match,
        // so after the loop it stands on the last one.
        for (const QStringList &line : lines) {
            if (line[0] == row[TrackingTableModel::Keyword])
                last = &line;
        }
        ASSERT_TRUE(last) << row[0].toStdString();
        // The table writes a rank as "#12" and the file as "12". A cell without the sign has no
        // rank, and the file's field must then be empty.
        const QString rank = row[TrackingTableModel::Rank];
        EXPECT_EQ(rank.startsWith('#') ? rank.mid(1) : QString(), (*last)[4]) << rank.toStdString();
        EXPECT_EQ(row[TrackingTableModel::Listing], (*last)[9]);
        EXPECT_EQ(row[TrackingTableModel::Difficulty], (*last)[8]);
        // An unknown top app is a dash in the table but an empty field in the file.
        EXPECT_EQ(row[TrackingTableModel::TopApp], (*last)[10].isEmpty() ? "\u2014" : (*last)[10]);
    }

    // No path means that the user cancelled: nothing may be written, and neither a success nor an
    // error may be reported.
    view.setExportPanels({[](QWidget *, const QString &, Exporter::Format) -> std::optional<QString> { return std::nullopt; },
                          [](QWidget *, const QString &) { return true; },
                          [](QWidget *, const UserFacingError &) { ADD_FAILURE() << "nothing written"; }});
    view.tableSection()->exportButton()->click();
    EXPECT_FALSE(m_toasts.toast());
}

// Narrowing the window while the dashboard shows lays it out again at once: every stat card,
// the chart's range control and the search field stay whole, as after a fresh opening.
TEST_F(TrackingScreens, TheDashboardFollowsTheWindowAsItNarrows)
{
    connectAppStoreConnect();
    makeApp();
    await(app().requests().track({"fitness tracker", "step counter"}, ownApp));
    // The room the shell leaves for its content at two window sizes. It is measured with m_root,
    // so the state has to exist by now.
    const QSize wide = shellContentSize(*m_root, QSize(1280, 820));
    const QSize least = shellContentSize(*m_root, QSize(980, 641));
    ASSERT_FALSE(wide.isEmpty());
    ASSERT_FALSE(least.isEmpty());
    TrackedKeywordsView view(app(), m_toasts);
    view.resize(wide);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return settled(view.store()); }));
    flush();
    ASSERT_EQ(view.shows(), TrackedKeywordsView::Shows::Dashboard);

    // The same view is resized, not a new one opened, because the test is about a layout that
    // already exists. Only the flush stands between the resize and the checks.
    view.resize(least);
    flush();
    renderToPNG(view, "tracking-narrowed-980x641", least);
    std::vector<QWidget *> parts{view.chartCard()->rangePicker(), view.searchField()};
    for (QWidget *card : view.statCards()) {
        // Hidden cards are left out, so the count below proves that four are showing: the range
        // control, the search field and four cards make six parts.
        if (!card->isHidden())
            parts.push_back(card);
    }
    ASSERT_EQ(parts.size(), 6u) << "four stat cards";
    for (QWidget *part : parts) {
        // The answer is the reason a part can't be reached, or nothing when it is whole, so a
        // failure prints what is in the way.
        const std::optional<QString> why = whyNotReachable(*part, view);
        EXPECT_FALSE(why) << why.value_or("").toStdString();
    }

    // The table's last columns lie past its right edge there: its scroll bar says so, below
    // the rows it leaves whole.
    QTableView *table = view.tableSection()->table();
    // The scroll bar is only worth checking if the columns really are wider than the table, so
    // that is made sure of first.
    ASSERT_GT(table->horizontalHeader()->length(), table->viewport()->width());
    EXPECT_TRUE(table->horizontalScrollBar()->isVisible());
    // The height of a two-row table includes the header, which the viewport does not, so it is
    // taken off. Two pixels of slack remain.
    EXPECT_GE(table->viewport()->height(), TrackingTableModel::tableHeight(2) - table->horizontalHeader()->height() - 2);
    // Grabbing the scrolled content instead of the view also keeps the parts outside the window in
    // the picture.
    view.scrollArea()->widget()->grab().save(shotsFolder() + "/tracking-narrowed-980x641-whole.png");
}

// A failed save keeps the sheet open with what was typed and is the sheet's toast, in room the
// sheet makes below its buttons: the engine's refusal of a keyword in its own words (the limit),
// any other failure as the app words it. Nothing of it is drawn inline, and each failed press
// toasts again.
TEST_F(TrackingScreens, AFailedSaveIsTheSheetsToastBelowItsButtons)
{
    // Far beyond the 100 characters the engine accepts. It is added after a valid keyword, so the
    // text as a whole has to survive the refusal.
    const QString huge(10000, u'k');
    const struct {
        const char *name;
        bool realEngine;
        QString text;
        std::optional<QString> shown; // none: worded by the app
    } cases[] = {
        {"the engine stopped", false, "focus timer", std::nullopt},
        {"a keyword of 10,000 characters", true, "focus timer, " + huge,
         QString("A keyword can be at most 100 characters.")},
    };
    // Both cases run in one fixture, and the second replaces m_root. TearDown waits for the
    // engines of the m_root it finds, so with the engine case last its process is waited for.
    for (const auto &c : cases) {
        storeApps({ownApp});
        // Only adding a keyword fails. Other calls get an empty object, so the error the sheet
        // shows comes from the save and not from loading.
        AppState::Demo demo = [](const QString &tool, const JSONValue::Object &) -> JSONValue {
            // The sheet's keywords are added as they are checked, in one call.
            if (tool == "track_keyword")
                throw EngineError::processExited("Engine unavailable");
            return JSONValue::object({});
        };
        if (c.realEngine) {
            makeApp();
        } else {
            m_root = makeRoot(false, std::nullopt, demo);
            m_app = m_root->appContext();
        }
        // The centre is shared by the cases, and the first one ends with its second toast still
        // up.
        m_toasts.dismiss();
        TrackKeywordsSheet sheet(app(), ownApp, "Pulse", [] { ADD_FAILURE() << "nothing was added"; }, m_toasts);
        sheet.show();
        sheet.setText(c.text);
        flush();
        // Measured with the text already in place, so that any growth found later is due to the
        // toast and not to what was typed.
        const int plainHeight = sheet.height();
        ToastHost *host = sheet.findChild<ToastHost *>();
        ASSERT_TRUE(host) << c.name;
        // While the card is still moving, its geometry isn't the final one, and the overlap checks
        // below would depend on the moment.
        const auto cardAtRest = [&] { return host->card() && host->card()->isVisible() && !host->isAnimating(); };

        // The save is started and awaited directly, so it has ended when this returns. The flush
        // then lets the sheet show the outcome.
        await(sheet.add());
        flush();
        EXPECT_TRUE(sheet.isVisible()) << c.name;
        EXPECT_FALSE(sheet.busy()) << c.name;
        EXPECT_EQ(sheet.text(), c.text) << c.name;
        ASSERT_TRUE(sheet.error()) << c.name;
        // For a failure worded by the app no text is fixed here. It is enough that the sheet's
        // error and its toast agree.
        if (c.shown) {
            EXPECT_EQ(*sheet.error(), *c.shown) << c.name;
        }
        ASSERT_TRUE(waitUntil(cardAtRest)) << c.name;
        EXPECT_EQ(host->card()->message(), *sheet.error()) << c.name;
        const QRect card = host->card()->geometry();
        EXPECT_TRUE(sheet.rect().contains(card)) << c.name;
        EXPECT_GT(sheet.height(), plainHeight) << c.name << ": the sheet makes room for its toast";
        for (QWidget *control :
             std::initializer_list<QWidget *>{sheet.field(), sheet.trackButton(), sheet.cancelButton()}) {
            EXPECT_FALSE(control->geometry().intersects(card))
                << c.name << ": the toast covers " << control->metaObject()->className();
        }
        // The toast host is a child of the sheet, so the search finds the toast's own labels too.
        // They hold the message rightly and are skipped.
        for (QLabel *label : sheet.findChildren<QLabel *>()) {
            if (!host->card()->isAncestorOf(label)) {
                EXPECT_NE(label->text(), *sheet.error()) << c.name << ": nothing of it inline";
            }
        }
        // The rest, closing the toast and failing a second time, is checked with the in-process
        // backend alone.
        if (c.realEngine) {
            renderToPNG(sheet, "tracking-add-keywords-too-long", sheet.size());
            continue;
        }
        renderToPNG(sheet, "tracking-add-keywords-failed", sheet.size());
        m_toasts.dismiss();
        // The height is compared once the card has gone and the animation has ended, since the
        // sheet may still be shrinking before that.
        ASSERT_TRUE(waitUntil([&] { return !host->card() && !host->isAnimating(); }));
        EXPECT_EQ(sheet.height(), plainHeight) << "the room goes with the toast";
        await(sheet.add());
        ASSERT_TRUE(waitUntil(cardAtRest)) << "a second failed press toasts again";
    }
}

TEST_F(TrackingScreens, LoadingPlaceholderThenEmptyStateWithSuggestions)
{
    // An app with nothing tracked yet, so the load ends in the empty state and its ideas and not
    // in the dashboard.
    standard()->set("myApps", JSONValue(JSONValue::Array{
        SavedApp{987654321, "Pulse - Fitness Tracker", "Someone", std::nullopt, std::nullopt}.encode()}));
    makeApp();
    TrackedKeywordsView view(app(), m_toasts);
    view.resize(1100, 800);
    view.show();
    // Read before the event loop runs again, so no answer can have been delivered yet.
    EXPECT_TRUE(view.store().loading());
    QApplication::processEvents();
    // The events just processed may already have brought the answer. The placeholder is checked
    // only if the load is still going on, or the test would depend on the engine's speed.
    if (view.store().loading()) {
        EXPECT_EQ(view.shows(), TrackedKeywordsView::Shows::Placeholder);
        renderToPNG(view, "tracking-loading", QSize(1100, 800));
    }
    // The empty state can stand before its ideas have arrived, so both are waited for.
    ASSERT_TRUE(waitUntil([&] { return !view.store().loading() && view.store().suggestionsLoaded(); }));
    flush();
    EXPECT_EQ(view.shows(), TrackedKeywordsView::Shows::EmptyState);
    TrackingEmptyState &empty = *view.emptyStateSection();
    EXPECT_EQ(empty.shows(), TrackingEmptyState::Shows::Ideas);
    ASSERT_EQ(empty.trackButtons().size(), view.store().suggestions().size());
    ASSERT_TRUE(empty.trackAllButton());
    renderToPNG(view, "tracking-empty-suggestions", QSize(1100, 800));

    // One "Track": that row reads "Tracking…", every button is disabled until it ends.
    empty.trackButtons()[0]->click();
    // The engine is still at work after this, so the checks that follow see the row in the middle
    // of its request.
    flush();
    EXPECT_EQ(empty.trackButtons()[0]->text(), "Tracking\u2026");
    EXPECT_FALSE(empty.trackAllButton()->isEnabled());
    EXPECT_FALSE(empty.trackButtons()[1]->isEnabled());
    // The first tracked keyword is enough to replace the empty state with the dashboard.
    ASSERT_TRUE(waitUntil([&] { return view.shows() == TrackedKeywordsView::Shows::Dashboard; }));
    ASSERT_TRUE(m_toasts.toast());
    EXPECT_EQ(m_toasts.toast()->kind, ToastKind::Success);

    // The whole dashboard comes up at once: cards, chart and filters above the table.
    ASSERT_TRUE(waitUntil([&] { return settled(view.store()); }));
    flush();
    const QImage drawn = renderToPNG(view, "tracking-first-keyword", QSize(1100, 800));
    expectWholeDashboard(view);
    // The picture is of the whole view, so the centre of the card is turned into the view's
    // coordinates before the pixel is read.
    const QPoint card = view.statCards().first()->mapTo(&view, view.statCards().first()->rect().center());
    // Visibility and size don't prove that anything was painted. The surface colour at the card's
    // centre does.
    EXPECT_EQ(drawn.pixelColor(card).rgb(), Theme::shared().color(Theme::surface).rgb()) << "the card is drawn";
}

TEST_F(TrackingScreens, NoAppAndFailedLoad)
{
    // No app at all: only "Add your app first", and its action opens Overview.
    standard()->set("myApps", JSONValue(JSONValue::Array{}));
    {
        // Without an app there is no app state to select, so the view gets the root itself. The
        // block ends both before the second half builds another root.
        auto root = makeRoot(false);
        TrackedKeywordsView view(*root, m_toasts);
        renderToPNG(view, "tracking-no-app", QSize(1000, 600));
        EXPECT_EQ(view.shows(), TrackedKeywordsView::Shows::NoApp);
        view.noAppState()->actionButton()->click();
        EXPECT_EQ(root->navigation().route(), Route(Route::Overview));
        // The action only navigates; it must not select an app.
        EXPECT_EQ(root->selectedAppID(), std::nullopt);
    }

    // The keyword list fails: the empty state (not the placeholder) and one error toast whose
    // retry loads again.
    storeApps({ownApp});
    // Counts the requests for the keyword list, which is how the retry is recognised at the end.
    int lists = 0;
    AppState::Demo demo = [&lists](const QString &tool, const JSONValue::Object &) -> JSONValue {
        if (tool == "watch_list") {
            ++lists;
            throw EngineError::processExited("The engine stopped");
        }
        return JSONValue::object({});
    };
    m_root = makeRoot(false, std::nullopt, demo);
    m_app = m_root->appContext();
    // The view only reports to the toast centre. Drawing the toast takes a host, so the view is
    // placed in a window that has one.
    QWidget window;
    ToastHost *host = toastHost(&window, m_toasts);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new TrackedKeywordsView(app(), m_toasts);
    layout->addWidget(view);
    window.resize(1000, 600);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return m_toasts.toast().has_value(); }));
    EXPECT_EQ(view->shows(), TrackedKeywordsView::Shows::EmptyState);
    // The suggestions count as loaded although the list failed; otherwise the empty state would go
    // on waiting for them.
    EXPECT_TRUE(view->store().suggestionsLoaded());
    EXPECT_EQ(m_toasts.toast()->kind, ToastKind::Error);
    ASSERT_TRUE(m_toasts.toast()->retry);
    ASSERT_TRUE(waitUntil([&] { return host->card() && !host->isAnimating(); }));
    renderToPNG(window, "tracking-error", QSize(1000, 600));
    // Compared with the count so far and not with a fixed number, as the first load may ask more
    // than once.
    const int before = lists;
    m_toasts.retry();
    ASSERT_TRUE(waitUntil([&] { return lists > before; }));
}

// The demo backend's answers for many keywords with two months of daily checks each.
struct ManyKeywords {
    static constexpr int count = 5000;
    static constexpr int days = 60;
    QByteArray watchList;
    // The history of keyword k stands at index k; the demo backend relies on that.
    std::vector<QByteArray> histories;

    // The number at the end is how the demo backend finds the history again.
    static QString text(int index) { return QString("keyword %1").arg(index); }

    // The answers are put together as JSON text once, so the backend has only to parse the one it
    // is asked for.
    ManyKeywords()
    {
        QByteArray list = R"({"keywords":[)";
        for (int k = 0; k < count; ++k)
            list += (k ? "," : "") + (R"({"app_id":"100000001","country":"US","keyword":")" + text(k).toUtf8() + "\"}");
        watchList = list + "]}";
        const QDateTime start = QDateTime(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC);
        for (int k = 0; k < count; ++k) {
            QByteArray history = R"({"series":[{"app_id":100000001,"points":[)";
            for (int d = 0; d < days; ++d) {
                // Spreads the ranks over 1 to 80 and moves them by one to five places a day.
                // Keyword 3 on day 2 gets 1 + (21 + 2 * 4) % 80 = 30. Ranks past 60 are left out
                // below, as for keyword 10 on day 0 with 71, so the lists also hold checks without
                // a position.
                const int position = 1 + (k * 7 + d * (k % 5 + 1)) % 80;
                history += (d ? "," : "") + (R"({"ts":")" + start.addDays(d).toString(Qt::ISODate).toUtf8() +
                                             R"(","results_checked":100)" +
                                             (position <= 60 ? R"(,"position":)" + QByteArray::number(position)
                                                             : QByteArray()) +
                                             R"(,"top3":["Lumen","Snap"]})");
            }
            history += R"(]}],"volume_by_country":{"US":{"band":"medium","score":)" + QByteArray::number(k % 100) +
                       R"(,"confidence":"low"}}})";
            histories.push_back(history);
        }
    }
};

TEST_F(TrackingScreens, FiveThousandKeywordsScroll)
{
    // Static, so the backend's lambda can use it without a capture and it outlives the state,
    // which is destroyed only in TearDown. It is built when this test runs: 5,000 keywords with 60
    // checks, 300,000 in all.
    static const ManyKeywords answers;
    storeApps({ownApp});
    AppState::Demo demo = [](const QString &tool, const JSONValue::Object &arguments) -> JSONValue {
        if (tool == "watch_list")
            return JSONValue::parse(answers.watchList);
        if (tool == "get_keyword_history")
            return TrackingAPI::historyAnswer(arguments, [](const QString &keyword) {
                // The part after the first space is the index: "keyword 42" gives 42.
                return JSONValue::parse(answers.histories[std::size_t(keyword.section(' ', 1).toInt())]);
            });
        return JSONValue::object({});
    };
    // The backend has no difficulties to give, so they are put into the cache beforehand, with
    // values from 0 to 100. This has to follow the fixture's constructor, which empties the cache.
    for (int k = 0; k < ManyKeywords::count; ++k)
        TrackingCache::difficulty().insert(TrackingCache::key("US", ManyKeywords::text(k)), k % 101);
    m_root = makeRoot(false, std::nullopt, demo);
    m_app = m_root->appContext();

    TrackedKeywordsView view(app(), m_toasts);
    view.resize(1200, 1200);
    view.show();
    // The row count is part of the condition because a settled store alone doesn't say that the
    // full list has arrived. The long limit allows for the size of the list.
    ASSERT_TRUE(waitUntil([&] { return settled(view.store()) && view.store().items().size() == ManyKeywords::count; },
                          120000));
    flush();
    QTableView &table = *view.tableSection()->table();
    EXPECT_EQ(view.tableSection()->model()->rowCount(), ManyKeywords::count);
    // The table keeps this height and scrolls inside itself instead of growing with its rows.
    EXPECT_EQ(table.height(), 440);
    EXPECT_TRUE(table.alternatingRowColors()) << "15 or more keywords: striped rows";
    // Counts the table's fixed parts, such as headers and scroll bars. Cells with widgets of their
    // own would bring thousands.
    EXPECT_TRUE(table.findChildren<QWidget *>().size() < 50) << "no widget per row";
    EXPECT_EQ(view.tableSection()->footerLabel()->text(), "5000 of 5000 keywords");
    EXPECT_EQ(view.statCards()[0]->card().value, "5000");
    renderToPNG(view, "tracking-dashboard-5000", QSize(1200, 1200));

    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
    // Paints at once, so that drawing at the far end is exercised before the row is looked up.
    table.viewport()->repaint();
    // Two pixels above the lower edge lies the last row, index 4999, so the end of the list can be
    // scrolled fully into reach.
    EXPECT_EQ(table.rowAt(table.viewport()->height() - 2), ManyKeywords::count - 1);
    renderToPNG(view, "tracking-dashboard-5000-scrolled", QSize(1200, 1200));
}

TEST_F(TrackingScreens, HeaderArrangementAndDisabledWithoutApp)
{
    // An empty list of apps leaves nothing selected, which is what disables the button and keeps
    // the sheet from opening.
    standard()->set("myApps", JSONValue(JSONValue::Array{}));
    auto root = makeRoot(false);
    TrackingHeaderActions header(*root, m_toasts);
    header.show();
    EXPECT_TRUE(header.checkedLabel()->isHidden());
    EXPECT_FALSE(header.trackButton()->isEnabled());
    EXPECT_EQ(header.openSheet(), nullptr) << "no app to add keywords to";
    // The time of the last check is set from outside and needs no app. Thirty seconds ago still
    // reads as just now.
    header.setLastChecked(QDateTime::currentDateTimeUtc().addSecs(-30));
    EXPECT_EQ(header.checkedText()->text(), "Last checked just now");
    // The preferred size has room for one row, the minimum size below does not, so the two hints
    // bring out both arrangements without fixed widths.
    header.resize(header.sizeHint());
    QApplication::processEvents();
    EXPECT_FALSE(header.isStacked());
    renderToPNG(header, "tracking-header-row", header.sizeHint());
    header.resize(header.minimumSizeHint());
    QApplication::processEvents();
    EXPECT_TRUE(header.isStacked());
    // Stacked, the button stands above the time of the last check, and both end at the same right
    // edge.
    EXPECT_LT(header.trackButton()->geometry().top(), header.checkedLabel()->geometry().top());
    EXPECT_EQ(header.trackButton()->geometry().right(), header.checkedLabel()->geometry().right());
    renderToPNG(header, "tracking-header-stacked", header.minimumSizeHint());
}

} // namespace
