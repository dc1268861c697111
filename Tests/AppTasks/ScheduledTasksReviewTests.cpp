// A task that proposes a listing change, over the real engine with App Store Connect's
// stand-in and an AI helper that always suggests one subtitle: the page shows the waiting run's
// review with its change, and discarding the change cancels the run.
#include "AppChanges/ChangesTestSupport.h"
#include "Tasks/ScheduledTasksStore.h"
#include "Workflows/ScheduledTaskReview.h"
#include "Workflows/ScheduledTaskStatus.h"
#include "Workflows/WorkflowRecord.h"

#include <QElapsedTimer>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const char *proposingTask = R"({
    "trigger": {"kind": "manual"},
    "inputs": {"country": "US", "locale": "en-US", "app_id": "100000001", "include_superwall": false,
               "competitor_ids": [], "keywords": []},
    "steps": [{"id": "suggest", "type": "ai", "depends_on": []},
              {"id": "approve", "type": "approval", "depends_on": ["suggest"]},
              {"id": "notify", "type": "notify", "depends_on": ["approve"]}],
    "retry": {"max_attempts": 1, "backoff_seconds": 60}})";

class TaskProposals : public ChangesTest {
protected:
    void SetUp() override
    {
        m_key = TestKey::make("P-256");
        m_data.write("asc.pem", m_key.pem.toUtf8());
        m_data.write("listings.json", preparedListings());
        m_asc = std::make_unique<FakeConnect>(m_data.file("asc.pem"), m_data.file("listings.json"));
        IntegrationCredentialStore::shared().save(
            {{"issuer_id", "issuer-1"}, {"key_id", "KEY123"}, {"private_key_pem", m_key.pem}},
            IntegrationProvider::asc);
        // The helper's AI answers with one new subtitle, whatever it is asked.
        writeExecutable(m_data.file("agent/OrvaneAgent"),
                        "#!/bin/sh\ncat > /dev/null\n"
                        "echo '{\"suggestions\": [\"Say sleep in the subtitle\"], "
                        "\"fields\": {\"subtitle\": \"Steps, sleep and heart rate\"}}'\n");
        AppState::Host chosen = host();
        chosen.bundleResources = standInResources(std::nullopt);
        chosen.engineExtras["ASO_STORE_BACKOFF_MS"] = "1";
        chosen.engineExtras["ORVANE_AGENT"] = m_data.file("agent/OrvaneAgent");
        m_root = makeRoot(true, chosen);

        ScheduledTasksStore::Platform platform;
        platform.deliverNotifications = []() -> QCoro::Task<> { co_return; };
        platform.now = [] { return QDateTime::currentDateTime(); };
        m_page = std::make_unique<ScheduledTasksStore>(*m_root, platform);
    }

    void TearDown() override
    {
        m_page.reset();
        ChangesTest::TearDown();
    }

    // Refreshes the page until `done` holds or the run has had its time.
    bool refreshUntil(const std::function<bool()> &done)
    {
        QElapsedTimer polling;
        polling.start();
        while (!done() && polling.elapsed() < 120000)
            await(m_page->refresh());
        return done();
    }

    std::unique_ptr<ScheduledTasksStore> m_page;
};

TEST_F(TaskProposals, TheRunsProposalShowsAndDiscardingItCancelsTheRun)
{
    const JSONValue task = json(R"({"id": "subtitle_ideas", "name": "Subtitle ideas"})");
    await(m_page->save(task, json(proposingTask), false));
    await(m_page->runNow("subtitle_ideas"));
    ASSERT_FALSE(m_page->error()) << m_page->error()->text.toStdString();

    // The list and the runs are read one after the other: wait until both tell the same.
    ASSERT_TRUE(refreshUntil([&] {
        return m_page->pending() && m_page->pending()->change && m_page->reviewCount() == 1;
    }))
        << (m_page->detail() ? m_page->detail()->serialize().toStdString() : "no run");
    const ScheduledTasksStore::PendingReview pending = *m_page->pending();
    EXPECT_EQ(m_page->selected(), QString("subtitle_ideas"));
    EXPECT_EQ(m_page->reviewCount(), 1);
    EXPECT_EQ(scheduledTaskStatusOfTask(m_page->current().value_or(JSONValue())), ScheduledTaskStatus::NeedsReview);

    const std::optional<ScheduledTaskReview> review =
        ScheduledTaskReview::make(pending.run, pending.change);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->headline(), "1 change to Pulse Fitness Tracker");
    ASSERT_EQ(review->rows.size(), 1u);
    EXPECT_EQ(review->rows[0].id, "subtitle");
    EXPECT_EQ(review->rows[0].value, "Steps, sleep and heart rate");
    EXPECT_TRUE(ScheduledTaskReview::isVisible(WorkflowRecord::status(pending.run), pending.change->status));

    // The discard dialog says the run is cancelled with it: the engine does so.
    const QString runID = WorkflowRecord::id(pending.run);
    await(m_page->discardReview());
    EXPECT_FALSE(m_page->busy());
    EXPECT_EQ(m_page->changes().change(pending.change->id).value_or(StagedChange{}).status, "discarded");
    ASSERT_TRUE(refreshUntil([&] {
        return m_page->detail() && WorkflowRecord::id(*m_page->detail()) == runID &&
               scheduledTaskStatusOfRun(*m_page->detail()) == ScheduledTaskStatus::Cancelled &&
               m_page->reviewCount() == 0;
    })) << m_page->detail()->serialize().toStdString();
    EXPECT_FALSE(m_page->pending()) << "nothing waits for review any more";
    EXPECT_EQ(m_page->reviewCount(), 0);
    EXPECT_EQ(m_asc->editable("subtitle"), "Steps, runs and heart rate") << "nothing reached App Store Connect";
}

} // namespace
