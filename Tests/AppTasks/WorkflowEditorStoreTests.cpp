// The scheduled-task sheet's save, headless: busy while the save runs, one save at a time, a
// refusal kept in the engine's words with the field it is about, and a save that goes through.
#include "Engine/EngineError.h"
#include "Support/TestSupport.h"
#include "Tasks/WorkflowEditorStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Field = WorkflowEditorStore::Field;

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

TEST(WorkflowEditorSave, ARefusalShowsInItsOwnWordsUnderItsField)
{
    const struct {
        const char *refusal;
        std::optional<Field> field;
    } cases[] = {
        {"Choose a storefront: a two-letter country code such as US.", Field::Country},
        {"Choose the listing language, for example en-US.", Field::Locale},
        {"Repeat every must be at least 1 minute.", Field::Minutes},
        {"The app id must be digits only, as in the app's App Store link.", Field::AppID},
        {"This task needs an app.", Field::AppID},
        {"Competitor ids must be digits only.", Field::Competitors},
        {"A keyword can be at most 100 characters.", Field::Keywords},
        {"The engine is busy; try again.", std::nullopt},
    };
    for (const auto &c : cases) {
        HeldSave engine;
        engine.refusal = QString::fromUtf8(c.refusal);
        engine.release.resolve();
        WorkflowEditorStore store(engine.save());
        await(store.save(json("{}"), false));
        EXPECT_EQ(store.error(), std::optional<QString>(QString::fromUtf8(c.refusal)));
        EXPECT_EQ(store.errorField(), c.field) << c.refusal;
        EXPECT_FALSE(store.busy()) << c.refusal;
        EXPECT_FALSE(store.saved()) << c.refusal;
    }

    // The next save clears the refusal while it runs, and its success leaves none.
    HeldSave engine;
    engine.refusal = QStringLiteral("Choose a storefront: a two-letter country code such as US.");
    engine.release.resolve();
    WorkflowEditorStore store(engine.save());
    await(store.save(json("{}"), false));
    ASSERT_TRUE(store.error());
    engine.refusal.reset();
    engine.release = Completion<>();
    const Completion<> again = store.save(json("{}"), false);
    EXPECT_EQ(store.error(), std::nullopt);
    EXPECT_EQ(store.errorField(), std::nullopt);
    engine.release.resolve();
    await(again);
    EXPECT_TRUE(store.saved());
    EXPECT_EQ(store.error(), std::nullopt);
}

} // namespace
