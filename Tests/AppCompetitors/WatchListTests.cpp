// The watch list against the real engine and the recorded store: searching by name and by
// link, tracking and stopping, suggestions, and loads that must not outlive their storefront.
#include "CompetitorsFixture.h"
#include "Competitors/CompetitorWatchStore.h"
#include "Support/Gui/ManualTime.h"
#include "Support/Sqlite.h"
#include "Support/ToolCalls.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

QList<std::int64_t> idsOf(const QList<AppRow> &rows)
{
    QList<std::int64_t> ids;
    for (const AppRow &row : rows)
        ids.append(row.id);
    return ids;
}

class WatchList : public CompetitorsTest {
protected:
    std::unique_ptr<CompetitorWatchStore> started(AppState &state)
    {
        auto store = std::make_unique<CompetitorWatchStore>(state, m_clock);
        EXPECT_TRUE(loadEnds(state, [&] { store->start(); }, [&] { return settled(*store); }));
        return store;
    }
    // The load has ended (its mood is in) and no search waits.
    static bool settled(const CompetitorWatchStore &store) { return !store.loading() && !store.searching(); }

    void search(CompetitorWatchStore &store, const QString &text)
    {
        store.setAddText(text);
        m_clock->advance(CompetitorWatchStore::searchDelay);
        ASSERT_TRUE(waitUntil([&] { return !store.searching(); }));
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
};

TEST_F(WatchList, SearchesByNameAndByStoreLink)
{
    AppState *app = ownAppState({500000012});
    auto store = started(*app);

    store->setAddText("s");
    EXPECT_FALSE(store->showsMatchList());
    EXPECT_EQ(store->addTarget(), std::nullopt);

    search(*store, "  sleep ");
    // The own app is left out and five are kept; the first untracked one is what Add adds.
    EXPECT_EQ(idsOf(store->matches()),
              (QList<std::int64_t>{500000011, 500000012, 500000013, 500000015, 500000016}));
    EXPECT_EQ(store->matchedQuery(), "sleep");
    EXPECT_EQ(store->addTarget(), 500000011);
    EXPECT_EQ(store->searchProblem(), std::nullopt);

    // Typing on: nothing to add by name until the new matches are in.
    store->setAddText("sleep c");
    EXPECT_EQ(store->addTarget(), std::nullopt);

    // A link is its app at once, tracked or not, and is looked up as that one app.
    store->setAddText("https://apps.apple.com/us/app/hush-sleep/id500000012");
    EXPECT_EQ(store->addTarget(), 500000012);
    m_clock->advance(CompetitorWatchStore::searchDelay);
    ASSERT_TRUE(waitUntil([&] { return !store->searching() && store->matches().size() == 1; }));
    EXPECT_EQ(store->matches().first().name, "Hush Sleep");

    // Only the own app found: the no-match line.
    search(*store, "500000001");
    EXPECT_TRUE(store->matches().isEmpty());
    EXPECT_EQ(store->searchProblem(), CompetitorWatchStore::noMatchesText());
}

TEST_F(WatchList, TracksFromTheSearchAndStopsAtOnce)
{
    AppState *app = ownAppState({});
    auto store = started(*app);
    EXPECT_TRUE(store->rows().isEmpty());
    EXPECT_FALSE(store->suggestions().isEmpty()) << "the engine's inferred competitors";
    EXPECT_TRUE(store->suggestionsAreInferred());
    EXPECT_FALSE(idsOf(store->suggestions()).contains(ownApp.id));

    search(*store, "sleep");
    ASSERT_TRUE(loadEnds(*app, [&] { await(store->addFromField()); }, [&] { return !store->loading(); }));
    EXPECT_TRUE(store->addText().isEmpty());
    ASSERT_EQ(store->rows().size(), 1);
    EXPECT_EQ(store->rows().first().id, 500000011);
    EXPECT_TRUE(store->watched().contains(500000011));
    EXPECT_FALSE(idsOf(store->suggestions()).contains(500000011)) << "tracked apps leave the suggestions";
    EXPECT_EQ(await(app->requests().competitorIDs()), (QList<std::int64_t>{500000011}));

    const QList<AppRow> suggestions = store->suggestions();
    await(store->remove(500000011));
    EXPECT_TRUE(store->rows().isEmpty()) << "without waiting for a reload";
    EXPECT_FALSE(store->watched().contains(500000011));
    EXPECT_EQ(store->suggestions(), suggestions);
    EXPECT_TRUE(await(app->requests().competitorIDs()).isEmpty());

    // An app the store does not know: reported, nothing added.
    await(store->track(999999999));
    EXPECT_TRUE(store->error().has_value());
    EXPECT_TRUE(await(app->requests().competitorIDs()).isEmpty());
}

TEST_F(WatchList, WithoutAnOwnAppTheTableLoadsAndNothingIsSuggested)
{
    AppState *root = rootState({500000011, 500000014});
    auto store = started(*root);
    EXPECT_EQ(idsOf(store->sortedRows()), (QList<std::int64_t>{500000011, 500000014})) << "by ratings, descending";
    EXPECT_TRUE(store->suggestions().isEmpty());
    EXPECT_FALSE(store->showsProfileCard());
    store->setSortOrder(store->sortOrder().clicked(CompetitorSort::Column::App));
    EXPECT_EQ(idsOf(store->sortedRows()), (QList<std::int64_t>{500000011, 500000014}));
    store->setSortOrder(store->sortOrder().clicked(CompetitorSort::Column::App));
    EXPECT_EQ(idsOf(store->sortedRows()), (QList<std::int64_t>{500000014, 500000011}));
    EXPECT_EQ(CompetitorWatchStore::footer(1), "1 competitor · double-click to open · right-click to remove");
    EXPECT_EQ(CompetitorWatchStore::footer(2), "2 competitors · double-click to open · right-click to remove");
}

// The fault this guards: one delisted competitor failed the whole table, the lone one through
// the details call and any one in a run of its own after every ten.
TEST_F(WatchList, ACompetitorTheStoreNoLongerListsIsLeftOutAndTheOthersShow)
{
    QList<std::int64_t> ten;
    for (std::size_t i = 0; i < 10; ++i)
        ten.append(rivals()[i].id);
    // Alone; with another in one comparison; eleventh, in a run of its own.
    const QList<std::int64_t> cases[] = {{}, {500000011}, ten};
    for (const QList<std::int64_t> &listed : cases) {
        SCOPED_TRACE(listed.size());
        AppState *root = rootState({});
        for (std::int64_t id : listed)
            await(root->requests().addCompetitor(id));
        // Watched while it was still listed: written to the list as it stands, since the engine
        // now refuses to watch an app the store does not know.
        await(toolCall(*root, "watch_list", {}));
        Sqlite(m_data.file("aso.db"))
            .exec("INSERT OR IGNORE INTO watch_apps (app_id, country, added_at) VALUES (" +
                  std::to_string(delistedApp) + ", 'US', '2025-01-01T00:00:00.000Z')");
        auto store = started(*root);
        EXPECT_EQ(store->error(), std::nullopt);
        EXPECT_EQ(idsOf(store->rows()), listed);
        EXPECT_TRUE(store->watched().contains(delistedApp)) << "still watched, so never suggested";
    }
}

// The fault this guards: a load still running when the storefront changes used to write its
// answer into the new storefront's kept table.
TEST_F(WatchList, ALoadOvertakenByAStorefrontChangeWritesNothing)
{
    AppState *app = ownAppState({500000011, 500000012}, 150);
    auto store = std::make_unique<CompetitorWatchStore>(*app, m_clock);
    store->start();
    // The watch list is read; the rows' lookup is on its way.
    ASSERT_TRUE(waitUntil([&] { return store->watched().size() == 2; }));
    ASSERT_TRUE(loadEnds(
        *app, [&] { app->navigation().setStorefront("GB"); }, [&] { return !store->loading(); }));
    EXPECT_TRUE(store->rows().isEmpty());

    // Back in the US the rows load; the overtaken answer, which was on its way first, has come too.
    ASSERT_TRUE(loadEnds(
        *app, [&] { app->navigation().setStorefront("US"); }, [&] { return !store->loading(); }));
    EXPECT_EQ(store->rows().size(), 2);
    ASSERT_TRUE(loadEnds(
        *app, [&] { app->navigation().setStorefront("GB"); }, [&] { return !store->loading(); }));
    EXPECT_TRUE(store->watched().isEmpty());
    EXPECT_TRUE(store->rows().isEmpty()) << "the GB table holds no US rows";
    EXPECT_EQ(store->error(), std::nullopt);
}

TEST(WatchListSuggestions, TheTwoAnswerShapes)
{
    const JSONValue inferred = json(R"({"competitor_recommendations": [
        {"app_id": 1, "name": "A", "competitor_type": "direct", "relevance_evidence": {"reason": "ranks #1"}},
        {"app_id": 2, "name": "B", "competitor_type": "alternative", "same_core_mechanic": true, "relevance_evidence": {"reason": "r2"}},
        {"app_id": 3, "name": "C", "competitor_type": "alternative", "relevance_evidence": {"reason": "r3"}},
        {"app_id": 1, "name": "A", "competitor_type": "alternative", "relevance_evidence": {"reason": "later"}},
        {"app_id": 4, "name": "Tracked"}, {"app_id": 9, "name": "Own"}, {"name": "no id"}]})");
    const auto read = CompetitorWatchStore::readSuggestions(StoreDataAPI::decodeSimilarApps(inferred), {4}, 9);
    EXPECT_TRUE(read.inferred);
    EXPECT_EQ(idsOf(read.rows), (QList<std::int64_t>{1, 2, 3, 1})) << "repeats stay in this shape";
    EXPECT_EQ(read.reasons.value(1), "Direct · ranks #1");
    EXPECT_EQ(read.reasons.value(2), "Same idea · r2");
    EXPECT_EQ(read.reasons.value(3), "Alternative · r3");
    EXPECT_FALSE(read.reasons.contains(4));

    const JSONValue lists = json(R"({"inferred_competitors": [{"app_id": 5}, {"app_id": 6}],
                                     "direct_recommendations": [{"app_id": 6}, {"app_id": 7}, {"app_id": 9}]})");
    const auto merged = CompetitorWatchStore::readSuggestions(StoreDataAPI::decodeSimilarApps(lists), {}, 9);
    EXPECT_TRUE(merged.inferred);
    EXPECT_EQ(idsOf(merged.rows), (QList<std::int64_t>{5, 6, 7}));
    EXPECT_TRUE(merged.reasons.isEmpty());
    const auto related = CompetitorWatchStore::readSuggestions(
        StoreDataAPI::decodeSimilarApps(json(R"({"direct_recommendations": [{"app_id": 7}]})")), {}, std::nullopt);
    EXPECT_FALSE(related.inferred) << "\"Related apps\"";
}

} // namespace
