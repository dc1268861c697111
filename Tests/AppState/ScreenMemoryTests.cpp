// What the screens remember while away: one typed object per store in the state, kept per
// storefront where the store says so, and written without waking anyone but the store.
#include "Competitors/CompetitorCompareStore.h"
#include "Competitors/CompetitorWatchStore.h"
#include "State/ScreenMemory.h"
#include "StateTestSupport.h"

#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class ScreenMemories : public StateTest {
protected:
    // A fresh state for each test, so what one test leaves in memory cannot show up in the next.
    void SetUp() override { m_state = makeRoot(); }
    std::unique_ptr<AppState> m_state;
};

struct Notes {
    QString text = "initial";
};
struct Counts {
    int value = 0;
};

TEST_F(ScreenMemories, EachTypeHasOneObjectPerState)
{
    EXPECT_EQ(m_state->memory<Notes>()->text, "initial") << "made on first use";
    m_state->memory<Notes>()->text = "kept";
    m_state->memory<Counts>()->value = 4;
    EXPECT_EQ(m_state->memory<Notes>()->text, "kept");
    EXPECT_EQ(m_state->memory<Counts>()->value, 4);
    // Asking twice gives the same pointer, so a write through one call is seen through the other.
    EXPECT_EQ(m_state->memory<Notes>(), m_state->memory<Notes>());

    auto other = makeRoot();
    EXPECT_EQ(other->memory<Notes>()->text, "initial") << "another state remembers nothing of this one";

    // A store may outlive the state: what it holds stays valid.
    const std::shared_ptr<Notes> held = other->memory<Notes>();
    other.reset();
    held->text = "after";
    EXPECT_EQ(held->text, "after");
}

TEST_F(ScreenMemories, AScreenShownAgainFindsItsStateAsItLeftItPerStorefront)
{
    {
        // The inner scope destroys this store before the next one is built. What the second store
        // finds can therefore have come from the state alone.
        CompetitorWatchStore first(*m_state);
        EXPECT_EQ(first.selection(), std::nullopt);
        first.setSelection(500000011);
        first.setSortOrder(CompetitorSort{CompetitorSort::Column::Rating, false});
        m_state->navigation().setStorefront("DE");
        EXPECT_EQ(first.selection(), std::nullopt) << "the selection is the storefront's";
        first.setSelection(500000012);
        first.setAddText("sleep");
    }
    // Built while the storefront is still DE, so it finds 500000012. Switching back to US below
    // brings out 500000011, which the DE selection did not overwrite.
    CompetitorWatchStore again(*m_state);
    EXPECT_EQ(again.selection(), 500000012);
    EXPECT_EQ(again.addText(), "sleep") << "the search text is the same for every storefront";
    EXPECT_EQ(again.sortOrder(), (CompetitorSort{CompetitorSort::Column::Rating, false}));
    m_state->navigation().setStorefront("US");
    EXPECT_EQ(again.selection(), 500000011);
    EXPECT_EQ(again.addText(), "sleep");
}

TEST_F(ScreenMemories, AWriteWakesOnlyItsStore)
{
    CompetitorWatchStore watch(*m_state);
    CompetitorCompareStore compare(*m_state);
    // Lets anything queued while the stores were built run out before the spies start counting.
    spinEventLoop(0);
    QSignalSpy stateSpy(m_state.get(), &AppState::appsChanged);
    QSignalSpy navigationSpy(&m_state->navigation(), &AppNavigation::changed);
    QSignalSpy watchSpy(&watch, &CompetitorWatchStore::changed);
    QSignalSpy compareSpy(&compare, &CompetitorCompareStore::changed);

    // Two writes in one turn of the event loop are announced together, so the spy counts one
    // signal and not two.
    watch.setSortOrder(CompetitorSort{CompetitorSort::Column::App, true});
    watch.setSelection(500000011);
    ASSERT_TRUE(waitUntil([&] { return watchSpy.count() == 1; })) << "once for both writes";
    compare.setRivalID(500000011);
    ASSERT_TRUE(waitUntil([&] { return compareSpy.count() == 1; }));
    // One more turn brings out a late signal. The watch store must still stand at 1 after the
    // write to the compare store.
    spinEventLoop(0);
    EXPECT_EQ(watchSpy.count(), 1);
    // Counts cannot be negative, so a sum of 0 means that neither the state nor the navigation
    // signalled.
    EXPECT_EQ(stateSpy.count() + navigationSpy.count(), 0) << "the state hears nothing of a screen's memory";
}

} // namespace
