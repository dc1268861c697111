// The scheduled-task sheet's save, headless: busy while the save runs, one save at a time, a
// refusal kept in the engine's words until the next failure, and a save that goes through.
#include "Engine/EngineError.h"
#include "Support/TestSupport.h"
#include "Tasks/WorkflowEditorStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A save that waits for the test to let it end, failing with `refusal` when one is set.
struct HeldSave {
    QList<JSONValue> sent;
    Completion<> release;
    std::optional<QString> refusal;

    WorkflowEditorStore::Save save()
    {
        return [this](JSONValue definition, bool) -> QCoro::Task<> {
            sent.append(definition);
            const Completion<> gate = release;
            co_await gate;
            if (refusal)
                throw EngineError::tool(*refusal);
        };
    }
};

TEST(WorkflowEditorSave, BusyWhileTheSaveRunsThenSaved)
{
    HeldSave engine;
    WorkflowEditorStore store(engine.save());
    QSignalSpy changes(&store, &WorkflowEditorStore::changed);

    const Completion<> first = store.save(json(R"({"trigger": {"kind": "manual"}})"), true);
    EXPECT_TRUE(store.busy());
    EXPECT_GE(changes.count(), 1) << "busy is told at once";
    const Completion<> second = store.save(json(R"({"trigger": {"kind": "schedule"}})"), true);
    await(second);
    EXPECT_EQ(engine.sent.size(), 1) << "a second save while one runs is refused";
    EXPECT_FALSE(store.saved());

    engine.release.resolve();
    await(first);
    EXPECT_FALSE(store.busy());
    EXPECT_TRUE(store.saved());
    EXPECT_EQ(store.error(), std::nullopt);
    EXPECT_EQ(engine.sent.first(), json(R"({"trigger": {"kind": "manual"}})"));
}

// The engine's words name the field, so they are kept as they stand; the sheet shows them until
// another failed save replaces them, also while the next save runs.
TEST(WorkflowEditorSave, ARefusalStaysInItsOwnWordsUntilTheNextFailureReplacesIt)
{
    for (const char *refusal : {"Choose a storefront: a two-letter country code such as US.",
                                "Repeat every must be at least 1 minute.", "The engine is busy; try again."}) {
        HeldSave engine;
        engine.refusal = QString::fromUtf8(refusal);
        engine.release.resolve();
        WorkflowEditorStore store(engine.save());
        await(store.save(json("{}"), false));
        EXPECT_EQ(store.error(), std::optional<QString>(QString::fromUtf8(refusal)));
        EXPECT_FALSE(store.busy()) << refusal;
        EXPECT_FALSE(store.saved()) << refusal;
    }

    const QString refusal = QStringLiteral("Choose a storefront: a two-letter country code such as US.");
    HeldSave engine;
    engine.refusal = refusal;
    engine.release.resolve();
    WorkflowEditorStore store(engine.save());
    await(store.save(json("{}"), false));
    ASSERT_TRUE(store.failure());
    const ScreenError first = *store.failure();

    engine.release = Completion<>();
    const Completion<> again = store.save(json("{}"), false);
    ASSERT_TRUE(store.busy());
    EXPECT_EQ(store.failure(), first) << "the refusal stays while the next save runs";
    engine.release.resolve();
    await(again);
    ASSERT_TRUE(store.failure());
    EXPECT_EQ(store.failure()->text, refusal);
    EXPECT_NE(store.failure()->occurrence, first.occurrence) << "the same words again are a new failure";

    engine.refusal.reset();
    await(store.save(json("{}"), false));
    EXPECT_TRUE(store.saved());
    EXPECT_EQ(store.error(), std::nullopt);
}

} // namespace
