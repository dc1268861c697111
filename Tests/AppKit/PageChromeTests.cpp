/*
 * Builds the widgets that make up a page, lets Qt lay them out, and then reads their geometry,
 * labels, state and colours. Most checks compare positions after events have been processed, since
 * a layout has not placed its children before that. The replay tests pass in a manual clock, so
 * six-second intervals go by without waiting, and a counter on the widget tells how often the mood
 * has played. The last test puts the pieces together on one page and samples its rendered image in
 * the light and dark appearances.
 */
#include "KitTestSupport.h"

#include "Errors/UserFacingError.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/HButton.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadFailed.h"
#include "Kit/LoadingLine.h"
#include "Kit/PageContainer.h"
#include "Kit/PageHeader.h"
#include "Kit/Panel.h"
#include "Kit/PlainRowsWhenShort.h"
#include "Kit/Spinner.h"
#include "Kit/SymbolTile.h"
#include "Kit/ThemedLabel.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace std::chrono_literals;

namespace {

class PageChromeTest : public KitTest {};

// Gives a label of known height, so that panel heights can be worked out exactly. It has no parent
// yet; the panel it is passed to has to take it over.
QLabel *text(const QString &value)
{
    auto *label = new QLabel(value);
    label->setFixedHeight(40);
    return label;
}

// The panel in a tall column, as a screen places it: at the top, with room below unless it fills.
struct PanelInColumn {
    // Adding the panel to the layout makes it a child of the column, so it is destroyed together
    // with this struct. Pointers to the panel or its content must not be used after that.
    explicit PanelInColumn(Panel *panel) : panel(panel)
    {
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        // The stretch takes up the spare height, so a panel that does not fill keeps its natural
        // height. For a filling panel it is left out, as it would compete for the same space.
        if (!panel->fillsHeight())
            layout->addStretch(1);
        column.resize(420, 500);
        // Geometry is settled once the column is shown and its events have run, so tests can read
        // positions straight after construction.
        column.show();
        QApplication::processEvents();
    }
    QWidget column;
    Panel *panel;
};

TEST_F(PageChromeTest, PanelHeadingRowOnlyWithATitleOrTrailingView)
{
    {
        QLabel *content = text("body");
        PanelInColumn bare(new Panel(std::nullopt, nullptr, false, content));
        EXPECT_FALSE(bare.panel->hasHeading());
        EXPECT_EQ(content->y(), Panel::padding) << "the content starts right after the top padding";
        // With neither title nor trailing view there must be no empty heading row and no spacing
        // for one: just the 40 of the label and the padding above and below.
        EXPECT_EQ(bare.panel->height(), 40 + 2 * Panel::padding) << "as tall as its content";
    }
    {
        auto *trailing = new HButton(QStringLiteral("Export"));
        QLabel *content = text("body");
        PanelInColumn onlyTrailing(new Panel(std::nullopt, trailing, false, content));
        EXPECT_TRUE(onlyTrailing.panel->hasHeading());
        EXPECT_EQ(onlyTrailing.panel->titleLabel(), nullptr);
        // QRect::right() is x + width - 1, which is where the extra 1 comes from.
        EXPECT_EQ(trailing->geometry().right(), onlyTrailing.panel->width() - Panel::padding - 1)
            << "pushed to the right end";
        // With no title, the button alone sets the height of the heading row, and one spacing
        // follows it.
        EXPECT_EQ(content->y(), Panel::padding + trailing->height() + Panel::spacing);
    }
    {
        QLabel *content = text("body");
        PanelInColumn titled(new Panel(QStringLiteral("Rankings"), nullptr, false, content));
        // Fatal, because the lines below go through this pointer.
        ASSERT_NE(titled.panel->titleLabel(), nullptr);
        EXPECT_EQ(titled.panel->titleLabel()->text(), QStringLiteral("Rankings"));
        EXPECT_EQ(titled.panel->titleLabel()->font().weight(), QFont::DemiBold);
        EXPECT_GT(content->y(), Panel::padding);
    }
}

TEST_F(PageChromeTest, AFillingPanelTakesTheOfferedHeightAndKeepsItsContentAtTheTop)
{
    QLabel *content = text("body");
    PanelInColumn filling(new Panel(QStringLiteral("Chart"), nullptr, true, content));
    // The column is 500 high with no margins and no stretch, so all of it goes to the panel.
    EXPECT_EQ(filling.panel->height(), 500);
    EXPECT_EQ(content->height(), 40);
    // Centred content would start at about (500 - 40) / 2 = 230; a value under 100 shows that the
    // spare room is all below it.
    EXPECT_LT(content->y(), 100) << "pushed to the top by the space below it";
}

TEST_F(PageChromeTest, APanelInANarrowColumnIsTallEnoughForItsWrappedText)
{
    // The message's own size hint is two lines; at this width it needs three.
    auto *empty = new InlineEmpty(Icon::Binoculars, QStringLiteral("No new competitors"),
                                  QStringLiteral("Apps that start ranking for your keywords, enter your charts or "
                                                 "show up as similar appear here after a sync."),
                                  Theme::cyan);
    PanelInColumn column(new Panel(QStringLiteral("New competitors"), nullptr, false, empty));
    // The panel was first laid out at 420, so this also checks that it grows when the column gets
    // narrower later on.
    column.column.setFixedWidth(340);
    // Two passes, because the new width changes the height of the wrapped text, and that can ask
    // for another layout.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(empty->height(), empty->heightForWidth(empty->width())) << "the message is cut off";
    // This relies on the message being the last label found inside the widget. A label added after
    // it would be measured instead.
    QLabel *message = empty->findChildren<QLabel *>().last();
    EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the message's last line is cut off";
    EXPECT_LT(column.panel->height(), 200) << "no taller than its content";
}

TEST_F(PageChromeTest, PageHeaderSubtitleIsOptionalAndTheTrailingViewSharesTheTitleLine)
{
    PageHeader bare(QStringLiteral("Keywords"), std::nullopt, nullptr);
    EXPECT_EQ(bare.subtitleLabel(), nullptr);

    auto *trailing = new HButton(QStringLiteral("Add"));
    PageHeader header(QStringLiteral("Keywords"), QStringLiteral("Ranks by storefront"), trailing);
    header.resize(600, 80);
    header.show();
    QApplication::processEvents();
    ASSERT_NE(header.subtitleLabel(), nullptr);
    EXPECT_GT(header.subtitleLabel()->y(), header.titleLabel()->y());
    // The header is 600 wide, so its last pixel column is 599: the control sits flush with the
    // edge.
    EXPECT_EQ(trailing->geometry().right(), 599);
    const QFontMetrics title(header.titleLabel()->font());
    // The baseline is the label's top plus the ascent, and capitals rise capHeight above it, so
    // their middle is half of that above the baseline. With a top of 0, an ascent of 20 and
    // capitals of 14, it would be 20 - 7 = 13.
    const int capsMiddle = header.titleLabel()->y() + title.ascent() - title.capHeight() / 2;
    EXPECT_NEAR(trailing->geometry().center().y(), capsMiddle, 1)
        << "the control's middle on the middle of the title's capitals";

    auto *small = new QLabel(QStringLiteral("Beta"));
    PageHeader withSmall(QStringLiteral("Keywords"), std::nullopt, small);
    withSmall.resize(600, 80);
    withSmall.show();
    QApplication::processEvents();
    EXPECT_EQ(withSmall.titleLabel()->y(), 0) << "a control shorter than the line moves down instead";
    // The same middle of the capitals as above, with the title's top left out because it is 0. One
    // pixel of slack allows for halves rounded to whole pixels.
    EXPECT_NEAR(small->geometry().center().y(),
                QFontMetrics(withSmall.titleLabel()->font()).ascent() - title.capHeight() / 2, 1);
}

TEST_F(PageChromeTest, EmptyStateWithoutAMascotShowsTheSymbolAndNeverReplays)
{
    auto clock = std::make_shared<ManualClock>();
    EmptyState empty({.symbol = Icon::Magnifyingglass, .title = "No results", .message = "Try another term."},
                     nullptr, clock);
    empty.show();
    EXPECT_EQ(empty.botView(), nullptr);
    EXPECT_FALSE(empty.isReplaying());
    // A sleeper is a wait pending on the clock, so zero means that no replay loop was started.
    EXPECT_EQ(clock->sleepers(), 0);
}

TEST_F(PageChromeTest, EmptyStateMascotWithoutAMoodListensAndNeverReplays)
{
    auto clock = std::make_shared<ManualClock>();
    EmptyState empty({.bot = Bot::Scout, .title = "Nothing yet", .message = "Add an app."}, nullptr, clock);
    empty.show();
    ASSERT_NE(empty.botView(), nullptr);
    EXPECT_EQ(empty.botView()->botSize(), EmptyState::botSize);
    EXPECT_EQ(empty.botView()->motion().mood(), BotMood::Listening);
    // The token goes up with each replay. Still 0 after show(), it tells that listening is a
    // resting state and not a played mood.
    EXPECT_EQ(empty.moodToken(), 0);
    EXPECT_FALSE(empty.isReplaying());
}

TEST_F(PageChromeTest, EmptyStateReplaysItsMoodWhenShownAndEverySixSecondsUntilHidden)
{
    auto clock = std::make_shared<ManualClock>();
    EmptyState empty({.bot = Bot::Echo, .botMood = BotMood::Sad, .title = "No reviews", .message = "None yet."},
                     nullptr, clock);
    EXPECT_EQ(empty.moodToken(), 0) << "nothing plays before it is on screen";
    empty.show();
    EXPECT_EQ(empty.moodToken(), 1) << "replayed the moment it is shown";
    // One millisecond short of six seconds must change nothing; the next one completes the
    // interval.
    clock->advance(5999ms);
    EXPECT_EQ(empty.moodToken(), 1);
    clock->advance(1ms);
    EXPECT_EQ(empty.moodToken(), 2);
    clock->advance(6000ms);
    EXPECT_EQ(empty.moodToken(), 3);

    empty.setBotMood(BotMood::Happy);
    EXPECT_EQ(empty.moodToken(), 4) << "a new mood replays at once";
    // Exactly one replay may be added here. If the loop of the earlier mood were still waiting as
    // well, the token would reach 6.
    clock->advance(6000ms);
    EXPECT_EQ(empty.moodToken(), 5) << "one rhythm: the old loop was cancelled";

    empty.hide();
    // Pending work runs first, so that the end of the loop is visible to the check below.
    settle();
    EXPECT_FALSE(empty.isReplaying());
    // Ten whole intervals pass while hidden, and none of them may count.
    clock->advance(60000ms);
    EXPECT_EQ(empty.moodToken(), 5);
    empty.show();
    EXPECT_EQ(empty.moodToken(), 6) << "shown again, it starts again";
}

TEST_F(PageChromeTest, EmptyStateOutlivedByItsClockLeavesNoReplayBehind)
{
    auto clock = std::make_shared<ManualClock>();
    {
        // The clock is created outside this block, so it can still be advanced once the widget is
        // gone. The widget goes away while its first six-second wait is pending.
        EmptyState empty({.bot = Bot::Tune, .botMood = BotMood::Thinking, .title = "t", .message = "m"}, nullptr,
                         clock);
        empty.show();
    }
    // This passes the moment when the wait would have ended. The loop must not touch the destroyed
    // widget, and no wait may be left on the clock.
    clock->advance(6000ms);
    settle();
    EXPECT_EQ(clock->sleepers(), 0);
}

TEST_F(PageChromeTest, EmptyStateButtonNeedsBothATitleAndAnAction)
{
    // The counter is shared by all the cases and not reset. The check for exactly 1 holds because
    // a single case has a button; another such case would need its own counter.
    int runs = 0;
    const auto action = [&runs] { ++runs; };
    struct Case {
        std::optional<QString> title;
        bool withAction;
        bool button;
    };
    const Case cases[] = {{std::nullopt, false, false}, {QStringLiteral("Add app"), false, false},
                          {std::nullopt, true, false}, {QStringLiteral("Add app"), true, true}};
    for (const Case &c : cases) {
        // A null function stands for a missing action. A title with nothing to run must not give a
        // dead button, and an action without a title must not give a blank one.
        EmptyState empty({.title = "t", .message = "m", .actionTitle = c.title,
                          .action = c.withAction ? std::function<void()>(action) : nullptr});
        EXPECT_EQ(empty.actionButton() != nullptr, c.button) << c.title.value_or("none").toStdString();
        if (empty.actionButton()) {
            EXPECT_EQ(empty.actionButton()->kind(), HButton::Kind::Primary);
            // The button needs its place in a shown layout before the click, since the click
            // position is taken from its frame.
            empty.resize(500, 300);
            empty.show();
            QTest::mouseClick(empty.actionButton(), Qt::LeftButton, {}, empty.actionButton()->frameRect().center());
            EXPECT_EQ(runs, 1);
        }
    }
}

TEST_F(PageChromeTest, LoadFailedShowsFriendlyWordsNeverTheRawError)
{
    const QString raw = QStringLiteral("Failed to fetch https://api.example.test/v1 from /home/someone/.config: ECONNREFUSED");
    // The expected words come from the same conversion, so rewording them does not break this
    // test. What it fixes is that LoadFailed shows the converted text.
    const UserFacingError expected = UserFacingError::fromRaw(raw);
    const LoadFailed::Text withError = LoadFailed::text(QStringLiteral("Couldn't load keywords"), raw);
    EXPECT_EQ(withError, (LoadFailed::Text{expected.title, expected.message()}));
    // When there is an error, the title drawn from it replaces the one the caller gave.
    EXPECT_NE(withError.title, QStringLiteral("Couldn't load keywords"));
    EXPECT_FALSE(withError.message.contains(QStringLiteral("/home/someone")));
    EXPECT_FALSE(withError.message.contains(QStringLiteral("https://")));

    // With no error to convert, the caller's title is kept and general advice is used as the
    // message.
    EXPECT_EQ(LoadFailed::text(QStringLiteral("Couldn't load keywords"), std::nullopt),
              (LoadFailed::Text{QStringLiteral("Couldn't load keywords"),
                                QStringLiteral("Try again. If this keeps happening, reopen Orvane or contact support.")}));

    // A null callback means there is nothing to retry, so no button is made.
    LoadFailed plain(QStringLiteral("Couldn't load"), std::nullopt, nullptr);
    EXPECT_EQ(plain.retryButton(), nullptr);
    EXPECT_EQ(plain.note()->titleLabel()->text(), QStringLiteral("Couldn't load"));
    EXPECT_EQ(plain.note()->tile()->tint(), Theme::warning);

    int retries = 0;
    LoadFailed retrying(QStringLiteral("Couldn't load"), raw, [&retries] { ++retries; });
    ASSERT_NE(retrying.retryButton(), nullptr);
    EXPECT_EQ(retrying.retryButton()->text(), QStringLiteral("Try again"));
    EXPECT_EQ(retrying.retryButton()->controlSize(), ControlSize::Small);
    retrying.resize(600, 60);
    retrying.show();
    QTest::mouseClick(retrying.retryButton(), Qt::LeftButton, {}, retrying.retryButton()->frameRect().center());
    EXPECT_EQ(retries, 1);
}

TEST_F(PageChromeTest, LoadingLineSpinsOnlyWhileShown)
{
    // No events are processed between show or hide and each check, so the spinner has to follow
    // visibility within the call itself.
    LoadingLine line(QStringLiteral("Loading competitors…"));
    EXPECT_FALSE(line.spinner()->isSpinning());
    line.show();
    EXPECT_TRUE(line.spinner()->isSpinning());
    line.hide();
    EXPECT_FALSE(line.spinner()->isSpinning());
}

TEST_F(PageChromeTest, TablesFittedToTheirRows)
{
    struct Case {
        int rows, cap, rowHeight, height;
        bool striped;
    };
    // The height is the row count, held between 1 and the cap, times the row height, plus a fixed
    // 30. For 20 rows with a cap of 8 that is 8 * 28 + 30 = 254; for none it is 28 + 30 = 58.
    // Stripes begin when the count reaches the cap.
    const Case cases[] = {
        {0, 8, 28, 1 * 28 + 30, false}, // an empty table keeps one row's room
        {3, 8, 28, 3 * 28 + 30, false},
        {8, 8, 28, 8 * 28 + 30, true}, // exactly the cap: striped
        {20, 8, 28, 8 * 28 + 30, true}, // past the cap: the rows scroll, still with no bar
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PlainRowsWhenShort::tableHeight(c.rows, c.cap, c.rowHeight), c.height) << c.rows;
        QTableView table;
        // The table is not shown here, so the height and the mask have to be set by this call and
        // not by a later resize or show event.
        PlainRowsWhenShort::fit(&table, c.rows, c.cap, c.rowHeight);
        EXPECT_EQ(table.height(), c.height);
        EXPECT_EQ(table.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "no bar, scrolling or not";
        EXPECT_EQ(table.alternatingRowColors(), c.striped) << c.rows;
        EXPECT_FALSE(table.mask().contains(QPoint(0, 0))) << "the corners are clipped";
        EXPECT_TRUE(table.mask().contains(QPoint(table.width() / 2, 1)));
    }
    QTableView striped;
    // The flag asks for plain rows, so false turns stripes on. The same table is then switched
    // back, which shows that apply() sets the property both ways.
    PlainRowsWhenShort{false}.apply(&striped);
    EXPECT_TRUE(striped.alternatingRowColors());
    PlainRowsWhenShort{true}.apply(&striped);
    EXPECT_FALSE(striped.alternatingRowColors());
}

TEST_F(PageChromeTest, PageOfPanelsAndStatesInBothAppearances)
{
    // The suffix goes into the image name, so the two appearances do not overwrite each other's
    // picture.
    inBothAppearances([](Appearance appearance, const QString &suffix) {
        // The widgets are built anew for each appearance. The column has no parent until it is
        // handed to the page container below.
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        layout->addWidget(new PageHeader(QStringLiteral("Keywords & ASO"),
                                         QStringLiteral("Ranks, volume and difficulty by storefront"),
                                         new HButton(QStringLiteral("Export CSV"))));
        auto *notes = new QWidget;
        auto *noteColumn = new QVBoxLayout(notes);
        noteColumn->setContentsMargins(0, 0, 0, 0);
        noteColumn->setSpacing(12);
        noteColumn->addWidget(new InlineEmpty(Icon::Magnifyingglass, QStringLiteral("No keywords yet"),
                                              QStringLiteral("Track a keyword to see how your app ranks for it over "
                                                             "time. Ranks are checked with every sync."),
                                              Theme::accent));
        // The empty callback is there so that the picture includes the retry button.
        noteColumn->addWidget(new LoadFailed(QStringLiteral("Couldn't load keywords"), std::nullopt, [] {}));
        noteColumn->addWidget(new LoadingLine(QStringLiteral("Loading suggestions…")));
        layout->addWidget(new Panel(QStringLiteral("Tracked keywords"), new HButton(QStringLiteral("Add")), false, notes));
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(new Panel(std::nullopt, nullptr, true,
                                 new EmptyState({.symbol = Icon::Magnifyingglass,
                                                 .title = "No competitors",
                                                 .message = "Add competitors to compare their ranks, ratings and "
                                                            "release pace with yours.",
                                                 .actionTitle = "Find competitors",
                                                 .action = [] {}})));
        row->addWidget(new Panel(QStringLiteral("Reviews"), nullptr, true,
                                 new EmptyState({.bot = Bot::Echo, .botMood = BotMood::Sad,
                                                 .title = "No reviews yet",
                                                 .message = "Reviews appear after the next sync."})));
        // The stretch gives the row the height left over by the parts above it, and its two
        // filling panels grow into that.
        layout->addLayout(row, 1);
        PageContainer *page = pageContainer(column);
        const QImage image = renderToPNG(*page, QStringLiteral("page-chrome") + suffix, QSize(980, 760));
        const bool dark = appearance == Appearance::Dark;
        EXPECT_EQ(rgbAt(image, QPoint(5, 5)), dark ? 0x161616u : 0xF3F3F3u) << "page margin on the background";
        auto *panel = page->findChild<Panel *>();
        // The sample points are relative to the panel that was found and then mapped to the page,
        // so they stay valid if the parts above change height. This one lies by the right edge,
        // clear of the content.
        const QPoint inside = panel->mapTo(page, QPoint(panel->width() - 3, panel->height() / 2));
        EXPECT_EQ(rgbAt(image, inside), dark ? 0x1F1F1Fu : 0xFFFFFFu) << "panel surface";
        // A square corner would already show the surface colour one pixel in; a rounded one leaves
        // this point at least partly uncovered.
        const QPoint corner = panel->mapTo(page, QPoint(1, 1));
        EXPECT_NE(rgbAt(image, corner), dark ? 0x1F1F1Fu : 0xFFFFFFu) << "rounded corner";
        // The page owns the whole tree by now, so this one delete frees the panels, notes and
        // buttons before the next appearance is built.
        delete page;
    });
}

} // namespace
