// The Keywords page's tab model: raw values, what the tab bar and the optimisation sheet make
// of each value and what their picks store, and the repair of stored values.
#include "Keywords/KeywordsTab.h"
#include "Storage/UserDefaults.h"
#include "Support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Main = KeywordsTab::Main;

TEST(KeywordsTab, EachValueAsStoredShownAndOffered)
{
    // One row per tab: its raw text, the title the tab bar shows for it, and whether the
    // optimisation sheet has a tool selection for it.
    struct Case {
        KeywordsTab tab;
        const char *raw;
        Main shown;
        bool sheet;
    };
    const Case cases[] = {
        {KeywordsTab::Discover, "Discover", Main::Discover, false},
        {KeywordsTab::Tracking, "Tracking", Main::Tracking, false},
        {KeywordsTab::Optimize, "Optimize", Main::Listing, true},
        {KeywordsTab::Localize, "Localize", Main::Localize, false},
        {KeywordsTab::Bulk, "Bulk Edit", Main::Listing, false},
    };
    // A tab added to all() without a row here fails at this point, so the table has to grow with
    // the model.
    ASSERT_EQ(KeywordsTab::all().size(), std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.tab.rawValue(), c.raw);
        // Together with the check above this is a round trip: the tab gives its text, and the text
        // gives the same tab back.
        EXPECT_EQ(KeywordsTab::fromRawValue(c.raw), c.tab);
        EXPECT_EQ(c.tab.mainSelection(), c.shown);
        // Optimize and Bulk both show as Listing, so this is what tells them apart: Optimize has a
        // tool selection and Bulk has none.
        EXPECT_EQ(c.tab.toolSelection().has_value(), c.sheet);
    }
    EXPECT_EQ(KeywordsTab::fromRawValue("bulk edit"), std::nullopt) << "raw values match exactly";

    QStringList titles;
    for (Main tab : KeywordsTab::mainTabs())
        titles.append(KeywordsTab::title(tab));
    // Five stored values give four titles because Optimize and Bulk share Listing. The list is
    // compared in order, so moving a title fails too.
    EXPECT_EQ(titles, (QStringList{"Discover", "Tracking", "Listing", "Localize"}));
}

TEST(KeywordsTab, WhatThePicksStore)
{
    // The tab bar: Listing always stores "Bulk Edit", never "Optimize".
    EXPECT_EQ(KeywordsTab::selectingMain(Main::Discover), KeywordsTab::Discover);
    EXPECT_EQ(KeywordsTab::selectingMain(Main::Tracking), KeywordsTab::Tracking);
    EXPECT_EQ(KeywordsTab::selectingMain(Main::Listing), KeywordsTab::Bulk);
    EXPECT_EQ(KeywordsTab::selectingMain(Main::Localize), KeywordsTab::Localize);

    // The sheet: a value is taken as it is; none leaves only the listing tabs' siblings alone.
    struct Case {
        // The tab before the pick, what the sheet writes (nullopt for no tool), and the tab that
        // results.
        KeywordsTab current;
        std::optional<KeywordsTab> written;
        KeywordsTab stored;
    };
    const Case cases[] = {
        {KeywordsTab::Optimize, std::nullopt, KeywordsTab::Bulk},
        {KeywordsTab::Localize, std::nullopt, KeywordsTab::Bulk},
        {KeywordsTab::Discover, std::nullopt, KeywordsTab::Discover},
        {KeywordsTab::Tracking, std::nullopt, KeywordsTab::Tracking},
        {KeywordsTab::Bulk, std::nullopt, KeywordsTab::Bulk},
        {KeywordsTab::Discover, KeywordsTab::Optimize, KeywordsTab::Optimize},
        {KeywordsTab::Optimize, KeywordsTab::Tracking, KeywordsTab::Tracking},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current.rawValue().toStdString() + " <- "
                     + (c.written ? c.written->rawValue().toStdString() : "none"));
        // The current tab counts just when nothing is written. Optimize and Localize then fall
        // back to Bulk, while Discover, Tracking and Bulk stay. With a written value the current
        // tab is ignored, so Optimize <- Tracking gives Tracking.
        EXPECT_EQ(c.current.selectingTool(c.written), c.stored);
    }
}

TEST(KeywordsTab, StoredValuesReadAndRepaired)
{
    struct Case {
        const char *name;
        // nullopt stands for a key that is not there, which differs from an empty text: the first
        // needs no repair, the second is repaired to Bulk.
        std::optional<JSONValue> stored;
        KeywordsTab reads;
        // The value to store instead, or nullopt when the stored one can stay.
        std::optional<KeywordsTab> repaired;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, KeywordsTab::Discover, std::nullopt},
        {"a raw value", JSONValue("Bulk Edit"), KeywordsTab::Bulk, std::nullopt},
        {"the older name", JSONValue("Lists"), KeywordsTab::Discover, KeywordsTab::Tracking},
        {"the older name in other case", JSONValue("lists"), KeywordsTab::Discover, KeywordsTab::Bulk},
        {"an unknown text", JSONValue("Optimise"), KeywordsTab::Discover, KeywordsTab::Bulk},
        {"an empty text", JSONValue(""), KeywordsTab::Discover, KeywordsTab::Bulk},
        {"a number", JSONValue(3.0), KeywordsTab::Discover, KeywordsTab::Bulk},
        {"a boolean (no text)", JSONValue(true), KeywordsTab::Discover, KeywordsTab::Bulk},
        {"a list", JSONValue(JSONValue::Array{JSONValue("Lists")}), KeywordsTab::Discover, KeywordsTab::Bulk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reading does not apply the repair: "Lists" reads as Discover but is repaired to
        // Tracking, so a read before the repair shows another tab than one after it. The older
        // name is matched by case, which is why "lists" is repaired to Bulk like an unknown text.
        EXPECT_EQ(KeywordsTab::fromStored(c.stored), c.reads);
        EXPECT_EQ(KeywordsTab::repaired(c.stored), c.repaired);
    }
}

TEST(KeywordsTab, TheSettingInASettingsFile)
{
    TempDir folder;
    const std::shared_ptr<UserDefaults> defaults = UserDefaults::atPath(folder.file("app.json"));
    QSignalSpy changes(defaults.get(), &UserDefaults::changed);
    EXPECT_EQ(KeywordsTab::read(*defaults), KeywordsTab::Discover);
    EXPECT_FALSE(KeywordsTab::repair(*defaults)) << "nothing stored: nothing to repair";

    defaults->set("keywordsTab", JSONValue("Lists"));
    EXPECT_TRUE(KeywordsTab::repair(*defaults));
    EXPECT_EQ(defaults->value("keywordsTab"), JSONValue("Tracking"));
    // The first repair left "Tracking", a valid raw value, so a second run finds nothing to change
    // and returns false.
    EXPECT_FALSE(KeywordsTab::repair(*defaults));

    // Writing the stored value again announces nothing, so the views do not redraw for it.
    const int before = changes.count();
    KeywordsTab::write(*defaults, KeywordsTab::Tracking);
    EXPECT_EQ(changes.count(), before);
    KeywordsTab::write(*defaults, KeywordsTab::Optimize);
    EXPECT_EQ(changes.count(), before + 1);
    EXPECT_EQ(KeywordsTab::read(*UserDefaults::atPath(folder.file("app.json"))), KeywordsTab::Optimize)
        << "written to the file";
}

} // namespace
