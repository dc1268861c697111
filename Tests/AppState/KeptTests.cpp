// Screen state kept in the application state across navigation, by declaration site, scope and
// (when asked) storefront.
#include "State/Kept.h"
#include "EngineAPI/AppRow.h"
#include "StateTestSupport.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A screen rebuilt on every visit, as the window does on navigation.
struct KeywordScreen {
    explicit KeywordScreen(AppState &state, QString scope = {})
        : rows(state, {}, {.scope = scope}),
          sort(state, "rank", {.perCountry = true, .scope = scope}),
          selected(state, 5)
    {
    }
    Kept<QList<AppRow>> rows;
    Kept<QString> sort;
    Kept<std::optional<std::int64_t>> selected;
};

class KeptValues : public StateTest {
protected:
    void SetUp() override { m_state = makeRoot(); }
    std::unique_ptr<AppState> m_state;
};

TEST_F(KeptValues, AScreenShownAgainFindsItsStateAsItLeftIt)
{
    {
        KeywordScreen first(*m_state);
        // Never written: the initial value, and absent for an optional.
        EXPECT_TRUE(first.rows.value().isEmpty());
        EXPECT_EQ(first.sort.value(), "rank");
        EXPECT_EQ(first.selected.value(), std::nullopt);
        first.rows = QList<AppRow>{AppRow{1, 3, "One"}};
        first.sort = "rating";
        first.selected = 1;
    }
    KeywordScreen again(*m_state);
    ASSERT_EQ(again.rows.value().size(), 1);
    EXPECT_EQ(again.rows.value().first().name, "One");
    EXPECT_EQ(again.sort.value(), "rating");
    EXPECT_EQ(again.selected.value(), 1);

    // Writing absent into an optional stores absent; it does not bring the initial value back.
    again.selected = std::nullopt;
    EXPECT_EQ(KeywordScreen(*m_state).selected.value(), std::nullopt);

    // Another state has values of its own, and a restart starts from scratch.
    const auto other = makeRoot();
    EXPECT_TRUE(KeywordScreen(*other).rows.value().isEmpty());
}

TEST_F(KeptValues, KeysAreTheDeclarationSiteTheScopeAndTheStorefront)
{
    KeywordScreen screen(*m_state);
    EXPECT_TRUE(QRegularExpression("KeptTests\\.cpp:[0-9]+$").match(screen.rows.name()).hasMatch())
        << screen.rows.name();
    EXPECT_EQ(screen.rows.key(), screen.rows.name() + "||");
    EXPECT_EQ(screen.sort.key(), screen.sort.name() + "||US");
    EXPECT_NE(screen.rows.name(), screen.sort.name());

    KeywordScreen tab(*m_state, "tab-2");
    EXPECT_EQ(tab.rows.key(), tab.rows.name() + "|tab-2|");
    screen.rows = QList<AppRow>{AppRow{1}};
    EXPECT_TRUE(tab.rows.value().isEmpty());
    // The same scope shares one value.
    EXPECT_EQ(KeywordScreen(*m_state).rows.value().size(), 1);
}

TEST_F(KeptValues, APerCountryValueFollowsTheStorefront)
{
    KeywordScreen screen(*m_state);
    screen.sort = "downloads";
    screen.rows = QList<AppRow>{AppRow{1}};
    m_state->setStorefront("DE");
    EXPECT_EQ(screen.sort.value(), "rank");
    EXPECT_EQ(screen.rows.value().size(), 1);
    screen.sort = "name";
    m_state->setStorefront("US");
    EXPECT_EQ(screen.sort.value(), "downloads");

    // A binding keeps the key of the moment it was made.
    auto binding = screen.sort.binding();
    m_state->setStorefront("DE");
    EXPECT_EQ(binding.value(), "downloads");
    binding.set("price");
    EXPECT_EQ(screen.sort.value(), "name");
    m_state->setStorefront("US");
    EXPECT_EQ(screen.sort.value(), "price");
}

TEST_F(KeptValues, AValueOfAnotherTypeReadsAsTheInitialOne)
{
    const std::source_location site = std::source_location::current();
    Kept<QString> text(*m_state, "initial", {}, site);
    Kept<int> number(*m_state, 4, {}, site);
    ASSERT_EQ(text.key(), number.key());
    text = "stored";
    EXPECT_EQ(number.value(), 4);
    number = 9;
    EXPECT_EQ(text.value(), "initial");
}

TEST_F(KeptValues, EveryWriteNotifiesEvenWithTheSameValue)
{
    qRegisterMetaType<AppState::Changes>();
    Kept<int> count(*m_state, 0);
    count = 1;
    spinEventLoop(0);
    QSignalSpy spy(m_state.get(), &AppState::changed);
    count = 1;
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).value<AppState::Changes>(), AppState::Changes(AppState::Change::Kept));
}

TEST_F(KeptValues, ObjectsAreKeptByName)
{
    int made = 0;
    const auto make = [&made] {
        ++made;
        return std::make_shared<QString>("model");
    };
    const auto first = m_state->keptObject<QString>("reviewAI", make);
    const auto again = m_state->keptObject<QString>("reviewAI", make);
    EXPECT_EQ(first, again);
    EXPECT_EQ(made, 1);
}

} // namespace
