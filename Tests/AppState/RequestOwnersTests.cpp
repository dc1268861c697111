// Whose a request is: a store's reads end with it, a run kept past its page finishes into the
// page's memory, and a change already sent is made though its page went, its answer dropped.
// On a state whose engine is the counted stand-in, holding each answer until the test gives it.
#include "AppResearch/DeveloperStore.h"
#include "EngineAPI/ListingHistoryAPI.h"
#include "Listing/ListingHistoryStore.h"
#include "StateTestSupport.h"
#include "Support/Completion.h"
#include "Support/HeldEngine.h"

#include <QPointer>

#include <memory>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const std::int64_t ownApp = 100000001;

class RequestOwners : public StateTest {
protected:
    RequestOwners()
    {
        storeApps({ownApp});
        m_root = makeStandInRoot(m_engine.caller());
        m_app = m_root->appContext();
    }

    std::int64_t calls() const { return m_app->gateway().engineCalls(); }
    // The turns in which a store's going reaches what it sent.
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    HeldEngine m_engine;
    std::unique_ptr<AppState> m_root;
    AppState *m_app = nullptr;
};

// A page's own read, sent with no cancellation of its own: when the page goes, the engine is
// told to stop and the coroutine that awaited it ends as cancelled, on a later turn, without
// writing into the page; once gone, its sender reaches the engine no more.
TEST_F(RequestOwners, AReadEndsWithThePageThatSentIt)
{
    struct Page : QObject {
        explicit Page(AppState &state) : engine(state.requests()) {}
        EngineRequests::Sender engine;
        std::optional<QList<ListingHistoryAPI::Version>> versions;
    };
    auto page = std::make_unique<Page>(*m_app);
    const auto outcome = std::make_shared<QString>();
    Async::detach([](QPointer<Page> page, EngineRequests::SenderRef engine,
                     std::shared_ptr<QString> outcome) -> QCoro::Task<> {
        try {
            QCoro::Task<QList<ListingHistoryAPI::Version>> listing =
                engine.call(ListingHistoryAPI::listVersions, {ownApp, 300});
            QList<ListingHistoryAPI::Version> versions = co_await listing;
            *outcome = page ? "written" : "answered after the page went";
            if (page)
                page->versions = std::move(versions);
        } catch (const CancellationError &) {
            *outcome = "cancelled";
        }
    }(page.get(), page->engine, outcome));
    ASSERT_EQ(m_engine.calls().size(), 1u);
    EXPECT_EQ(m_engine.calls()[0].tool, "list_listing_versions");
    EXPECT_EQ(calls(), 1) << "counted by the gateway";

    const EngineRequests::SenderRef kept = page->engine;
    page.reset();
    EXPECT_TRUE(outcome->isEmpty()) << "nothing resumes inside the page's destructor";
    settle();
    EXPECT_TRUE(m_engine.cancelled(0)) << "the engine was told to stop";
    EXPECT_EQ(*outcome, "cancelled");

    EXPECT_THROW(await(kept.call(ListingHistoryAPI::listVersions, {ownApp, 300})), CancellationError);
    EXPECT_EQ(m_engine.calls().size(), 1u);
    EXPECT_EQ(calls(), 1);
}

// A developer lookup is kept with the tab's memory: its page going doesn't stop it, and the
// page made again shows what it found.
TEST_F(RequestOwners, AKeptRunOutlivesThePageThatBeganIt)
{
    auto page = std::make_unique<DeveloperStore>(*m_app);
    page->setQuery("Orvane Labs");
    const Completion<> looking = page->run();
    ASSERT_EQ(m_engine.calls().size(), 1u);
    EXPECT_EQ(m_engine.calls()[0].tool, "get_developer_apps");

    page.reset();
    settle();
    EXPECT_FALSE(m_engine.cancelled(0));
    m_engine.answer(0, R"({"developer_name": "Orvane Labs", "apps": [
        {"app_id": 1, "name": "Dozy: Sleep Sounds", "category": "Health & Fitness", "rating": 4.6, "rating_count": 12400}]})");
    await(looking);

    const DeveloperStore again(*m_app);
    ASSERT_TRUE(again.result());
    EXPECT_EQ(again.developerName(), "Orvane Labs");
    EXPECT_EQ(calls(), 1);
}

// A rename already sent is made though its page went: the engine is not told to stop, and its
// answer is dropped, so no list is read again for a page that is gone.
TEST_F(RequestOwners, AWriteAlreadySentCompletesThoughItsStoreWentAndItsAnswerIsDropped)
{
    auto store = std::make_unique<ListingHistoryStore>(m_app, ownApp);
    const Completion<> renaming = store->rename(7, "Spring launch");
    ASSERT_EQ(m_engine.calls().size(), 1u);
    EXPECT_EQ(m_engine.calls()[0].tool, "name_listing_version");

    store.reset();
    settle();
    EXPECT_FALSE(m_engine.cancelled(0)) << "a change already sent goes on";
    m_engine.answer(0, R"({"ok": true})");
    settle();
    ASSERT_TRUE(renaming.isDone());
    EXPECT_EQ(m_engine.calls().size(), 1u) << "nothing is read again for the page that went";
    EXPECT_EQ(calls(), 1);
}

} // namespace
