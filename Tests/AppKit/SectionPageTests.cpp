/*
 * Builds section pages and the widgets that sit on them, then checks their geometry, state, texts
 * and single pixels. Most tests give a widget a fixed size, show it and let the event loop run,
 * because positions are only valid after layout. Moods travel from the state's mood store to the
 * mascots, and clicks go to the real buttons, with the result read from a signal, a callback or
 * the current route. The last test puts the pieces together on one page and renders it in both
 * appearances.
 */
#include "PageTestSupport.h"

#include "AppWidgets/ActionRow.h"
#include "Kit/BetaTag.h"
#include "Kit/BotView.h"
#include "AppWidgets/ConnectPrompt.h"
#include "Kit/EmptyState.h"
#include "Kit/HButton.h"
#include "Kit/MeterBar.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "AppWidgets/SectionBot.h"
#include "AppWidgets/SectionPage.h"
#include "Kit/SymbolButton.h"
#include "Kit/SymbolTile.h"
#include "Kit/ThemedLabel.h"
#include "Kit/UnderlineTabs.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class SectionPageTest : public PageStateTest {};

// Each entry is an id and a title. The id is what a selection or an activation reports, the title
// is what the user reads.
const QList<UnderlineTabs::Tab> threeTabs = {{QStringLiteral("search"), QStringLiteral("Search")},
                                             {QStringLiteral("charts"), QStringLiteral("Top Charts")},
                                             {QStringLiteral("map"), QStringLiteral("Map")}};

TEST_F(SectionPageTest, TabRowOnlyForTwoOrMoreSubPages)
{
    auto state = makeState();
    // Covers both sides of the limit: 0 and 1 sub-pages give no tab row, 2 and 3 do. For 1, mid(0,
    // 1) leaves just the search tab.
    for (qsizetype count : {0, 1, 2, 3}) {
        // A new label for each round, since the page takes it in as a child and it goes away with
        // that page.
        auto *content = new QLabel(QStringLiteral("content"));
        SectionPage page({.title = "App Research",
                          .subtitle = "Search the App Store",
                          .tabs = threeTabs.mid(0, count),
                          .selection = QStringLiteral("search"),
                          .content = content},
                         &state->moods());
        page.resize(800, 600);
        page.show();
        // Lets the pending layout run; the positions read below would be stale without it.
        QApplication::processEvents();
        EXPECT_EQ(page.tabs() != nullptr, count >= 2) << count;
        if (page.tabs()) {
            EXPECT_EQ(page.tabs()->property(SectionPage::anchorProperty).toString(), QStringLiteral("page.tabs"));
            // QRect::bottom() is the last row inside the rectangle, hence the + 1. A header with
            // top 20 and height 50 has bottom 69, so the next free row is 70, and the spacing is
            // added to that.
            EXPECT_EQ(page.tabs()->y(), page.header()->geometry().bottom() + 1 + SectionPage::spacing);
        } else {
            EXPECT_EQ(content->y(), page.header()->geometry().bottom() + 1 + SectionPage::spacing)
                << "the content follows the header directly";
        }
        // The content carries its anchor name whether or not there is a tab row above it.
        EXPECT_EQ(content->property(SectionPage::anchorProperty).toString(), QStringLiteral("page.content"));
        EXPECT_GT(content->height(), 400) << "the content fills the rest " << content->parentWidget()->height() << " " << content->parentWidget()->parentWidget()->height();
    }
}

TEST_F(SectionPageTest, HeaderStartsWithTheTitleWithoutAMascotAndHasNoSpacerWithoutTrailing)
{
    auto state = makeState();
    SectionPage bare({.title = "Keywords", .subtitle = "Ranks"}, &state->moods());
    bare.resize(800, 400);
    bare.show();
    QApplication::processEvents();
    EXPECT_EQ(bare.mascot(), nullptr);
    EXPECT_EQ(bare.betaTag(), nullptr);
    // mapTo() turns the label's origin into page coordinates; its own x() would be relative to its
    // parent only.
    EXPECT_EQ(bare.titleLabel()->mapTo(&bare, QPoint()).x(), 24) << "the page margin, then the title";

    auto *trailing = new HButton(QStringLiteral("Refresh"));
    SectionPage full({.title = "Reviews",
                      .subtitle = "What users say",
                      .bot = Bot::Echo,
                      .beta = true,
                      .trailing = trailing},
                     &state->moods());
    full.resize(800, 400);
    full.show();
    QApplication::processEvents();
    // Stops here if there is no mascot, because the next line reads through the pointer.
    ASSERT_NE(full.mascot(), nullptr);
    EXPECT_EQ(full.mascot()->botView()->botSize(), SectionPage::botSize);
    // The point lies at the button's full width, just past its right edge, so it must land at 800
    // - 24 = 776, where the right margin begins.
    EXPECT_EQ(trailing->mapTo(&full, QPoint(trailing->width(), 0)).x(), 800 - 24) << "at the right end";
    // The title has to start beyond the margin and the mascot, 24 + 44 = 68. The comparison is
    // strict, so the gap between mascot and title is left open.
    EXPECT_GT(full.titleLabel()->mapTo(&full, QPoint()).x(), 24 + 44);
}

TEST_F(SectionPageTest, TitleAndBetaTagShareABaseline)
{
    auto state = makeState();
    SectionPage page({.title = "Opportunities", .subtitle = "Ideas", .beta = true},
                     &state->moods());
    page.resize(800, 300);
    page.show();
    QApplication::processEvents();
    ASSERT_NE(page.betaTag(), nullptr);
    // The baseline is the label's top in page coordinates plus the ascent of its font. The two
    // fonts may differ, so comparing the tops would prove nothing.
    const int titleBaseline = page.titleLabel()->mapTo(&page, QPoint()).y() + QFontMetrics(page.titleLabel()->font()).ascent();
    const int tagBaseline = page.betaTag()->mapTo(&page, QPoint()).y() + page.betaTag()->baseline();
    // One pixel of tolerance allows for rounding in the layout and the font metrics.
    EXPECT_NEAR(tagBaseline, titleBaseline, 1);
    EXPECT_EQ(page.betaTag()->text(), QStringLiteral("Beta"));
    EXPECT_TRUE(page.betaTag()->toolTip().startsWith(QStringLiteral("This feature has not yet been verified")));
}

TEST_F(SectionPageTest, ClickingATabReportsItAndMovesTheUnderlineAtOnce)
{
    auto state = makeState();
    SectionPage page({.title = "App Research",
                      .subtitle = "s",
                      .tabs = threeTabs,
                      .selection = QStringLiteral("search"),
                      .content = new QLabel("c")},
                     &state->moods());
    page.resize(800, 400);
    page.show();
    QApplication::processEvents();
    // The spy starts after the page is built with its initial selection, so it holds nothing but
    // what the click reports.
    QSignalSpy activated(&page, &SectionPage::tabActivated);
    // The buttons are in the order of the tabs, so index 2 is "map".
    const QList<QAbstractButton *> buttons = page.tabs()->buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons[0]->isChecked());
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toString(), QStringLiteral("map"));
    // No event loop runs between the click and these checks: the page changes its own selection at
    // once and does not wait for a listener to do it.
    EXPECT_EQ(page.selection().toString(), QStringLiteral("map"));
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[2]->isChecked());
    // A picture of the tab row alone, so the rows below count from its own height. At a height of
    // 32, row 30 must have the accent colour and row 31 the border colour.
    const QImage image = picture(*page.tabs());
    const QPoint underline = buttons[2]->geometry().center();
    // rgb() carries the alpha in its top byte; the mask removes it so that only red, green and
    // blue are compared.
    EXPECT_EQ(rgbAt(image, QPoint(underline.x(), page.tabs()->height() - 2)), Theme::shared().color(Theme::accent).rgb() & 0xFFFFFF)
        << "the upper point of the capsule, above the hairline";
    EXPECT_EQ(rgbAt(image, QPoint(underline.x(), page.tabs()->height() - 1)), Theme::shared().color(Theme::border).rgb() & 0xFFFFFF)
        << "the hairline covers the capsule's lower point";

    // An unknown id is accepted and clears the earlier choice, so no tab keeps a stale underline.
    page.setSelection(QStringLiteral("nothing"));
    for (QAbstractButton *button : buttons)
        EXPECT_FALSE(button->isChecked()) << "a selection that is no tab selects none";
}

TEST_F(SectionPageTest, MascotFollowsTheStatesMoodEvents)
{
    auto state = makeState();
    // Set before either mascot is built, which tests that a new one picks up the current mood and
    // not just later changes.
    state->moods().setMood(Bot::Scope, BotMood::Happy);
    // Made for a different bot, to show that moods are kept per bot.
    SectionBot idle(state->moods(), Bot::Watch, 44, true, false);
    EXPECT_EQ(idle.botView()->motion().mood(), BotMood::Idle) << "no event for this bot yet";

    SectionBot bot(state->moods(), Bot::Scope, 44, true, false);
    bot.show();
    EXPECT_EQ(bot.botView()->motion().mood(), BotMood::Happy);
    state->moods().setMood(Bot::Scope, BotMood::Working);
    // A change after construction is waited for, while the initial mood above is read directly.
    ASSERT_TRUE(waitUntil([&] { return bot.botView()->motion().mood() == BotMood::Working; }));
    // The second event was for the other bot as well, so this one must still be idle.
    EXPECT_EQ(idle.botView()->motion().mood(), BotMood::Idle);
}

TEST_F(SectionPageTest, MeterFractions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value, max, fraction;
    };
    // The result stays within 0 and 1: 15 of 10 gives 1 and -2 of 10 gives 0. A maximum below 1
    // counts as 1, so 0.5 of 0.2 gives 0.5 and 3 of 0 gives 1, with no division by zero.
    // Not-a-number on either side gives 0.
    const Case cases[] = {{5, 10, 0.5}, {15, 10, 1}, {-2, 10, 0}, {0.5, 0, 0.5}, {0.5, 0.2, 0.5},
                          {3, 0, 1},    {0, 0, 0},   {nan, 10, 0}, {5, nan, 0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(MeterBar::fraction(c.value, c.max), c.fraction) << c.value << " / " << c.max;

    // 1 of 4 on a width of 200 fills up to x = 50. So x = 25 lies in the fill, while 100 and 175
    // both lie in the empty track.
    MeterBar bar(1, 4, Theme::accent);
    bar.resize(200, MeterBar::barHeight);
    const QImage image = picture(bar);
    EXPECT_NE(rgbAt(image, QPoint(25, 3)), rgbAt(image, QPoint(100, 3))) << "filled to a quarter";
    EXPECT_EQ(rgbAt(image, QPoint(100, 3)), rgbAt(image, QPoint(175, 3)));
}

TEST_F(SectionPageTest, ConnectPromptAlwaysLeadsToIntegrations)
{
    auto state = makeState();
    // Starts on another route, so that arriving at Integrations can only come from the click.
    state->navigation().setRoute(Route::Reviews);
    ConnectPrompt prompt(*state, QStringLiteral("RevenueCat"), QStringLiteral("See revenue next to your ranks."));
    EmptyState *empty = prompt.emptyState();
    EXPECT_EQ(empty->content().title, QStringLiteral("Connect RevenueCat"));
    // The given sentence comes first, then an empty line and a fixed note that repeats the service
    // name.
    EXPECT_EQ(empty->content().message,
              QStringLiteral("See revenue next to your ranks.\n\nOptional. Your keys stay on this computer and requests "
                             "go straight to RevenueCat."));
    EXPECT_FALSE(empty->content().bot.has_value());
    EXPECT_EQ(empty->content().symbol, Icon::Link);
    // The button is optional in an empty state, so it is checked before it is used.
    ASSERT_NE(empty->actionButton(), nullptr);
    EXPECT_EQ(empty->actionButton()->text(), QStringLiteral("Open Integrations"));
    prompt.resize(600, 400);
    prompt.show();
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton, {}, empty->actionButton()->frameRect().center());
    // The route is optional, so the expected value is wrapped to compare like with like.
    EXPECT_EQ(state->navigation().route(), std::optional<Route>(Route::Integrations));
}

TEST_F(SectionPageTest, ActionRowMascotOrTileAndATwoLineDetail)
{
    auto state = makeState();
    // Declared before the row, whose action keeps a reference to it.
    int runs = 0;
    ActionRow withBot({.bot = Bot::Tune,
                       .title = "Fill your subtitle",
                       .detail = "d",
                       .button = "Draft",
                       .action = [&runs] { ++runs; }},
                      &state->moods());
    ASSERT_NE(withBot.mascot(), nullptr);
    EXPECT_EQ(withBot.tile(), nullptr) << "a mascot shows no symbol tile";
    withBot.resize(600, 60);
    withBot.show();
    // Sent after the row is shown; it reaches the mascot through the mood store given to the row.
    state->moods().setMood(Bot::Tune, BotMood::Working);
    ASSERT_TRUE(waitUntil([&] { return withBot.mascot()->botView()->motion().mood() == BotMood::Working; }));
    QTest::mouseClick(withBot.button(), Qt::LeftButton, {}, withBot.button()->frameRect().center());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(withBot.button()->controlSize(), ControlSize::Small);

    const QString longDetail = QStringLiteral("Your subtitle is empty in 4 locales. A subtitle is indexed for search and "
                                              "shown under your name, so filling it is one of the quickest wins for "
                                              "ranking on new terms in every storefront you sell in.");
    // With a symbol and no bot there is no mood to follow, so no mood store is passed.
    ActionRow withTile({.symbol = Icon::Magnifyingglass, .tint = Theme::violet, .title = "t", .detail = longDetail,
                        .button = "Go"},
                       nullptr);
    ASSERT_NE(withTile.tile(), nullptr);
    EXPECT_EQ(withTile.tile()->tint(), Theme::violet);
    // Gives the lines the label would paint at a width, so the row need not be shown. At 300 the
    // text is cut to two lines, the second ending in an ellipsis; at 3000 it fits whole on one.
    const QStringList lines = withTile.detailLabel()->visibleLines(300);
    // Must hold before lines[1] is read.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…"))) << lines[1].toStdString();
    EXPECT_EQ(withTile.detailLabel()->visibleLines(3000), QStringList{longDetail});
}

TEST_F(SectionPageTest, NoticeBannerKeepsItsSymbolOnTheFirstLine)
{
    NoticeBanner banner(Icon::InfoCircleFill,
                        QStringLiteral("Ranks are estimates from the public search results of each storefront and can "
                                       "differ from what a shopper sees, who may be signed in or in another region."),
                        Theme::accent);
    // heightForWidth() is negative for a widget that has no such height; the fixed 120 then keeps
    // the size valid.
    banner.resize(320, banner.heightForWidth(320) > 0 ? banner.heightForWidth(320) : 120);
    banner.show();
    QApplication::processEvents();
    // More than two line heights means at least a third line, which the next checks need: on a
    // single line, a centred symbol would be beside the first line too.
    EXPECT_GT(banner.label()->height(), 2 * QFontMetrics(banner.label()->font()).height()) << "wrapped";
    EXPECT_LT(banner.symbol()->y(), banner.label()->y() + QFontMetrics(banner.label()->font()).height());
    // The symbol sits at the top padding. Centred on the wrapped text it would be further down.
    EXPECT_EQ(banner.symbol()->y(), NoticeBanner::padding);
}

TEST_F(SectionPageTest, SectionPageWithBannersAndRowsInBothAppearances)
{
    auto state = makeState();
    // Runs for each appearance and builds every widget again; only the state is shared between the
    // runs.
    inBothAppearances([&state](Appearance, const QString &suffix) {
        // Has no parent yet; the page takes it in as its content below.
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(new NoticeBanner(Icon::InfoCircleFill,
                                           QStringLiteral("Ranks are estimates from public search results and can "
                                                          "differ from what a shopper sees."),
                                           Theme::accent));
        auto *rows = new QWidget;
        auto *rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->addWidget(new ActionRow(
            {.bot = Bot::Tune,
             .title = "Fill your subtitle",
             .detail = "Your subtitle is empty in 4 locales. It is indexed for search and "
                       "shown under your name, one of the quickest wins there is for "
                       "ranking on new terms.",
             .button = "Draft subtitle"},
            &state->moods()));
        rowColumn->addWidget(new ActionRow({.symbol = Icon::Magnifyingglass, .tint = Theme::violet,
                                            .title = "Track 5 suggested keywords",
                                            .detail = "Found in your competitors' titles.", .button = "Review"},
                                           nullptr));
        // 18 of 30 fills the bar to 0.6.
        auto *meter = new MeterBar(18, 30, Theme::accent);
        rowColumn->addWidget(meter);
        column->addWidget(new Panel(QStringLiteral("Suggestions"), nullptr, false, rows));
        // The stretch of 1 gives the prompt the height that the banner and the panel leave over.
        column->addWidget(new ConnectPrompt(*state, QStringLiteral("RevenueCat"),
                                            QStringLiteral("Connect it to see revenue beside your ranks.")),
                          1);
        // Every optional part of the header is set, and the middle tab is selected, so the picture
        // shows them all together.
        SectionPage page({.title = "Overview",
                          .subtitle = "Everything about your app at a glance",
                          .bot = Bot::Scout,
                          .beta = true,
                          .trailing = new HButton(QStringLiteral("Sync now")),
                          .tabs = threeTabs,
                          .selection = QStringLiteral("charts"),
                          .content = body},
                         &state->moods());
        // Within this lambda the name picture means this image and hides the helper function of
        // the same name. The pixel checked below is near its bottom right corner, in the page
        // margin, where no widget covers the background.
        const QImage picture = renderToPNG(page, QStringLiteral("section-page") + suffix, QSize(900, 820));
        EXPECT_EQ(page.titleLabel()->text(), "Overview");
        // The pointer must be valid for the next line. A failure here leaves this lambda only, not
        // the whole test.
        ASSERT_NE(page.betaTag(), nullptr);
        EXPECT_TRUE(page.betaTag()->isVisible());
        ASSERT_NE(page.tabs(), nullptr);
        // The page is painted on this appearance's background.
        EXPECT_EQ(picture.pixelColor(QPoint(picture.width() - 2, picture.height() - 2)).rgb(),
                  Theme::shared().color(Theme::background).rgb())
            << suffix.toStdString();
    });
}

} // namespace
