/*
 * Checks the review explorer from its plain rules up to the widgets. The first tests call free
 * functions for statistics, filtering, sorting and CSV text on fixed reviews. Two more take
 * filtered() as the reference and require the table proxy to show the same ids in the same order.
 * The fixture tests then run a ReviewsStore against a HeldEngine, which answers a call only when
 * the test says so, and read the result from a ReviewExplorerView. There the order matters: set
 * the app, start the store, answer the call, wait until loading ends, and only then select or
 * filter.
 */
#include "ReviewsFixture.h"

#include "Kit/EmptyState.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/MetricCard.h"
#include "Reviews/ReplyDraftEditor.h"
#include "Reviews/ReviewExplorer.h"
#include "Reviews/ReviewExplorerView.h"
#include "Reviews/ReviewTableModel.h"
#include "Reviews/StatRow.h"
#include "Kit/Panel.h"
#include "Rules/CSV.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include <gtest/gtest.h>

namespace Orvane::Testing {
namespace {

using namespace ReviewExplorer;
using Explorer = ReviewsTest;

// Reduces reviews to their ids without sorting them, so a comparison fails on a wrong order as
// well as on a wrong set.
std::vector<QString> ids(const std::vector<Review> &reviews)
{
    std::vector<QString> out;
    for (const Review &r : reviews)
        out.push_back(r.id);
    return out;
}

// The sample holds 2, 1, 1, 1 and 2 reviews for one to five stars plus one unrated, so the star
// slots add up to 7 while the total is 8. The average divides by all 8: 2 + 2 + 3 + 4 + 10 = 21,
// and 21 / 8 = 2.625 shows as "2.6".
TEST(ReviewStatistics, CountsSharesAndTheSampleWindow)
{
    const std::vector<Review> eight = sampleReviews();
    const Stats got = stats(eight);
    EXPECT_EQ(got.counts, (std::array<int, 6>{0, 2, 1, 1, 1, 2})) << "a rating of 0 counts in no star row";
    EXPECT_EQ(got.total, 8);
    EXPECT_EQ(QString::asprintf("%.1f", got.average), "2.6") << "21 over 8, the unrated review included";
    // Four and five stars together are 1 + 2 = 3 of 8, or 37.5%, which rounds up to 38%. The total
    // of zero further down must give "0%" instead of dividing.
    EXPECT_EQ(percentText(got.counts[4] + got.counts[5], got.total), "38%");
    EXPECT_EQ(percentText(1, 8), "13%") << "halves away from zero";
    EXPECT_EQ(percentText(0, 0), "0%");

    const QDateTime now = march15();
    struct Window {
        std::vector<Review> reviews;
        QString text;
    };
    // The oldest readable date sets the window, counted back from the fixed day, so February 13 to
    // March 15 gives 30 days. An unreadable date counts as none, and in the last case the undated
    // review "b" leaves the window as it is. Without a single usable date the text falls back to
    // "recent".
    const std::vector<Window> windows{
        {{}, "recent"},
        {{review("a", 5, "", "", "1", "not a date")}, "recent"},
        {{review("a", 5, "", "", "1", "2025-03-14T22:00:00Z")}, "last 1 day"},
        {{review("a", 5, "", "", "1", "2025-03-13T09:00:00Z")}, "last 2 days"},
        {{review("a", 5, "", "", "1", "2025-02-13T10:00:00Z"), review("b", 1, "", "")}, "last 30 days"},
    };
    for (const Window &window : windows)
        EXPECT_EQ(windowText(window.reviews, now), window.text) << window.text.toStdString();
    EXPECT_EQ(sampleLine(eight, now), "8 reviews \u00B7 last 14 days");
}

TEST(ReviewStatistics, ThemeCountsKeepOnlyPositiveWholeCounts)
{
    // Counts may arrive as numbers or as numeric strings, so "3" is kept while "many", 0 and -2
    // are dropped. Three of the six keys remain, and they come back largest first rather than in
    // JSON order.
    const JSONValue themes = JSONValue::parse(QByteArray(
        R"({"pricing": 7, "ads": 0, "support": "many", "bugs_crashes": "3", "sync": -2, "missing_features": 12})"));
    const auto got = themeCounts(themes);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::pair<QString, std::int64_t>{"missing_features", 12}));
    EXPECT_EQ(got[1], (std::pair<QString, std::int64_t>{"pricing", 7}));
    EXPECT_EQ(got[2], (std::pair<QString, std::int64_t>{"bugs_crashes", 3}));
    EXPECT_TRUE(themeCounts(JSONValue()).empty());
    EXPECT_EQ(themeWord("pricing"), "price");
    EXPECT_EQ(themeWord("bugs_crashes"), "crash");
    // A key without a word of its own comes back unchanged, so a search for an unfamiliar theme
    // still has a term to use.
    EXPECT_EQ(themeWord("login_issues"), "login_issues");
}

TEST(ReviewFilters, EachFilterAndTheirCombinations)
{
    const std::vector<Review> all = sampleReviews();
    struct Case {
        const char *name;
        // The members are, in order, the optional id set, the star rating and the search text. A
        // rating of 0 means any rating, and a missing id set lets everything through, unlike a set
        // that is present but empty.
        Filters filters;
        SortOrder order;
        std::vector<QString> expected;
    };
    // The default order is by date, newest first. Filters only remove rows and the sort alone
    // decides the sequence: the id set names r7 before r2, yet r2 comes first, and the id "gone",
    // which no review has, is simply ignored.
    const std::vector<Case> cases{
        {"everything, newest first, the undated last", {}, {}, {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}},
        {"oldest first puts the undated first", {}, {Column::Date, true}, {"r8", "r7", "r6", "r5", "r4", "r3", "r2", "r1"}},
        {"one star", {std::nullopt, 1, {}}, {}, {"r2", "r7"}},
        {"search in any case, title or text", {std::nullopt, 0, "CRASH"}, {}, {"r2", "r3", "r7"}},
        {"search and rating together", {std::nullopt, 2, "crash"}, {}, {"r3"}},
        {"search finds titles", {std::nullopt, 0, "love it"}, {}, {"r1"}},
        {"the version is not searched", {std::nullopt, 0, "2.1"}, {}, {}},
        {"ids of a finding", {IdFilter{"Crashes", {"r7", "r2", "gone"}}, 0, {}}, {}, {"r2", "r7"}},
        {"ids with a search", {IdFilter{"Crashes", {"r7", "r2"}}, 0, "launch"}, {}, {"r7"}},
        {"an empty id set lets nothing through", {IdFilter{"None", {}}, 0, {}}, {}, {}},
        {"rating, highest first; ties keep the engine's order", {}, {Column::Rating, false},
         {"r1", "r6", "r4", "r5", "r3", "r2", "r7", "r8"}},
        {"version ascending, ties in engine order", {std::nullopt, 0, {}}, {Column::Version, true},
         {"r4", "r5", "r6", "r7", "r1", "r2", "r3", "r8"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(filtered(all, c.filters, c.order)), c.expected) << c.name;
}

// The proxy has its own path to the rows, so it is compared with filtered() instead of a
// hand-written list. A change to the rule then has to reach both.
TEST(ReviewFilters, TheTableProxyShowsWhatTheRuleKeeps)
{
    const std::vector<Review> all = sampleReviews();
    ReviewTableModel model;
    model.setReviews(QList<Review>(all.begin(), all.end()));
    ReviewFilterProxy proxy(&model);
    for (const auto &[filters, order] : std::vector<std::pair<Filters, SortOrder>>{
             {{}, {}}, {{std::nullopt, 0, "crash"}, {Column::Rating, true}}, {{std::nullopt, 5, {}}, {Column::Title, true}}}) {
        proxy.setFilters(filters);
        proxy.setOrder(order);
        EXPECT_EQ(ids(proxy.shown()), ids(filtered(all, filters, order)));
    }
}

// The table works from case-folded copies and sort ranks made once per set of reviews, and a
// search that extends the last one only looks again at what that one matched: whatever is typed,
// in whatever order, the rows and their order are the rule's.
TEST(ReviewFilters, TheTableProxyKeepsTheRuleWhileTypingSortingAndReloading)
{
    // These rows are hard on case folding and on sorting: sharp s against "ss", dotted and dotless
    // i, final sigma, letters outside the basic plane and combining accents. Reviews a, b and g
    // share one date and several share version 2.0, which exposes unstable ties. Review c carries
    // an offset, so its instant is 03:00 UTC, not 08:00.
    const std::vector<Review> tricky{
        review("a", 5, "Straße", "Geht gut, STRASSE frei", "2.0", "2025-03-01T10:00:00Z"),
        review("b", 1, "ISTANBUL", "İstanbul crashes on launch", "2.0", "2025-03-01T10:00:00Z"),
        review("c", 3, "ıstanbul", "Crash \U0001F600 after the update", "1.9", "2025-02-28T08:00:00+05:00"),
        review("d", 0, "ΣΟΦΙΑ", "σοφιας and σοφια", QString::fromUtf8("\u2014"), "not a date"),
        review("e", 4, "\U00010400 Deseret", "lower \U00010428", "10.1"),
        review("f", 2, "Ｆｕｌｌ ｗｉｄｔｈ", "CAFÉ and cafe\u0301", "2.0", "2025-03-02T00:00:00Z"),
        review("g", 5, "straẞe", "café crash", "1.9", "2025-03-01T10:00:00Z"),
        review("h", 1, "", "", "2.0"),
        review("i", 3, "Dark mode", "crash crash, \U0001F600\U0001F600", "2.0", "2025-01-05T12:00:00Z"),
    };
    // In this order, so some searches extend the one before and some do not.
    const QStringList typed{"", "c", "cr", "cra", "crash", "rash", "crash \U0001F600", "\U0001F600", "s", "st", "str",
                            "stra", "straß", "STRAẞE", "strasse", "i", "ı", "İ", "ist", "σ", "ς", "Σοφ", "\U00010400",
                            "\U00010428", "ｆｕｌｌ", "FULL", "café", "CAFÉ", "e\u0301", "zzz", "z", ""};
    const std::vector<SortOrder> orders{{Column::Date, false}, {Column::Date, true}, {Column::Rating, false},
                                        {Column::Rating, true}, {Column::Title, true}, {Column::Title, false},
                                        {Column::Text, true}, {Column::Version, false}, {Column::Version, true}};
    ReviewTableModel model;
    ReviewFilterProxy proxy(&model);
    // The first comparison in the loop below expects orders.back(), so the proxy needs that order
    // before any reviews arrive.
    proxy.setOrder(orders.back());
    // The same model and proxy serve all three sets: the rows as given, reversed, and only the
    // first four. Reversing changes the engine order that ties fall back on, and the shorter set
    // would expose row numbers left over from a longer one.
    for (const std::vector<Review> &all :
         {tricky, std::vector<Review>(tricky.rbegin(), tricky.rend()), std::vector<Review>(tricky.begin(), tricky.begin() + 4)}) {
        // A new set of reviews under the last search and order: nothing of the old set's is kept.
        model.setReviews(QList<Review>(all.begin(), all.end()));
        // From the second set on, the filters still in force are the id filter set at the end of
        // the previous round, so the new rows must be matched against it without another
        // setFilters call.
        EXPECT_EQ(ids(proxy.shown()), ids(filtered(all, proxy.filters(), orders.back())));
        for (const SortOrder &order : orders) {
            for (const int rating : {0, 1}) {
                for (const QString &search : typed) {
                    const Filters filters{std::nullopt, rating, search};
                    proxy.setFilters(filters);
                    proxy.setOrder(order);
                    // Each set goes through 9 orders, 2 ratings and 32 searches, 576 combinations.
                    // The assertion ends the test at the first mismatch, and the message names the
                    // combination that led to it.
                    ASSERT_EQ(ids(proxy.shown()), ids(filtered(all, filters, order)))
                        << "search \"" << search.toStdString() << "\", rating " << rating << ", column "
                        << int(order.column) << (order.ascending ? " ascending" : " descending");
                }
            }
        }
        // The order is still orders.back() from the last turn of the loops. Reviews c and i both
        // contain "crash" and pass in the full sets; in the set of four only c is there, and "zz"
        // matches no review in any of them.
        const Filters byID{IdFilter{"Finding", {"c", "i", "zz"}}, 0, "crash"};
        proxy.setFilters(byID);
        EXPECT_EQ(ids(proxy.shown()), ids(filtered(all, byID, orders.back())));
    }
}

// The offset date 14:00+02:00 is written as 12:00Z. A review without a date gets an empty field,
// while a missing version keeps its dash. The title's leading apostrophe exists only in the raw
// text: CSV::parse takes it off again, so the parsed title equals the original.
TEST(ReviewExport, RowsInTableOrderDatesInUTC)
{
    const std::vector<Review> rows{review("a", 4, "=SUM(A1)", "Nice, \"really\"", "2.0", "2024-05-01T14:00:00+02:00"),
                                   review("b", 1, "No date", "Bad")};
    const QString text = csv(rows);
    const std::vector<QStringList> parsed = CSV::parse(text);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0], (QStringList{"rating", "title", "text", "version", "date"}));
    EXPECT_EQ(parsed[1], (QStringList{"4", "=SUM(A1)", "Nice, \"really\"", "2.0", "2024-05-01T12:00:00Z"}));
    EXPECT_EQ(parsed[2], (QStringList{"1", "No date", "Bad", "\u2014", ""}));
    EXPECT_TRUE(text.contains("'=SUM(A1)")) << "a formula is defused in the file";
    EXPECT_EQ(exportName(42, "US"), "orvane-reviews-42-US.csv");
    EXPECT_EQ(exportName(std::nullopt, "GB"), "orvane-reviews-0-GB.csv");
    // Ten more rows add 536 - 76 = 460, or 46 a row, and beyond that the height stops growing: 40
    // rows get the same 536 as 11.
    EXPECT_EQ(tableHeight(1), 76);
    EXPECT_EQ(tableHeight(11), 536);
    EXPECT_EQ(tableHeight(40), 536);
}

TEST_F(Explorer, LoadedSampleShowsFiguresFiltersAndTheSelectedReview)
{
    AppState &app = state();
    HeldEngine engine;
    plug(app, engine);
    ReviewsStore store(app);
    store.setAppID(42);
    store.start();
    ASSERT_EQ(engine.calls().size(), 1u);
    // The held call is answered by its index, and the wait lets the store take the answer in
    // before its reviews are read.
    engine.answer(0, reviewsAnswer(sampleReviews(), {{"bugs_crashes", 3}, {"pricing", 1}, {"ads", 0}}));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    ASSERT_EQ(store.reviews().size(), 8u);

    ReviewExplorerView view(store, march15);
    view.render();
    EXPECT_EQ(view.metrics()[0]->content().value, "\u2014") << "no store row without an engine";
    EXPECT_EQ(view.metrics()[2]->content().value, "2.6");
    EXPECT_EQ(view.metrics()[3]->content().value, "38%");
    // One and two stars are 2 + 1 = 3 of 8, again 38%. The unrated review is in the total but in
    // neither share.
    EXPECT_EQ(view.metrics()[3]->content().detail, QString("4\u20135\u2605 \u00B7 38% are 1\u20132\u2605"));
    ASSERT_EQ(view.starRows().size(), 5u);
    EXPECT_EQ(view.starRows()[0]->label(), "5 \u2605");
    EXPECT_EQ(view.starRows()[0]->count(), 2);
    // "ads" has a count of 0 and gets no row. A theme's share is its count over the sample size,
    // here 3 of 8, not over the sum of the theme counts.
    ASSERT_EQ(view.themeRows().size(), 2u);
    EXPECT_EQ(view.themeRows()[0]->label(), "Bugs and crashes");
    EXPECT_DOUBLE_EQ(view.themeRows()[0]->share(), 3.0 / 8);
    EXPECT_EQ(view.table()->model()->rowCount(), 8);
    shootBoth(view, "reviews-explorer", {1100, 1300});

    // A theme's row searches for its word; the rating filter stays.
    store.setRatingFilter(1);
    view.themeRows()[0]->click();
    EXPECT_EQ(store.search(), "crash");
    view.render();
    // "crash" alone matches r2, r3 and r7; the rating filter of 1 removes r3, which has two stars.
    EXPECT_EQ(view.table()->model()->rowCount(), 2);
    EXPECT_EQ(view.searchField()->text(), "crash");

    // The selection shows its review with a draft editor; a search that hides it hides the panel.
    store.setSelection(QString("r7"));
    view.render();
    ASSERT_TRUE(view.selectedPanel());
    EXPECT_EQ(view.selectedPanel()->titleLabel()->text(), "Freezes");
    ASSERT_TRUE(view.draftEditor());
    // Hiding r7 does not clear the selection in the store, which is why the panel returns once the
    // search is emptied.
    store.setSearch("stats");
    view.render();
    EXPECT_FALSE(view.selectedPanel());
    store.setSearch("");
    view.render();
    EXPECT_TRUE(view.selectedPanel());

    // Reviews behind an AI finding that are not in the sample: nothing matches, and clearing
    // removes every filter and the selection.
    store.showReviews("Lost streaks", {"x1", "x2"});
    view.render();
    EXPECT_FALSE(view.idStrip()->isHidden());
    // The strip counts the ids it was given, not the rows found, so it says 2 although the table
    // has none to show.
    EXPECT_EQ(view.idStripText()->text(), "Showing the 2 reviews behind \u201CLost streaks\u201D");
    EXPECT_TRUE(view.table()->isHidden());
    EXPECT_FALSE(view.noMatch()->isHidden());
    shootBoth(view, "reviews-explorer-no-match", {1100, 1000});
    // Runs the empty state's callback directly, which must put the ids, the rating and the search
    // back to their defaults in one go.
    view.noMatch()->content().action();
    EXPECT_EQ(store.filters(), Filters{});
    EXPECT_FALSE(store.selection());

    // The export writes what passes, in the table's order.
    store.setRatingFilter(5);
    view.render();
    QString written;
    Exporter::Panels panels;
    const QString path = m_data.file("out.csv");
    // These callbacks stand in for the dialogs, so the export runs without a user. The suggested
    // name is recorded for the check below, and a reported failure fails the test.
    panels.chooseFile = [&](QWidget *, const QString &name, Exporter::Format) -> std::optional<QString> {
        written = name;
        return path;
    };
    panels.confirmReplace = [](QWidget *, const QString &) { return true; };
    panels.showFailure = [](QWidget *, const UserFacingError &) { ADD_FAILURE() << "the write failed"; };
    ASSERT_TRUE(view.exportCSV(panels));
    EXPECT_EQ(written, "orvane-reviews-42-US.csv");
    const std::vector<QStringList> rows = CSV::parse(QString::fromUtf8(m_data.read("out.csv")));
    // Two reviews have five stars, r1 and r6, so the file holds a header and two rows. Index 1 in
    // a row is the title column.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], "Love it");
    EXPECT_EQ(rows[2][1], "Great");
}

TEST_F(Explorer, ReplyDraftsAreKeptPerAppStorefrontAndReview)
{
    AppState &app = state();
    HeldEngine engine;
    plug(app, engine);
    ReviewsStore store(app);
    store.setAppID(42);
    store.start();
    engine.answer(0, reviewsAnswer(sampleReviews()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    store.setSelection(QString("r2"));
    {
        // The view lives in its own scope so that it is destroyed before the stored draft is read
        // and before a second view has to load the text from there.
        ReviewExplorerView view(store, march15);
        ASSERT_TRUE(view.draftEditor());
        EXPECT_FALSE(view.draftEditor()->copyButton()->isEnabled());
        view.draftEditor()->editor()->setPlainText("  \n ");
        EXPECT_FALSE(view.draftEditor()->copyButton()->isEnabled()) << "only white space: nothing to copy";
        view.draftEditor()->editor()->setPlainText("\nThanks, a fix is on the way.\n");
        EXPECT_TRUE(view.draftEditor()->copyButton()->isEnabled());
        view.draftEditor()->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), "\nThanks, a fix is on the way.\n") << "copied untrimmed";
        shootBoth(view, "reviews-selected-draft", {1100, 1500});
    }
    EXPECT_EQ(app.defaults()->value("reviewReplyDraft.42.US.r2"), JSONValue("\nThanks, a fix is on the way.\n"));
    {
        ReviewExplorerView again(store, march15);
        ASSERT_TRUE(again.draftEditor());
        EXPECT_EQ(again.draftEditor()->editor()->toPlainText(), "\nThanks, a fix is on the way.\n");
    }
    // Another storefront holds its own sample and drafts.
    app.navigation().setStorefront("GB");
    // Changing the storefront makes the store ask the engine again, and that call has to arrive
    // before index 1 can be answered.
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    EXPECT_EQ(engine.arguments(1)["country"], JSONValue("GB"));
    engine.answer(1, reviewsAnswer(sampleReviews()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    store.setSelection(QString("r2"));
    ReviewExplorerView gb(store, march15);
    ASSERT_TRUE(gb.draftEditor());
    // The review id is the same r2, but the key now contains GB instead of US, so the earlier
    // draft does not show up here.
    EXPECT_EQ(gb.draftEditor()->editor()->toPlainText(), "");
    EXPECT_EQ(store.replyDraftKey("r2"), QString("reviewReplyDraft.42.GB.r2"));
}

// A share of 0.004 of 200 is 0.8 and is raised to 6 so that it stays visible, though its text
// reads "0%". Zero and negative shares draw nothing, so the minimum applies only above zero.
TEST(StatRowBar, FillHasAMinimumAndNeverOverflows)
{
    EXPECT_EQ(StatRow::fillWidth(0, 200), 0);
    EXPECT_EQ(StatRow::fillWidth(-1, 200), 0);
    EXPECT_EQ(StatRow::fillWidth(0.004, 200), 6);
    EXPECT_EQ(StatRow::fillWidth(0.5, 200), 100);
    EXPECT_EQ(StatRow::fillWidth(1, 200), 200);
    EXPECT_EQ(percentText(0.004), "0%");
    EXPECT_EQ(percentText(0.125), "13%");
}

} // namespace
} // namespace Orvane::Testing
