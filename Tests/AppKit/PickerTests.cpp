/*
 * Drives the storefront and app pickers the way a user does and checks both what the dropdown
 * shows and what reaches the application state. Option building, merging and id choice are plain
 * static functions, so they are tested on tables of values without a window. The app picker's
 * tests answer its tool calls from a small fake engine, handed to the state as its demo callback.
 * Loading is asynchronous: a test shows the picker, waits until loads() reaches the expected count
 * and only then reads candidates or the chosen id.
 */
#include "PageTestSupport.h"

#include "AppWidgets/AppPicker.h"
#include "Kit/FloatingMenuAnchor.h"
#include "Kit/HDropdown.h"
#include "Kit/MenuList.h"
#include "Kit/StorefrontPicker.h"
#include "AppWidgets/ToolbarStorefrontPicker.h"
#include "Support/Storefronts.h"

#include <QSignalSpy>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class PickerTest : public PageStateTest {
protected:
    // Opens the dropdown as a click does and picks `value` from its menu.
    static void pick(HDropdown *dropdown, const QVariant &value)
    {
        // The click position is in the dropdown's own coordinates, and the menu has to be open
        // before a value is picked from it.
        QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->frameRect().center());
        // A failed ASSERT returns from this helper only, so the calling test goes on and its own
        // checks then fail as well.
        ASSERT_TRUE(dropdown->menu()->isOpen());
        dropdown->menu()->pick(value);
    }
};

TEST_F(PickerTest, StorefrontOptionsAreTheTableWithFlags)
{
    const QList<HOption> options = StorefrontPicker::options();
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(options.size(), qsizetype(Storefronts::all().size()));
    for (qsizetype i = 0; i < options.size(); ++i) {
        const Storefront &storefront = Storefronts::all()[std::size_t(i)];
        EXPECT_EQ(options[i].value.toString(), storefront.id);
        EXPECT_EQ(options[i].title, storefront.name);
        EXPECT_EQ(options[i].icon, HOption::Icon::fromText(Storefronts::flag(storefront.id)));
    }
    // The loop compares the options with the table they come from and would pass for any table.
    // These two literals pin the first row itself.
    EXPECT_EQ(options[0].title, QStringLiteral("United States"));
    EXPECT_EQ(options[0].icon->text, QStringLiteral("🇺🇸"));
}

TEST_F(PickerTest, StorefrontPickerShowsChooseForAnUnknownCodeAndWritesTheTablesCode)
{
    StorefrontPicker picker(QStringLiteral("de"));
    picker.show();
    // The dropdown belongs to the picker, and the checks below read the picker's setup through it.
    HDropdown *dropdown = picker.dropdown();
    EXPECT_EQ(dropdown->shownTitle(), QStringLiteral("Choose")) << "a lower-case code is no storefront";
    EXPECT_EQ(dropdown->controlSize(), ControlSize::Small);
    EXPECT_EQ(dropdown->toolTip(), QStringLiteral("App Store storefront"));
    EXPECT_TRUE(dropdown->isSearchable()) << "the dropdown's own rule for a long list";
    EXPECT_EQ(dropdown->label(), QString());
    // Connected after construction and before the pick, so the single signal counted below is the
    // one the pick causes.
    QSignalSpy activated(&picker, &StorefrontPicker::activated);
    pick(dropdown, QStringLiteral("DE"));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toString(), QStringLiteral("DE"));
    EXPECT_EQ(dropdown->shownTitle(), QStringLiteral("Germany"));
    // A selection set from code must update the title too, without the menu being opened.
    picker.setSelection(QStringLiteral("JP"));
    EXPECT_EQ(dropdown->shownTitle(), QStringLiteral("Japan"));
}

TEST_F(PickerTest, ToolbarPickerKeepsItsSizeAndFollowsTheStatesStorefront)
{
    // Declared before the toolbar and so destroyed after it, which keeps the navigation alive for
    // as long as the toolbar is bound to it.
    auto state = makeState();
    ToolbarStorefrontPicker toolbar;
    toolbar.bind(state->navigation());
    toolbar.show();
    EXPECT_EQ(toolbar.size(), QSize(190, 26));
    // The toolbar was given no code of its own: US comes from the navigation it was bound to.
    EXPECT_EQ(toolbar.selection(), QStringLiteral("US"));

    state->navigation().setStorefront(QStringLiteral("KR"));
    // The change may arrive through the event loop, so the test waits for it instead of reading
    // the selection at once.
    ASSERT_TRUE(waitUntil([&] { return toolbar.selection() == QStringLiteral("KR"); }))
        << "a change from elsewhere reaches the toolbar";
    EXPECT_EQ(toolbar.size(), QSize(190, 26)) << "a long country name changes nothing";

    // The other direction: a pick in the toolbar is written to the navigation, and is there
    // without any wait.
    pick(toolbar.picker()->dropdown(), QStringLiteral("GB"));
    EXPECT_EQ(state->navigation().storefront(), QStringLiteral("GB"));
}

// The developer "Me" marks an own app, while row() below uses "Them", so a merged list shows which
// source an entry came from.
SavedApp app(std::int64_t id, const QString &name)
{
    return SavedApp{id, name, QStringLiteral("Me"), std::nullopt, std::nullopt};
}

AppRow row(std::int64_t id, const QString &name)
{
    AppRow r;
    r.id = id;
    r.name = name;
    r.developer = QStringLiteral("Them");
    // The id is part of the icon address, so a mixed-up icon shows up in a comparison: id 9 ends
    // in 9.png.
    r.icon = QStringLiteral("https://is1-ssl.mzstatic.com/%1.png").arg(id);
    return r;
}

TEST_F(PickerTest, CandidatesAreMineThenTheOtherCompetitors)
{
    const QList<SavedApp> mine{app(1, "One"), app(2, "Two")};
    // Own apps 1, 2 and rows 9, 2, 7 give 1, 2, 9, 7. Row 2 is dropped because its id is already
    // there, and the rest keep the order of the rows, not of their ids.
    const QList<SavedApp> merged = AppPickerStore::candidates(mine, {row(9, "Nine"), row(2, "Two as a competitor"), row(7, "Seven")});
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[1], mine[1]) << "an own app offered once, as the user's";
    // Id, name, developer and icon are carried over from the row; the last field stays empty.
    EXPECT_EQ(merged[2], (SavedApp{9, "Nine", "Them", QStringLiteral("https://is1-ssl.mzstatic.com/9.png"), std::nullopt}));
    EXPECT_EQ(merged[3].id, 7);
    EXPECT_EQ(AppPickerStore::candidates({}, {}), QList<SavedApp>());
}

TEST_F(PickerTest, TheChosenIdIsKeptOrReplaced)
{
    const QList<SavedApp> offered{app(1, "One"), app(9, "Nine")};
    using Id = std::optional<std::int64_t>;
    // One call of reconciled(): the id held so far, the apps on offer, the app selected in the
    // state, and the id that must result.
    struct Case {
        Id appID;
        QList<SavedApp> candidates;
        Id selected;
        Id expected;
    };
    // The rules apply in this order: an offered id stays, then the selected app, then the first
    // candidate, then none. In the last row 7 is not kept, since it is not offered and there is
    // nothing to replace it.
    const Case cases[] = {
        {9, offered, 1, 9},                 // offered: kept
        {5, offered, 1, 1},                 // gone: the selected app
        {5, offered, 42, 42},               // the selected app even when it is not offered
        {5, offered, std::nullopt, 1},      // no selection: the first candidate
        {std::nullopt, offered, std::nullopt, 1},
        {std::nullopt, {}, 3, 3},           // nothing offered: the selected app
        {7, {}, std::nullopt, std::nullopt},
    };
    // In a failure message -1 stands for an empty id.
    for (const Case &c : cases)
        EXPECT_EQ(AppPicker::reconciled(c.appID, c.candidates, c.selected), c.expected)
            << c.appID.value_or(-1) << " / " << c.selected.value_or(-1);
}

// The engine as the picker meets it: the watch list of this storefront and the rows of its apps.
struct Competitors {
    // The ids watch_list answers with, read at each call, so a test can change them between two
    // loads.
    QList<std::int64_t> tracked;
    bool fail = false;
    // Counts watch_list calls only, not the detail lookups that follow.
    int lookups = 0;

    AppState::Demo demo()
    {
        // The callback keeps a pointer to this object, so it has to outlive the state that holds
        // the callback. The tests therefore declare the engine before the state.
        return [this](const QString &tool, const JSONValue::Object &arguments) -> JSONValue {
            if (tool == QStringLiteral("watch_list")) {
                // Counted before the failure is thrown, so a failed lookup is counted too.
                ++lookups;
                if (fail)
                    throw EngineError::tool(QStringLiteral("watch list unavailable"));
                JSONValue::Array apps;
                for (std::int64_t id : tracked)
                    apps.push_back(JSONValue(JSONValue::Object{{"app_id", JSONValue(double(id))},
                                                               {"country", JSONValue(QStringLiteral("US"))}}));
                return JSONValue(JSONValue::Object{{"apps", JSONValue(std::move(apps))}});
            }
            // Takes the id as text and returns it as a number: "501" becomes app_id 501 with the
            // name "Rival 501".
            auto rowFor = [](const QString &id) {
                return JSONValue(JSONValue::Object{{"app_id", JSONValue(id.toDouble())},
                                                   {"name", JSONValue(QStringLiteral("Rival ") + id)},
                                                   {"developer", JSONValue(QStringLiteral("Rival Inc."))}});
            };
            // One app is asked for by a single id under "app" and answered with one object;
            // several come as a list under "apps" and are answered with a list. Both expect the
            // ids as strings.
            if (tool == QStringLiteral("get_app_details"))
                return JSONValue(JSONValue::Object{{"app", rowFor(*arguments.at("app").string())}});
            if (tool == QStringLiteral("compare_apps")) {
                JSONValue::Array rows;
                for (const JSONValue &id : arguments.at("apps").arrayValue())
                    rows.push_back(rowFor(*id.string()));
                return JSONValue(JSONValue::Object{{"apps", JSONValue(std::move(rows))}});
            }
            // Any other tool gets an empty object instead of an error, so unrelated calls do not
            // disturb a test.
            return JSONValue(JSONValue::Object{});
        };
    }
};

TEST_F(PickerTest, AppPickerOffersMyAppsAndTheTrackedCompetitors)
{
    // App 1 is tracked as a competitor and is also one of the user's own apps below, so the merge
    // has a duplicate to drop.
    Competitors engine{{501, 1, 502}};
    auto state = makeState(engine.demo());
    state->setMyApps({app(1, "One"), app(2, "Two")});
    AppPicker picker(*state, std::nullopt, true);
    // In place before the picker is shown, so the change made by the first load is counted.
    QSignalSpy changes(&picker, &AppPicker::appIDChanged);
    EXPECT_TRUE(picker.candidateApps().isEmpty()) << "none before the first load";
    EXPECT_EQ(picker.dropdown()->shownTitle(), QStringLiteral("Choose an app"));
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return picker.loads() == 1; }));
    QList<std::int64_t> ids;
    for (const SavedApp &candidate : picker.candidateApps())
        ids.append(candidate.id);
    // Own apps 1 and 2 come first, then 501 and 502 in watch list order. The tracked 1 is not
    // repeated, which leaves four entries and not five.
    EXPECT_EQ(ids, (QList<std::int64_t>{1, 2, 501, 502}));
    EXPECT_EQ(picker.dropdown()->options().size(), 4);
    EXPECT_EQ(picker.dropdown()->options()[2].title, QStringLiteral("Rival 501"));
    EXPECT_EQ(picker.dropdown()->options()[2].icon->kind, HOption::Icon::Kind::App);
    EXPECT_EQ(picker.appID(), std::optional<std::int64_t>(1)) << "no selection: the first candidate";
    // The first load moved the id from none to 1, which is one change. The pick below makes the
    // second.
    ASSERT_EQ(changes.size(), 1);

    // The option values hold 64-bit ids, so the picked value is wrapped as a qint64.
    pick(picker.dropdown(), QVariant::fromValue(qint64(502)));
    EXPECT_EQ(picker.appID(), std::optional<std::int64_t>(502));
    EXPECT_EQ(changes.size(), 2);

    // Another storefront: its watch list no longer has the chosen competitor.
    state->setSelectedAppID(2);
    // Has to change before the storefront does, because the storefront switch starts the load that
    // reads it.
    engine.tracked = {501};
    state->navigation().setStorefront(QStringLiteral("DE"));
    ASSERT_TRUE(waitUntil([&] { return picker.loads() == 2; }));
    // App 1 is the first candidate, so getting 2 shows that the selected app goes before it.
    EXPECT_EQ(picker.appID(), std::optional<std::int64_t>(2)) << "replaced by the selected app";
}

TEST_F(PickerTest, AFailingCompetitorLookupStillOffersMyApps)
{
    // The second value sets fail, so the lookup throws although an id is tracked.
    Competitors engine{{501}, true};
    auto state = makeState(engine.demo());
    state->setMyApps({app(1, "One")});
    AppPicker picker(*state, 1, true);
    picker.show();
    // A load whose lookup failed still counts as finished.
    ASSERT_TRUE(waitUntil([&] { return picker.loads() == 1; }));
    // The lookup was really tried, and it was not repeated after the failure.
    EXPECT_EQ(engine.lookups, 1);
    ASSERT_EQ(picker.candidateApps().size(), 1);
    EXPECT_EQ(picker.candidateApps()[0].id, 1);
    EXPECT_EQ(picker.appID(), std::optional<std::int64_t>(1));
}

TEST_F(PickerTest, OnlyTheStorefrontOrTheNumberOfAppsLoadsAgain)
{
    Competitors engine{{501}};
    auto state = makeState(engine.demo());
    state->setMyApps({app(1, "One")});
    AppPicker picker(*state, 1, true);
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return picker.loads() == 1; }));
    // The key is the storefront and the number of own apps, here US and 1.
    EXPECT_EQ(AppPickerStore::loadKey(*state), (AppPickerStore::LoadKey{QStringLiteral("US"), 1}));

    // Field by field: a renamed app or another selection keeps the key.
    state->setMyApps({app(1, "One renamed")});
    state->setSelectedAppID(1);
    // There is no condition to wait for when nothing should happen, so the event loop runs for a
    // moment to give an unwanted load the chance to show.
    spinEventLoop(50);
    EXPECT_EQ(picker.loads(), 1);
    EXPECT_EQ(engine.lookups, 1);

    // Hidden, nothing loads; shown again, it loads for the key of now.
    picker.hide();
    // The key changes from US to GB while the picker is hidden; the load for it must wait until
    // the picker is shown.
    state->navigation().setStorefront(QStringLiteral("GB"));
    spinEventLoop(50);
    EXPECT_EQ(picker.loads(), 1);
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return picker.loads() == 2; }));
    EXPECT_EQ(AppPickerStore::loadKey(*state), (AppPickerStore::LoadKey{QStringLiteral("GB"), 1}));
}

TEST_F(PickerTest, WithoutAppsOrCompetitorsTheIdIsTheSelectedAppOrNone)
{
    Competitors engine;
    auto state = makeState(engine.demo());
    // Starts with id 77, which no list contains, and with competitors turned off.
    AppPicker picker(*state, 77, false);
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return picker.loads() == 1; }));
    EXPECT_TRUE(picker.dropdown()->options().isEmpty());
    // With no candidates and no selected app the initial 77 is dropped, as in the last row of the
    // reconciled() table.
    EXPECT_EQ(picker.appID(), std::nullopt);
    EXPECT_EQ(engine.lookups, 0) << "competitors only when asked for";

    // The app count goes from 0 to 1, which changes the load key while the picker is visible.
    state->setMyApps({app(4, "Four")});
    ASSERT_TRUE(waitUntil([&] { return picker.loads() == 2; })) << "a new app count reloads";
    EXPECT_EQ(picker.appID(), std::optional<std::int64_t>(4));
}

TEST_F(PickerTest, PickersInBothAppearances)
{
    Competitors engine{{501}};
    auto state = makeState(engine.demo());
    state->setMyApps({app(1, "Spark Mail"), app(2, "Notes Plus")});
    inBothAppearances([&](Appearance, const QString &suffix) {
        Stage stage;
        auto *row = stage.addRow(16);
        row->addWidget(new StorefrontPicker(QStringLiteral("FR")));
        // A code outside the table puts the "Choose" state into the picture, next to a chosen
        // country.
        row->addWidget(new StorefrontPicker(QStringLiteral("xx")));
        auto *toolbar = new ToolbarStorefrontPicker(QStringLiteral("GB"));
        stage.addRow()->addWidget(toolbar);
        auto *apps = new AppPicker(*state, 2, true);
        stage.addRow()->addWidget(apps);
        // Rendered once before the wait and again after it under the same name, so the later call
        // has the loaded app list.
        renderToPNG(stage, QStringLiteral("pickers") + suffix, QSize(520, 200));
        ASSERT_TRUE(waitUntil([&] { return apps->loads() >= 1; }));
        renderToPNG(stage, QStringLiteral("pickers") + suffix, QSize(520, 200));
        QTest::mouseClick(apps->dropdown(), Qt::LeftButton, {}, apps->dropdown()->frameRect().center());
        QApplication::processEvents();
        // The list may be absent, so it is tested first. Its window is the whole menu panel, which
        // is a separate picture from the stage.
        if (QWidget *panel = apps->dropdown()->menu()->list() ? apps->dropdown()->menu()->list()->window() : nullptr)
            renderToPNG(*panel, QStringLiteral("pickers-app-menu") + suffix, panel->size());
        // Closed while the stage and the dropdown still exist; both go at the end of this lambda.
        apps->dropdown()->menu()->dismiss();
    });
}

} // namespace
