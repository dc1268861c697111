// The comparison tab, its head-to-head figures and the comparison set the overlap runs against.
#include "CompetitorsFixture.h"
#include "Competitors/CompetitorCompareStore.h"
#include "Competitors/CompetitorSort.h"
#include "Competitors/HeadToHead.h"
#include "State/ComparisonSet.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Verdict = HeadToHead::Verdict;

// Keeps the order of the rows, so comparing the result checks the order as well as the members.
QList<std::int64_t> idsOf(const QList<AppRow> &rows)
{
    QList<std::int64_t> ids;
    for (const AppRow &row : rows)
        ids.append(row.id);
    return ids;
}

// Only id and name are set. The other fields keep their defaults, which the tests below use as
// "figure not known".
AppRow row(std::int64_t id)
{
    AppRow made;
    made.id = id;
    made.name = QString("App %1").arg(id);
    return made;
}

// A missing metric is recorded as a failure without stopping the test, because the fatal gtest
// assertions cannot be used in a function that returns a value. The caller then goes on with an
// empty metric.
HeadToHead::Metric metric(const HeadToHead &panel, const QString &name)
{
    for (const HeadToHead::Metric &m : panel.metrics()) {
        if (m.name == name)
            return m;
    }
    ADD_FAILURE() << "no metric " << name.toStdString();
    return {};
}

// One figure of the panel: the app's and the others' values of a field, and what it reads.
struct FigureCase {
    const char *what;
    QString name;
    // Applied to a fresh row with nothing but id and name, so a case sets just the field it is
    // about.
    std::function<void(AppRow &)> me;
    QList<std::function<void(AppRow &)>> others;
    // 0 compares against the median of the others. They are numbered from 11, so 11 picks the
    // first of them as the rival.
    std::int64_t rivalID;
    QString diff;
    Verdict verdict;
};

// Each case builds its own panel and looks up one metric by name. Text and verdict are checked
// apart because they can differ: with neither price known the text is "Same" but the verdict
// Unknown, and against zero ratings the text is a dash but the verdict Better.
TEST(HeadToHeadFigures, EachMetricAgainstTheMedianOrARival)
{
    auto rating = [](double v) { return [v](AppRow &r) { r.rating = v; }; };
    auto count = [](double v) { return [v](AppRow &r) { r.ratingCount = v; }; };
    auto days = [](double v) { return [v](AppRow &r) { r.daysSinceUpdate = v; }; };
    auto size = [](double v) { return [v](AppRow &r) { r.sizeMB = v; }; };
    auto none = [](AppRow &) {};
    // Figures are rounded before they are subtracted: 4.46 and 4.31 become 4.5 and 4.3, giving
    // +0.2, and 3.4 and 12.6 days become 3 and 13, giving 10 where the raw 9.2 would read 9.
    // Rating counts compare as a ratio, larger over smaller: 1000 / 400 is "2.5× fewer". A free
    // app counts as price 0. For size, smaller is better: 4 MB more is within the 5 MB margin and
    // Even, while 50 MB on 200 is beyond both 5 MB and 5 %, so Worse.
    const FigureCase cases[] = {
        {"median of 4.0 and 4.6 is 4.3", "Rating", rating(4.3), {rating(4.0), rating(4.6)}, 0, "Same", Verdict::Even},
        {"rounded before comparing", "Rating", rating(4.46), {rating(4.31)}, 11, "+0.2", Verdict::Better},
        {"a rival without a rating: no median stands in", "Rating", rating(4.5), {none, rating(4.0)}, 11, "—", Verdict::Unknown},
        {"ratio hidden, verdict kept", "Ratings", count(1200), {count(0)}, 0, "—", Verdict::Better},
        {"fewer", "Ratings", count(400), {count(1000)}, 0, "2.5× fewer", Verdict::Worse},
        {"many more", "Ratings", count(12000), {count(1000)}, 0, "12× more", Verdict::Better},
        {"free against 2.99", "Price", [](AppRow &r) { r.free = true; }, {[](AppRow &r) { r.price = 2.99; r.free = false; }}, 11, "-2.99", Verdict::Better},
        {"free against a free median", "Price", [](AppRow &r) { r.price = 0; }, {[](AppRow &r) { r.free = true; }}, 0, "Same", Verdict::Even},
        {"neither price known", "Price", none, {none}, 0, "Same", Verdict::Unknown},
        {"3.4 days against 12.6", "Last update", days(3.4), {days(12.6)}, 0, "10 days newer", Verdict::Better},
        {"one day", "Last update", days(3.4), {days(4)}, 0, "1 day newer", Verdict::Better},
        {"within 5 MB", "App size", size(104), {size(100)}, 0, "+4 MB", Verdict::Even},
        {"outside 5 %", "App size", size(250), {size(200)}, 0, "+50 MB", Verdict::Worse},
        {"both without subtitle", "Subtitle", none, {none}, 11, "Same", Verdict::Even},
        {"only them", "Subtitle", none, {[](AppRow &r) { r.subtitle = "Sleep better"; }}, 11, "Only them", Verdict::Worse},
    };
    for (const FigureCase &c : cases) {
        HeadToHead panel{row(1), {}, c.rivalID};
        c.me(panel.me);
        // Has to match the rivalID values in the cases, which rely on the first competitor being
        // 11.
        std::int64_t id = 11;
        for (const auto &apply : c.others) {
            AppRow other = row(id++);
            apply(other);
            panel.others.append(other);
        }
        const HeadToHead::Metric m = metric(panel, c.name);
        EXPECT_EQ(m.diff, c.diff) << c.what;
        EXPECT_EQ(m.verdict, c.verdict) << c.what;
    }
}

TEST(HeadToHeadFigures, ModesScoreTipAndCategoryNote)
{
    AppRow me = row(1);
    me.category = "Health & Fitness";
    me.rating = 4.0;
    AppRow other = row(2);
    other.category = "Music";
    other.rating = 4.5;
    AppRow third = row(3);
    third.category = "Health & Fitness";

    HeadToHead median{me, {other}, 0};
    EXPECT_EQ(median.metrics().size(), 6) << "one competitor, still the median's six rows";
    EXPECT_EQ(metric(median, "Rating").theirs, "4.5");
    // Rating, 4.0 against 4.5, is the one figure known on both sides. Rows that are Even or
    // Unknown count neither as ahead nor as behind.
    EXPECT_EQ(HeadToHead::score(median.metrics()), "Ahead on 0 · Behind on 1");
    EXPECT_EQ(HeadToHead::keyTip(median.metrics()),
              "Ask happy users for reviews at a high moment to lift your rating.");
    // The Music app is outside the category and the third app inside it, hence 1 of 2.
    EXPECT_EQ((HeadToHead{me, {other, third}, 0}.categoryNote()),
              "1 of 2 tracked apps are not in Health & Fitness. Medians mix in apps from other categories.");

    // A kept choice that is no longer tracked works as the median.
    EXPECT_EQ((HeadToHead{me, {other}, 99}.metrics().size()), 6);
    // Choosing a tracked rival adds a seventh row to the median's six and drops the category note,
    // although the Music app is still among the others.
    HeadToHead rival{me, {other, third}, 3};
    EXPECT_EQ(rival.metrics().size(), 7);
    EXPECT_EQ(rival.categoryNote(), std::nullopt) << "only against the median";
    // Without a category of its own the app has nothing to hold the others against, so there is no
    // note even with a Music app in the set.
    me.category.clear();
    EXPECT_EQ((HeadToHead{me, {other}, 0}.categoryNote()), std::nullopt);
    // With no figures on either side no metric is behind, so there is no tip, while the score
    // still reads as a text with two zeros.
    EXPECT_EQ(HeadToHead::keyTip((HeadToHead{row(1), {row(2)}, 0}.metrics())), std::nullopt);
    EXPECT_EQ(HeadToHead::score((HeadToHead{row(1), {row(2)}, 0}.metrics())), "Ahead on 0 · Behind on 0");
}

TEST(CompetitorSorting, FreeAppsAndMissingFigures)
{
    AppRow free = row(1);
    free.free = true;
    // The free flag has to win over a price left on the row: counted as 0 this app sorts below
    // 0.49, counted as 0.99 it would come first.
    free.price = 0.99;
    AppRow paid = row(2);
    paid.price = 0.49;
    AppRow unknown = row(3);
    // The second field is the ascending flag, so false sorts from high to low: 0.49, then free,
    // then the app without a price.
    const QList<AppRow> byPrice = CompetitorSort{CompetitorSort::Column::Price, false}.sorted({free, unknown, paid});
    EXPECT_EQ(idsOf(byPrice), (QList<std::int64_t>{2, 1, 3}));
    AppRow rated = row(4);
    rated.rating = 1.0;
    EXPECT_EQ(idsOf(CompetitorSort{CompetitorSort::Column::Rating, false}.sorted({unknown, rated})),
              (QList<std::int64_t>{4, 3}));
}

TEST(CompetitorSorting, EachColumnByItsOwnFigure)
{
    // Language and rating counts run in opposite directions on these two rows, so sorting by the
    // wrong one of the two fields reverses the result and fails.
    AppRow few = row(1);
    few.languages = 3;
    few.ratingCount = 9000;
    // Compared as text "2.10" would come before "2.9.1"; the parts have to be compared as numbers,
    // 10 against 9.
    few.version = "2.10";
    AppRow many = row(2);
    many.languages = 30;
    many.ratingCount = 10;
    many.version = "2.9.1";
    AppRow none = row(3);
    const struct {
        CompetitorSort::Column column;
        QList<std::int64_t> descending;
    } cases[] = {
        {CompetitorSort::Column::Languages, {2, 1, 3}}, // by the language count, not the ratings
        {CompetitorSort::Column::Ratings, {1, 2, 3}},
        {CompetitorSort::Column::Version, {1, 2, 3}}, // 2.10 is after 2.9.1
    };
    for (const auto &c : cases) {
        EXPECT_EQ(idsOf(CompetitorSort{c.column, false}.sorted({none, few, many})), c.descending)
            << int(c.column);
        // Ascending is the exact reverse, so the row without figures moves to the front: a missing
        // value counts as the lowest and is not pinned to the end.
        QList<std::int64_t> ascending = c.descending;
        std::reverse(ascending.begin(), ascending.end());
        EXPECT_EQ(idsOf(CompetitorSort{c.column, true}.sorted({none, few, many})), ascending);
    }
    // A click on another column starts it in descending order.
    EXPECT_EQ(CompetitorSort{}.clicked(CompetitorSort::Column::Version),
              (CompetitorSort{CompetitorSort::Column::Version, false}));
}

class Compare : public CompetitorsTest {};

TEST_F(Compare, TheAppAndItsCompetitorsInOneTable)
{
    AppState *app = ownAppState({500000011, 500000012});
    CompetitorCompareStore store(*app);
    // start is handed over as a lambda so that loadEnds can read the mood count before the load
    // begins. Calling it earlier could put the start mood into that first count, and the wait for
    // two more would not end.
    ASSERT_TRUE(loadEnds(*app, [&] { store.start(); }, [&] { return !store.loading(); }));
    // The own app comes first, followed by the competitors in the order they were added.
    EXPECT_EQ(idsOf(store.rows()), (QList<std::int64_t>{ownApp.id, 500000011, 500000012}));
    EXPECT_EQ(store.content(), CompetitorCompareStore::Content::Table);
    EXPECT_EQ(watchMood(*app), BotMood::Done);

    std::optional<HeadToHead> panel = store.headToHead();
    ASSERT_TRUE(panel.has_value());
    EXPECT_EQ(panel->me.id, ownApp.id);
    EXPECT_EQ(idsOf(panel->others), (QList<std::int64_t>{500000011, 500000012}));
    // The recorded figures: 4.46 against the median of 4.31 and 4.0.
    EXPECT_EQ(metric(*panel, "Rating").mine, "4.5");
    // The median of 4.31 and 4.0 is 4.155, shown as 4.2. The difference is taken from the rounded
    // figures, 4.5 - 4.2.
    EXPECT_EQ(metric(*panel, "Rating").theirs, "4.2");
    EXPECT_EQ(metric(*panel, "Rating").diff, "+0.3");
    // 5 languages against a median of 7.5, from 12 and 3.
    EXPECT_EQ(metric(*panel, "Languages").verdict, Verdict::Worse);
    // The engine counts megabytes of a million bytes: 104.9 and 262.1 MB.
    EXPECT_EQ(metric(*panel, "App size").theirs, "184 MB");

    store.setRivalID(500000012);
    // The panel is a value made for the choice at that moment, so it has to be fetched again after
    // the rival changes.
    panel = store.headToHead();
    EXPECT_EQ(panel->rival()->name, "Hush Sleep");
    EXPECT_EQ(metric(*panel, "Price").diff, "-2.99");
    // The fixture's 104 and 250 are units of 1024 * 1024 bytes, so about 109 MB stands against 262
    // MB, and the smaller app is better.
    EXPECT_EQ(metric(*panel, "App size").verdict, Verdict::Better);
    EXPECT_EQ(metric(*panel, "Subtitle").mine, "No") << "the own app's subtitle is not on record before a sync";
}

TEST_F(Compare, WithoutAnAppOrWithoutCompetitors)
{
    AppState *root = rootState({500000011, 500000014});
    CompetitorCompareStore all(*root);
    ASSERT_TRUE(loadEnds(*root, [&] { all.start(); }, [&] { return !all.loading(); }));
    EXPECT_EQ(all.rows().size(), 2);
    // With no own app there is no side to compare from, so there is no panel, but the tracked apps
    // still fill the table.
    EXPECT_EQ(all.headToHead(), std::nullopt);
    EXPECT_EQ(all.content(), CompetitorCompareStore::Content::Table);

    AppState *app = ownAppState({});
    CompetitorCompareStore alone(*app);
    ASSERT_TRUE(loadEnds(*app, [&] { alone.start(); }, [&] { return !alone.loading(); }));
    EXPECT_EQ(alone.rows().size(), 1);
    // With an own app, its row alone does not count as a table: the content is Empty although
    // rows() has one entry.
    EXPECT_EQ(alone.content(), CompetitorCompareStore::Content::Empty);
    alone.goToTracking();
    EXPECT_EQ(app->defaults()->value("competitorsTab")->string(), "Watchlist");
}

// The set and its explanation for the tracked competitors of each case.
struct SetCase {
    const char *what;
    // In the order they are added, which is also the order expected in the resulting set.
    std::vector<std::int64_t> tracked;
    ComparisonSet::Basis basis;
    std::vector<std::int64_t> apps;
    // No value means that the set needs no explanation.
    std::optional<QString> explanation;
};

class ComparisonSets : public CompetitorsTest, public testing::WithParamInterface<SetCase> {};

TEST_P(ComparisonSets, BasisAppsAndExplanation)
{
    const SetCase &c = GetParam();
    AppState *app = ownAppState({});
    // Added one by one here because ownAppState takes an initializer_list, which cannot be made
    // from the case's vector.
    for (std::int64_t id : c.tracked)
        await(app->requests().addCompetitor(id));
    const ComparisonSet set = await(ComparisonSet::of(QPointer(app), ownApp.id, 9));
    EXPECT_EQ(set.basis, c.basis);
    EXPECT_EQ(set.category, "Health & Fitness");
    EXPECT_EQ(idsOf(set.apps), QList<std::int64_t>(c.apps.begin(), c.apps.end()));
    EXPECT_EQ(set.explanation(), c.explanation);
}

TEST(ComparisonSetText, AnUnknownCategoryIsNamedInWords)
{
    // The category is left empty, so both texts must fall back to "your app's category" where a
    // name would stand.
    ComparisonSet set;
    set.basis = ComparisonSet::Basis::AppleSimilar;
    EXPECT_EQ(set.explanation(), QStringLiteral("You track fewer than two competitors in your app's category, so "
                                                "this uses the \u201CYou might also like\u201D list on your App "
                                                "Store page."));
    set.basis = ComparisonSet::Basis::Watched;
    // One skipped app is enough for the explanation of a Watched set, and it appears by its short
    // name, cut at the colon.
    set.skipped = {AppRow{}};
    set.skipped[0].name = QStringLiteral("Streak Garden: Habits");
    EXPECT_EQ(set.explanation(), QStringLiteral("Left out Streak Garden: not in your app's category."));
}

// Two tracked apps of the own category are enough for Watched. 500000014 is Medical: beside two
// matching apps it is just left out, but beside a single one the set falls back to the similar
// apps on the own app's fixture page. That list is taken as it stands, since 500000016 is a
// Lifestyle app and still included.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComparisonSets,
    testing::Values(
        SetCase{"two of the category", {500000011, 500000012}, ComparisonSet::Basis::Watched, {500000011, 500000012}, std::nullopt},
        SetCase{"one left out", {500000011, 500000014, 500000012}, ComparisonSet::Basis::Watched, {500000011, 500000012},
                QString("Left out Snore Lab: not in Health & Fitness.")},
        SetCase{"only one of the category", {500000011, 500000014}, ComparisonSet::Basis::AppleSimilar,
                {500000013, 500000016, 500000017},
                QString("Your tracked competitors (Snore Lab) are in other categories, so this uses the “You might "
                        "also like” list on your App Store page.")},
        SetCase{"none tracked", {}, ComparisonSet::Basis::AppleSimilar, {500000013, 500000016, 500000017},
                QString("You track fewer than two competitors in Health & Fitness, so this uses the “You might also "
                        "like” list on your App Store page.")}));

TEST(ComparisonSetNames, ShortNames)
{
    QList<AppRow> rows;
    // The names cover both separators, the colon and the spaced hyphen, and names without one.
    // Five rows give three names and 5 - 3 = 2 more.
    for (const char *name : {"Alpha: Notes", "Beta - Tasks", "Gamma", "Delta", "Epsilon"}) {
        AppRow r = row(rows.size() + 1);
        r.name = name;
        rows.append(r);
    }
    EXPECT_EQ(ComparisonSet::shortNames(rows), "Alpha, Beta, Gamma and 2 more");
    rows[0].name = "Lumen – Sleep";
    EXPECT_EQ(ComparisonSet::shortNames(rows.mid(0, 1)), "Lumen");
    // An empty list gives an empty text, with no "and 0 more".
    EXPECT_EQ(ComparisonSet::shortNames({}), "");
}

} // namespace

namespace {

TEST_F(Compare, ALoadOvertakenByAStorefrontChangeWritesNothing)
{
    // The 150 ms store delay keeps the first load running long enough for the storefront change to
    // overtake it.
    AppState *app = ownAppState({500000011, 500000012}, 150);
    CompetitorCompareStore store(*app);
    store.start();
    ASSERT_TRUE(waitUntil([&] { return store.loading(); }));
    ASSERT_TRUE(loadEnds(
        *app, [&] { app->navigation().setStorefront("GB"); }, [&] { return !store.loading(); }));
    EXPECT_EQ(idsOf(store.rows()), (QList<std::int64_t>{ownApp.id})) << "GB tracks nothing";
    // Back in US the own app and both competitors return, which shows that the watch list belongs
    // to the storefront and was not lost by the switch.
    ASSERT_TRUE(loadEnds(
        *app, [&] { app->navigation().setStorefront("US"); }, [&] { return !store.loading(); }));
    EXPECT_EQ(store.rows().size(), 3);
    // This time the US load had finished, so its three rows are really in the store and must be
    // replaced, not kept or added to.
    ASSERT_TRUE(loadEnds(
        *app, [&] { app->navigation().setStorefront("GB"); }, [&] { return !store.loading(); }));
    EXPECT_EQ(idsOf(store.rows()), (QList<std::int64_t>{ownApp.id}));
    EXPECT_EQ(store.content(), CompetitorCompareStore::Content::Empty);
}

} // namespace
