// The competitor keyword sheet: its rules as tables, the sheet in each of its states (kept as
// PNGs under shots/) with its buttons, and its actions wired to the research store.
#include "Chat/ChatStore.h"
#include "Keywords/Discover/CompetitorKeywordDiscoverySheet.h"
#include "Keywords/Discover/DiscoveryTableModel.h"
#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Spinner.h"
#include "Kit/SymbolButton.h"
#include "Kit/ThemedLabel.h"
#include "ResearchSheetsFixture.h"
#include "Support/Completion.h"
#include "Support/TestSupport.h"
#include "Support/ToolCalls.h"

#include <QTableView>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Sheet = CompetitorKeywordDiscoverySheet;
using Content = Sheet::Content;
using Kind = HButtonStyle::Kind;

// Takes the ranked count before the mentions, while DiscoveryRow wants the mentions first, so the
// two swap places here. idea("two of five", 40, 2, 5, 9) is ranked for 2 competitors and mentioned
// 5 times.
DiscoveryRow idea(const QString &keyword, std::int64_t score = 0, std::int64_t found = 0,
                  std::int64_t mentions = 0, std::optional<std::int64_t> best = std::nullopt,
                  std::optional<std::int64_t> own = std::nullopt)
{
    return {keyword, score, mentions, found, best, own};
}

// Three ideas, the first typed with capitals.
const QList<DiscoveryRow> ideas{idea("Habit Tracker", 82, 2, 5, 3, 14),
                                idea("streak app", 64, 1, 1, 7), idea("daily goals", 0, 3, 4)};

// Both sets hold lower-case names, though the first idea is typed "Habit Tracker"; the sheet has
// to lower-case a row's keyword to find it in them. The 5 at the end is the number of competitors
// checked, as in "2 of 5".
Content rowsWith(QSet<QString> tracked = {}, QSet<QString> busy = {})
{
    return {ideas, std::move(tracked), std::move(busy), false, std::nullopt, std::nullopt, 5};
}

} // namespace

TEST(DiscoverySheetRules, RowTextsShowCountsAndMissingRanks)
{
    // A score of 0 is shown as a number, while a missing rank becomes a dash. With no competitors
    // checked the "of" part is dropped, giving "0" and not "0 of 0".
    struct Case {
        DiscoveryRow row;
        std::int64_t competitors;
        Sheet::RowTexts texts;
    };
    // Ranked of the competitors checked, whatever the number of listings naming the term.
    const Case cases[] = {
        {idea("no score"), 3, {"0", "0 of 3", "—", "—"}},
        {idea("two of five", 40, 2, 5, 9), 5, {"40", "2 of 5", "9", "—"}},
        {idea("ranked by more than mention it", 55, 2, 1, 4), 3, {"55", "2 of 3", "4", "—"}},
        {idea("ranked", 91, 4, 12, std::nullopt, 1), 12, {"91", "4 of 12", "—", "1"}},
        {idea("none checked"), 0, {"0", "0", "—", "—"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Sheet::rowTexts(c.row, c.competitors), c.texts) << c.row.keyword.toStdString();
    EXPECT_EQ(Sheet::countText(25), "25 ideas");
    EXPECT_EQ(Sheet::countText(1), "1 idea");
}

TEST(DiscoverySheetRules, TrackAllButton)
{
    // A row counts as trackable until its lower-case keyword is in the tracked set; being busy
    // doesn't take it out, so the count stays 3 while "streak app" is being added. A busy keyword
    // or a discovery run disables the button, but it is `watchingAll` that makes it spin. With no
    // rows nothing is left to track, so the text is "All tracked", on a button that is hidden.
    struct Case {
        const char *name;
        Content content;
        bool watchingAll;
        qsizetype trackable;
        // Its members are, in order, whether it is shown, its text, its icon, whether it can be
        // pressed and whether it spins.
        Sheet::HeaderButton button;
    };
    Content loading = rowsWith();
    loading.isLoading = true;
    const Case cases[] = {
        {"no rows: no button", {}, false, 0, {false, "All tracked", Icon::Checkmark, false, false}},
        {"nothing tracked", rowsWith(), false, 3, {true, "Track All", Icon::Plus, true, false}},
        {"a capitalised keyword matches in lower case",
         rowsWith({"habit tracker"}),
         false,
         2,
         {true, "Track All", Icon::Plus, true, false}},
        {"every row tracked",
         rowsWith({"habit tracker", "streak app", "daily goals"}),
         false,
         0,
         {true, "All tracked", Icon::Checkmark, false, false}},
        {"a discovery run", loading, false, 3, {true, "Track All", Icon::Plus, false, false}},
        {"an add runs",
         rowsWith({}, {"streak app"}),
         false,
         3,
         {true, "Track All", Icon::Plus, false, false}},
        {"its own run",
         rowsWith({}, {"habit tracker"}),
         true,
         3,
         {true, "Track All", Icon::Plus, false, true}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Sheet::trackableCount(c.content), c.trackable) << c.name;
        EXPECT_EQ(Sheet::headerButton(c.content, c.watchingAll), c.button) << c.name;
    }
}

TEST(DiscoverySheetRules, RowTrackButtons)
{
    // Text and style follow the tracked set and the spinner follows the busy set, independently.
    // So a keyword already added in a batch reads "Tracking" and still spins until it leaves the
    // busy set, and a row outside the batch can't be pressed while another keyword is busy.
    struct Case {
        const char *name;
        QString keyword;
        Content content;
        Sheet::TrackButton button;
    };
    // A batch of the first two rows runs; the first is already added.
    const Content batch = rowsWith({"habit tracker"}, {"habit tracker", "streak app"});
    const Case cases[] = {
        {"untracked",
         "streak app",
         rowsWith(),
         {Kind::Secondary, false, "Track", Icon::Plus, true}},
        {"tracked, matched in lower case",
         "Habit Tracker",
         rowsWith({"habit tracker"}),
         {Kind::Ghost, false, "Tracking", Icon::Checkmark, false}},
        {"in the batch, added",
         "Habit Tracker",
         batch,
         {Kind::Ghost, true, "Tracking", Icon::Checkmark, false}},
        {"in the batch, waiting",
         "streak app",
         batch,
         {Kind::Secondary, true, "Track", Icon::Plus, false}},
        {"outside the batch",
         "daily goals",
         batch,
         {Kind::Secondary, false, "Track", Icon::Plus, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Sheet::trackButton(c.keyword, c.content), c.button) << c.name;
}

TEST(DiscoverySheetRules, StatesAndEmptyTexts)
{
    // A run comes before rows, and rows before the empty state. The texts are worked out whether
    // or not they are on view: an error beats the message, and without either the standard hint is
    // used.
    struct Case {
        const char *name;
        Content content;
        Sheet::Shows shows;
        Sheet::EmptyTexts texts;
        bool offersChat;
    };
    Content loading = rowsWith();
    loading.isLoading = true;
    const QString noCompetitors =
        "No tracked competitor apps found for this storefront. Add competitors in the "
        "Competitors section, then try again.";
    const Sheet::EmptyTexts standard{Icon::TextMagnifyingglass, "No keyword ideas found",
                                     "Add competitor apps and try again."};
    const Case cases[] = {
        {"a run shows the spinner over any rows", loading, Sheet::Shows::Loading, standard, true},
        {"rows", rowsWith(), Sheet::Shows::Rows, standard, true},
        {"nothing yet", {}, Sheet::Shows::Empty, standard, true},
        {"why nothing was found",
         {{}, {}, {}, false, std::nullopt, noCompetitors},
         Sheet::Shows::Empty,
         {Icon::TextMagnifyingglass, "No keyword ideas found", noCompetitors},
         true},
        {"a failure wins over the message",
         {{}, {}, {}, false, QString("Engine unavailable"), noCompetitors},
         Sheet::Shows::Empty,
         {Icon::ExclamationmarkTriangle, "Couldn’t find keyword ideas", "Engine unavailable"},
         false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Sheet::shows(c.content), c.shows) << c.name;
        EXPECT_EQ(Sheet::emptyTexts(c.content), c.texts) << c.name;
        EXPECT_EQ(Sheet::offersFindCompetitors(c.content, true), c.offersChat) << c.name;
        // The second argument says whether a hand-over to the chat exists; without one the offer
        // is refused in each of these states.
        EXPECT_FALSE(Sheet::offersFindCompetitors(c.content, false)) << c.name;
    }
}

namespace {

class DiscoverySheet : public ResearchSheetsTest {
protected:
    // The actions write to this fixture's members, so a sheet using them must not outlive it; the
    // tests keep their sheets as locals.
    Sheet::Actions recording()
    {
        Sheet::Actions actions;
        actions.onTrack = [this](QString keyword) { tracked.append(keyword); };
        // The returned task stays open until a test resolves `trackAllDone`, which keeps the sheet
        // in its Track All run for as long as the test wants to look at it.
        actions.onTrackAll = [this]() -> QCoro::Task<> {
            ++trackAllRuns;
            return waitFor(trackAllDone);
        };
        actions.onClose = [this] { ++closed; };
        actions.onFindCompetitors = [this] { ++chats; };
        return actions;
    }

    // A coroutine of its own that takes the completion by value, so the copy lives in the
    // coroutine's frame. Resolving the fixture's member has to wake this copy.
    static QCoro::Task<> waitFor(Completion<> done) { co_await done; }

    static QStringList cellTexts(const Sheet &sheet, int row)
    {
        QStringList texts;
        const DiscoveryTableModel &model = *sheet.model();
        // Stops before the Track column, which carries a button, and so gives the five texts of
        // keyword, score, ranked count, best rank and own rank.
        for (int column = 0; column < DiscoveryTableModel::Track; ++column)
            texts.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
        return texts;
    }

    QStringList tracked;
    int trackAllRuns = 0;
    Completion<> trackAllDone;
    int closed = 0;
    int chats = 0;
};

} // namespace

TEST_F(DiscoverySheet, EachStateAsDrawn)
{
    Content loading;
    loading.isLoading = true;
    Sheet sheet(loading, recording(), toasts);
    renderToPNG(sheet, "discovery-loading", QSize(1000, 650));
    EXPECT_EQ(sheet.showing(), Sheet::Shows::Loading);
    EXPECT_TRUE(sheet.spinner()->isVisible());
    EXPECT_TRUE(sheet.spinner()->isSpinning());
    EXPECT_FALSE(sheet.trackAllButton()->isVisible()) << "no rows, no Track All";
    EXPECT_FALSE(sheet.countLabel()->isVisible());

    // Rows: one tracked (matched in lower case), the others can be added.
    sheet.setContent(rowsWith({"habit tracker"}));
    renderToPNG(sheet, "discovery-rows", QSize(1000, 650));
    EXPECT_FALSE(sheet.spinner()->isVisible());
    ASSERT_EQ(sheet.model()->rowCount(), 3);
    EXPECT_EQ(cellTexts(sheet, 0), (QStringList{"Habit Tracker", "82", "2 of 5", "3", "14"}));
    // "daily goals" is ranked for 3 competitors and mentioned 4 times; the cell shows the 3.
    EXPECT_EQ(cellTexts(sheet, 2), (QStringList{"daily goals", "0", "3 of 5", "—", "—"}));
    EXPECT_EQ(sheet.rowButton(0)->text(), "Tracking");
    EXPECT_FALSE(sheet.rowButton(0)->isEnabled());
    EXPECT_EQ(sheet.rowButton(1)->text(), "Track");
    EXPECT_TRUE(sheet.rowButton(1)->isEnabled());
    EXPECT_TRUE(sheet.rowButton(1)->isVisible());
    EXPECT_EQ(sheet.rowButton(3), nullptr);
    EXPECT_TRUE(sheet.trackAllButton()->isVisible());
    EXPECT_TRUE(sheet.trackAllButton()->isEnabled());
    EXPECT_EQ(sheet.trackAllButton()->text(), "Track All");
    EXPECT_EQ(sheet.countLabel()->text(), "3 ideas");
    EXPECT_FALSE(toasts.toast()) << "no error, no banner";
    EXPECT_FALSE(sheet.noteLabel()->isVisible());
    Content some = rowsWith({"habit tracker"});
    some.note = "Using the first 20 of your 23 competitors.";
    sheet.setContent(some);
    EXPECT_TRUE(sheet.noteLabel()->isVisible());
    EXPECT_EQ(sheet.noteLabel()->text(), "Using the first 20 of your 23 competitors.");

    // Every row tracked.
    sheet.setContent(rowsWith({"habit tracker", "streak app", "daily goals"}));
    renderToPNG(sheet, "discovery-all-tracked", QSize(1000, 650));
    EXPECT_EQ(sheet.trackAllButton()->text(), "All tracked");
    EXPECT_FALSE(sheet.trackAllButton()->isEnabled());

    // The three empty states; only a failure hides the hand-over to the chat.
    struct Empty {
        const char *shot;
        Content content;
        const char *title;
        const char *detail;
        bool chat;
    };
    const Empty empties[] = {
        {"discovery-empty",
         {},
         "No keyword ideas found",
         "Add competitor apps and try again.",
         true},
        {"discovery-no-competitors",
         {{},
          {},
          {},
          false,
          std::nullopt,
          QString("No tracked competitor apps found for this storefront. Add competitors in the "
                  "Competitors "
                  "section, then try again.")},
         "No keyword ideas found",
         "No tracked competitor apps found for this storefront. Add competitors in the Competitors "
         "section, then "
         "try again.",
         true},
        {"discovery-failed",
         {{}, {}, {}, false, QString("Engine unavailable"), std::nullopt},
         "Couldn’t find keyword ideas",
         "Engine unavailable",
         false},
    };
    // The first case follows the fully tracked rows on the same sheet, so the empty model and the
    // hidden Track All also show that old rows are cleared.
    for (const Empty &empty : empties) {
        sheet.setContent(empty.content);
        renderToPNG(sheet, empty.shot, QSize(1000, 650));
        EXPECT_EQ(sheet.showing(), Sheet::Shows::Empty) << empty.shot;
        EXPECT_EQ(sheet.emptyTitle()->text(), empty.title) << empty.shot;
        EXPECT_EQ(sheet.emptyDetail()->text(), empty.detail) << empty.shot;
        EXPECT_EQ(sheet.findCompetitorsButton()->isVisible(), empty.chat) << empty.shot;
        EXPECT_FALSE(sheet.trackAllButton()->isVisible()) << empty.shot;
        EXPECT_EQ(sheet.model()->rowCount(), 0) << empty.shot;
    }
    // Events are flushed first, so that a toast still on its way would have arrived before its
    // absence is checked.
    flush();
    EXPECT_FALSE(toasts.toast()) << "an empty state's failure is not posted again as a toast";

    // Rows under an error: the banner posts it once as an error toast on the sheet's centre.
    Content failedOver = rowsWith();
    // With rows present an error doesn't switch to the empty state: the rows stay on view and the
    // error goes to the toast.
    failedOver.error = "The engine stopped.";
    sheet.setContent(failedOver);
    flush();
    ASSERT_TRUE(toasts.toast());
    EXPECT_EQ(toasts.toast()->kind, ToastKind::Error);
    EXPECT_EQ(sheet.showing(), Sheet::Shows::Rows);
}

TEST_F(DiscoverySheet, ButtonsRunTheirActions)
{
    Sheet sheet(rowsWith(), recording(), toasts);
    sheet.resize(1000, 650);
    sheet.show();
    flush();

    // Track sends the keyword as shown, not lower-cased.
    QTest::mouseClick(sheet.rowButton(0), Qt::LeftButton);
    EXPECT_EQ(tracked, (QStringList{"Habit Tracker"}));

    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sheet.closeButton()->accessibleName(), "Close");
    // Shown again before the key press, so the check doesn't depend on whether closing hid the
    // sheet.
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(closed, 2) << "Escape closes through the same action";

    // The chat button belongs to the empty state, so the rows are taken away first.
    sheet.setContent({});
    sheet.show();
    flush();
    QTest::mouseClick(sheet.findCompetitorsButton(), Qt::LeftButton);
    EXPECT_EQ(chats, 1);

    // Without the hand-over the empty state offers no button.
    Sheet::Actions noChat = recording();
    // An empty function is how a caller says there is no chat to hand over to; it matches the
    // `false` second argument of offersFindCompetitors.
    noChat.onFindCompetitors = nullptr;
    Sheet plain({}, noChat, toasts);
    plain.show();
    flush();
    EXPECT_FALSE(plain.findCompetitorsButton()->isVisible());
}

TEST_F(DiscoverySheet, TrackAllHoldsTheSheetBusyUntilItsRunEnds)
{
    // "daily goals" is tracked from the start, so it stays outside the batch and gives a row that
    // must be disabled without spinning.
    Sheet sheet(rowsWith({"daily goals"}), recording(), toasts);
    sheet.resize(1000, 650);
    sheet.show();
    flush();

    QTest::mouseClick(sheet.trackAllButton(), Qt::LeftButton);
    EXPECT_EQ(trackAllRuns, 1);
    EXPECT_TRUE(sheet.watchingAll());
    EXPECT_TRUE(sheet.trackAllButton()->showsLoading());
    EXPECT_FALSE(sheet.trackAllButton()->isEnabled());
    // The button is disabled by now, and Qt delivers no click to a disabled button, so the count
    // stays at 1.
    QTest::mouseClick(sheet.trackAllButton(), Qt::LeftButton);
    EXPECT_EQ(trackAllRuns, 1) << "a second click while it runs starts nothing";

    // The store reports its batch: those rows spin, every Track button is off.
    sheet.setContent(rowsWith({"daily goals", "habit tracker"}, {"habit tracker", "streak app"}));
    renderToPNG(sheet, "discovery-tracking-all", QSize(1000, 650));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(sheet.rowButton(row)->isEnabled()) << row;
    // Row 0 is added already but still in the busy set, so it spins like row 1; row 2 was never in
    // the batch.
    EXPECT_TRUE(sheet.rowButton(0)->isLoading());
    EXPECT_TRUE(sheet.rowButton(1)->isLoading());
    EXPECT_FALSE(sheet.rowButton(2)->isLoading());

    sheet.setContent(rowsWith({"daily goals", "habit tracker", "streak app"}));
    trackAllDone.resolve();
    // The content already says that every row is tracked. The wait covers the time between
    // resolve() and the moment the sheet's run resumes and lowers its flag.
    ASSERT_TRUE(waitUntil([&] { return !sheet.watchingAll(); }));
    EXPECT_FALSE(sheet.trackAllButton()->showsLoading());
    EXPECT_EQ(sheet.trackAllButton()->text(), "All tracked");
    EXPECT_EQ(sheet.rowButton(1)->text(), "Tracking");
}

namespace {

// The sheet as the research screen shows it: filled from the store, redrawn on its changes.
class DiscoverySheetOverStore : public ResearchSheetsTest {
protected:
    static constexpr std::int64_t rival = 400000001;

    // Redraws on later changes only, so the caller has to build the sheet with the store's current
    // content.
    void show(Sheet &sheet, KeywordDiscoverStore &store)
    {
        // The sheet is the connection's context, so Qt drops the connection when the sheet is
        // destroyed and the lambda never touches a dead sheet, even if the store lives on.
        QObject::connect(&store, &KeywordDiscoverStore::changed, &sheet,
                         [&sheet, &store] { sheet.setContent(Content::of(store)); });
        sheet.resize(1000, 650);
        sheet.show();
        flush();
    }

    // Asks the app for its tracked names instead of the store, so the tests see what was really
    // added. The names come back in lower case.
    QSet<QString> watched() { return await(app().requests().trackedKeywordNames(ownApp)); }
};

} // namespace

TEST_F(DiscoverySheetOverStore, TrackAndTrackAllAddTheIdeasOneByOne)
{
    makeEngineApp();
    // Discovery draws on the competitors among the watched apps, so one has to be there before it
    // runs; the test without one ends in the empty state.
    await(toolCall(app(), 
        "watch_add", {{"kind", "app"}, {"app_id", QString::number(rival)}, {"country", "US"}}));
    KeywordDiscoverStore &store = makeStore();
    // Raised by hand, as no screen opens the sheet here; the close at the end can only be seen to
    // lower the flag if it was up.
    store.setDiscoveryPresented(true);
    await(store.discoverCompetitorTerms());
    // Two rows are the least that works: one for the single Track and another left over for Track
    // All. A failure prints the store's status or, without one, its error.
    ASSERT_GE(store.discoveryRows().size(), 2)
        << store.discoveryStatus().value_or(store.discoveryError().value_or("")).toStdString();

    Sheet sheet(Content::of(store), Sheet::Actions::of(store), toasts);
    show(sheet, store);
    const int rows = int(store.discoveryRows().size());
    ASSERT_EQ(sheet.model()->rowCount(), rows);
    EXPECT_EQ(sheet.countLabel()->text(), Sheet::countText(rows));
    const QString first = store.discoveryRows().front().keyword;

    // One Track: that keyword alone is watched, and the toast names it.
    QTest::mouseClick(sheet.rowButton(0), Qt::LeftButton);
    // Drawn at once rather than on the store's next change, which may come after the answer.
    sheet.setContent(Content::of(store));
    // The click returns with the add still running, and the list holds the keyword as shown, not
    // lower-cased.
    EXPECT_EQ(store.trackingKeywords(), QStringList{first});
    EXPECT_TRUE(sheet.rowButton(0)->isLoading());
    EXPECT_FALSE(sheet.rowButton(1)->isEnabled()) << "every button waits while an add runs";
    // An empty list is the sign that the add has ended; the flush after it lets the sheet catch up
    // before its buttons are read.
    ASSERT_TRUE(waitUntil([&] { return store.trackingKeywords().isEmpty(); }));
    flush();
    EXPECT_EQ(sheet.rowButton(0)->text(), "Tracking");
    EXPECT_EQ(sheet.rowButton(1)->text(), "Track");
    ASSERT_TRUE(toasts.toast());
    EXPECT_EQ(toasts.toast()->message,
              "Tracking “" + first + "”. Its position will appear after the next sync.");
    EXPECT_EQ(watched(), QSet<QString>{first.toLower()});

    // Track All: the rest, in row order, then every row reads "Tracking".
    QTest::mouseClick(sheet.trackAllButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet.watchingAll());
    ASSERT_TRUE(waitUntil([&] { return !sheet.watchingAll(); }));
    flush();
    for (int row = 0; row < rows; ++row)
        EXPECT_EQ(sheet.rowButton(row)->text(), "Tracking") << row;
    EXPECT_EQ(sheet.trackAllButton()->text(), "All tracked");
    EXPECT_FALSE(sheet.trackAllButton()->isEnabled());
    // Track All leaves out the keyword tracked above, so its toast counts one less than the rows:
    // with 5 rows it says 4 keywords.
    EXPECT_EQ(toasts.toast()->message,
              "Tracking " + QString::number(rows - 1) +
                  " keywords. Their positions will appear after the next sync.");
    QSet<QString> all;
    for (const DiscoveryRow &row : store.discoveryRows())
        all.insert(row.keyword.toLower());
    EXPECT_EQ(watched(), all);
    renderToPNG(sheet, "discovery-over-engine-tracked", QSize(1000, 650));

    // Closing lowers the store's flag.
    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(store.discoveryPresented());
}

TEST_F(DiscoverySheetOverStore, WithoutCompetitorsTheChatIsAskedToFindThem)
{
    makeEngineApp();
    KeywordDiscoverStore &store = makeStore();
    store.setDiscoveryPresented(true);
    // With no competitor watched, discovery ends with a message and not an error; an error would
    // hide the chat button this test needs.
    await(store.discoverCompetitorTerms());
    Sheet sheet(Content::of(store), Sheet::Actions::of(store), toasts);
    show(sheet, store);
    EXPECT_EQ(sheet.showing(), Sheet::Shows::Empty);
    EXPECT_EQ(sheet.emptyDetail()->text(),
              "No tracked competitor apps found for this storefront. Add competitors "
              "in the Competitors section, then try again.");
    ASSERT_TRUE(sheet.findCompetitorsButton()->isVisible());

    // The store's own action does several things in one click: it lowers the presented flag, goes
    // to the chat and leaves a context and a prefilled composer text there.
    QTest::mouseClick(sheet.findCompetitorsButton(), Qt::LeftButton);
    EXPECT_FALSE(store.discoveryPresented());
    EXPECT_EQ(app().navigation().route(), Route::Chat);
    ASSERT_TRUE(ChatStore::of(app()));
    ASSERT_TRUE(ChatStore::of(app())->pendingContext());
    EXPECT_EQ(ChatStore::of(app())->pendingContext()->label, "Competitors · App 100000001");
    // value_or turns a missing prefill into an empty text, which fails the check instead of
    // throwing. Only the start is compared, so the rest of the prompt may change freely.
    EXPECT_TRUE(ChatStore::of(app())->composerPrefill().value_or("").startsWith(
        "@Competitors List the best competitors"));
}
