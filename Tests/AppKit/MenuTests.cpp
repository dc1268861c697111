/*
 * Checks the kit's menus from the inside out: the model that filters titles and holds the
 * highlight, the arithmetic of the panel's size and place, the list of rows, and last a whole
 * dropdown with its floating panel. MenuListTest builds a list directly on a MenuModel and watches
 * how the two change each other. FloatingMenuTest mostly sends presses and keys to the window of a
 * Stage, so they take the way through Qt that a user's would. Menus do part of their work through
 * the event loop, so its helpers settle after what they send.
 */
#include "KitTestSupport.h"

#include "Kit/FloatingMenuAnchor.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/HOptionIcon.h"
#include "Kit/KeyPanel.h"
#include "Kit/MenuList.h"
#include "Kit/MenuModel.h"
#include "Kit/MenuRow.h"
#include "Kit/SymbolButton.h"
#include "Support/Storefronts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

QList<HOption> titled(const QStringList &titles)
{
    QList<HOption> options;
    for (const QString &title : titles)
        options << HOption{title, title, std::nullopt};
    return options;
}

QStringList titlesOf(const QList<HOption> &options)
{
    QStringList titles;
    for (const HOption &option : options)
        titles << option.title;
    return titles;
}

QList<HOption> storefronts()
{
    QList<HOption> options;
    for (const Storefront &s : Storefronts::all())
        options << HOption{s.id, s.name, HOption::Icon::fromText(Storefronts::flag(s.id))};
    return options;
}

// Values count from 0 and titles from 1, so Option 4 has the value 3.
QList<HOption> numbered(int count)
{
    QList<HOption> options;
    for (int i = 0; i < count; ++i)
        options << HOption{i, QStringLiteral("Option %1").arg(i + 1), std::nullopt};
    return options;
}

// A title matches when it holds the trimmed query anywhere, whatever the case: sw finds Answer and
// Café Sweets as well as Sweden. An empty query, or one of blanks alone, keeps the full list in
// its order.
TEST(MenuModelTest, FiltersTitlesByTheTrimmedQuery)
{
    const QList<HOption> options = titled({"Sweden", "Switzerland", "Spain", "United States", "Café Sweets",
                                           "Cafe\tLatte", "Answer"});
    const struct {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"", {"Sweden", "Switzerland", "Spain", "United States", "Café Sweets", "Cafe\tLatte", "Answer"}},
        {"   \t ", {"Sweden", "Switzerland", "Spain", "United States", "Café Sweets", "Cafe\tLatte", "Answer"}},
        {" sw ", {"Sweden", "Switzerland", "Café Sweets", "Answer"}},
        {"SW", {"Sweden", "Switzerland", "Café Sweets", "Answer"}},
        {"states", {"United States"}},
        // Diacritics count both ways.
        {"cafe", {"Cafe\tLatte"}},
        {"café", {"Café Sweets"}},
        // Only the ends are trimmed; a tab inside is part of the text.
        {"e\tl", {"Cafe\tLatte"}},
        {"zz", {}},
    };
    for (const auto &c : cases) {
        // The model filters by its own query here; the calls after the loop hand the query to the
        // form of filtered that needs no model.
        MenuModel model;
        model.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(titlesOf(model.filtered(options)), c.expected) << c.query;
    }
    // The value and the icon are not searched.
    const QList<HOption> flagged{{QStringLiteral("SE"), QStringLiteral("Sweden"), HOption::Icon::fromText("x")}};
    // SE is the value but does not occur in Sweden, and x is just the icon, so neither finds the
    // option. WED does, inside the title.
    EXPECT_TRUE(MenuModel::filtered(flagged, QStringLiteral("SE")).isEmpty());
    EXPECT_TRUE(MenuModel::filtered(flagged, QStringLiteral("x")).isEmpty());
    EXPECT_EQ(MenuModel::filtered(flagged, QStringLiteral("WED")).size(), 1);
}

TEST(MenuModelTest, ReportsOnlyRealChanges)
{
    MenuModel model;
    int queries = 0;
    int highlights = 0;
    QObject::connect(&model, &MenuModel::queryChanged, [&] { ++queries; });
    QObject::connect(&model, &MenuModel::highlightChanged, [&] { ++highlights; });
    // A new model has an empty query and highlight 0, so these two calls change nothing and must
    // stay silent. Of the six calls, one for the query and one for the highlight really change a
    // value.
    model.setQuery({});
    model.setHighlight(0);
    model.setQuery(QStringLiteral("a"));
    model.setQuery(QStringLiteral("a"));
    model.setHighlight(3);
    model.setHighlight(3);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(highlights, 1);
}

// The list takes 31 points a row plus 10 of padding, at least 41 and at most 300 with a search
// field or 336 without. A search field adds 37 to the panel. Nine rows give 9 * 31 + 10 = 289 and
// a panel of 326; ten give 320, which is cut to 300 when searchable and stands when plain.
TEST(FloatingMenuGeometryTest, HeightFollowsTheShownRowsUpToTheCap)
{
    const struct {
        int shown;
        bool searchable;
        int list;
        int panel;
    } cases[] = {
        {0, false, 41, 41},   // room for "No matches"
        {0, true, 41, 78},    // plus the 36-point search header and its divider
        {1, false, 41, 41},
        {2, true, 72, 109},
        {9, true, 289, 326},
        {10, true, 300, 337}, // 320 capped
        {10, false, 320, 320},
        {12, false, 336, 336}, // 382 capped
        {42, true, 300, 337},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MenuList::listHeight(c.shown, c.searchable), c.list) << c.shown << c.searchable;
        EXPECT_EQ(FloatingMenuAnchor::menuHeight(c.shown, c.searchable), c.panel) << c.shown << c.searchable;
    }
}

// The width is the widest title plus 64, held between 200 and 420, and then raised to the
// control's width if that is larger.
TEST(FloatingMenuGeometryTest, WidthFitsTheWidestTitleWithinItsBounds)
{
    EXPECT_EQ(FloatingMenuAnchor::panelWidth({}, 120), 200) << "64 clamped to 200";
    EXPECT_EQ(FloatingMenuAnchor::panelWidth({}, 260), 260) << "never narrower than the control";
    EXPECT_EQ(FloatingMenuAnchor::panelWidth(titled({"US"}), 90), 200);
    const QString long_(QString(60, QLatin1Char('W')));
    EXPECT_EQ(FloatingMenuAnchor::panelWidth(titled({"US", long_}), 90), 420);
    EXPECT_EQ(FloatingMenuAnchor::panelWidth(titled({long_}), 500), 500) << "a wide control keeps its width";
    const QString middle = QStringLiteral("United Kingdom of Great Britain");
    const int expected = int(std::ceil(QFontMetricsF(Fonts::system(13)).horizontalAdvance(middle))) + 64;
    // These hold the expected width strictly between the bounds. At a bound the clamp would
    // decide, and the check would say nothing about the sum.
    ASSERT_GT(expected, 200);
    ASSERT_LT(expected, 420);
    EXPECT_EQ(FloatingMenuAnchor::panelWidth(titled({"US", middle}), 150), expected);
}

TEST(FloatingMenuGeometryTest, PlacementKeepsThePanelOnTheScreen)
{
    const QRect screen(0, 25, 1440, 850); // usable area: y from 25 to 875
    // The panel goes 6 below the control: 200 + 26 + 6 = 232. If that passes the lowest top, it
    // goes 6 above instead: 501 - 6 - 337 = 158. The right edge allows 1440 - 6 - 200 = 1234 at
    // most. Where two margins cannot both hold, left wins over right and bottom over top: 875 - 6
    // - 900 = -31.
    const struct {
        const char *name;
        QRect anchor;
        QSize panel;
        std::optional<QRect> visible;
        QPoint expected;
    } cases[] = {
        {"under the control, left edges aligned", {100, 200, 190, 26}, {200, 337}, screen, {100, 232}},
        {"no screen: under the control, unclamped", {1400, 860, 190, 26}, {200, 337}, std::nullopt, {1400, 892}},
        // 875 - 6 - 337 = 532 is the lowest top; a control whose bottom is at 526 still fits.
        {"just fits above the bottom margin", {100, 500, 190, 26}, {200, 337}, screen, {100, 532}},
        {"flips above the control near the bottom", {100, 501, 190, 26}, {200, 337}, screen, {100, 158}},
        {"shifted left at the right edge", {1300, 200, 120, 26}, {200, 337}, screen, {1234, 232}},
        {"left margin", {-20, 200, 120, 26}, {200, 337}, screen, {6, 232}},
        {"wider than the screen: the left margin wins", {300, 200, 120, 26}, {1500, 100}, screen, {6, 232}},
        // Flipped above a control at the top it would leave the screen: pushed down to the
        // top margin; a panel taller than the screen keeps the bottom margin.
        {"flipped then kept under the top margin", {100, 60, 190, 26}, {200, 820}, screen, {100, 31}},
        {"taller than the screen: the bottom margin wins", {100, 60, 190, 26}, {200, 900}, screen, {100, -31}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatingMenuAnchor::position(c.anchor, c.panel, c.visible), c.expected) << c.name;
}

// The pointer away from every window, so that showing a list hovers no row.
class MenuListTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        QCursor::setPos(5000, 5000);
    }

    // Members are destroyed from the last to the first, so the list goes before the model it
    // points to and the picks its callback fills.
    struct Shown {
        MenuModel model;
        QList<QVariant> picks;
        std::unique_ptr<MenuList> list;
    };
    static std::unique_ptr<Shown> show(QList<HOption> options, QVariant selected, bool searchable,
                                       const QString &name = {})
    {
        auto shown = std::make_unique<Shown>();
        // A value that is not among the options has no index, so the highlight starts at row 0.
        shown->model.setHighlight(std::max(0, HOption::indexOf(options, selected)));
        // The callback and the list are given addresses inside Shown. It lives on the heap, so
        // they stay good when the unique_ptr is returned.
        Shown *raw = shown.get();
        shown->list = std::make_unique<MenuList>(options, selected, searchable, &shown->model,
                                                 [raw](const QVariant &v) { raw->picks << v; });
        shown->list->setFixedWidth(240);
        const int height = FloatingMenuAnchor::menuHeight(int(shown->list->rows().size()), searchable);
        if (!name.isEmpty())
            renderToPNG(*shown->list, name, QSize(240, height));
        else {
            shown->list->resize(240, height);
            shown->list->show();
            QApplication::processEvents();
        }
        return shown;
    }
};

TEST_F(MenuListTest, RowsShowTheCheckMarkOnTheChosenValueWhateverIsHighlighted)
{
    // GB is the second storefront, so the list opens with row 1 both chosen and highlighted;
    // moving the highlight to 3 then parts the two.
    auto shown = show(storefronts().mid(0, 6), QStringLiteral("GB"), false, QStringLiteral("menu-list-plain"));
    const QList<MenuRow *> rows = shown->list->rows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(shown->model.highlight(), 1);
    shown->model.setHighlight(3);
    for (MenuRow *row : rows) {
        EXPECT_EQ(row->isChosen(), row->option().value == "GB") << row->option().title.toStdString();
        EXPECT_EQ(row->accessibleName(), row->option().title);
        EXPECT_EQ(row->accessibleDescription(), row->isChosen() ? "Selected" : "");
        EXPECT_EQ(row->height(), 30);
    }
    EXPECT_TRUE(rows[3]->isHighlighted());
    EXPECT_FALSE(rows[1]->isHighlighted());
    EXPECT_EQ(shown->list->scrollArea()->height(), 6 * 31 + 10);
    EXPECT_EQ(rows[1]->y() - rows[0]->y(), 31) << "a row and its 1-point spacing";
    EXPECT_EQ(rows[0]->mapTo(shown->list.get(), QPoint(0, 0)), QPoint(5, 5));

    QImage image = picture(*shown->list);
    // The highlight fill on row 3, the plain surface on row 2.
    const QPoint in3 = rows[3]->mapTo(shown->list.get(), QPoint(rows[3]->width() - 30, 4));
    const QPoint in2 = rows[2]->mapTo(shown->list.get(), QPoint(rows[2]->width() - 30, 4));
    // Row 1 is the chosen one, so rows 2 and 3 differ in the highlight and not in the check mark.
    EXPECT_EQ(rgbAt(image, in3), 0xF8F8F8u);
    EXPECT_EQ(rgbAt(image, in2), 0xFFFFFFu);

    QTest::mouseClick(rows[4], Qt::LeftButton);
    EXPECT_EQ(shown->picks, QList<QVariant>{rows[4]->option().value});

    // A chosen value that is not among the options checks nothing.
    auto none = show(storefronts().mid(0, 6), QStringLiteral("ZZ"), false);
    for (MenuRow *row : none->list->rows())
        EXPECT_FALSE(row->isChosen());
    EXPECT_EQ(none->model.highlight(), 0);
}

// A divider after an option is a line under its row, in the full list only; the rows keep
// their pitch.
TEST_F(MenuListTest, ADividerSetsTheFirstOptionApart)
{
    QList<HOption> options = numbered(3);
    options[0].dividerAfter = true;
    auto shown = show(options, 0, true);
    const QList<MenuRow *> rows = shown->list->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1]->y() - rows[0]->y(), 31);
    // Reads the middle of the lowest pixel line of a row from a new picture, so it sees the latest
    // highlight and filter.
    const auto lineAt = [&](MenuRow *row) {
        const QImage image = picture(*shown->list);
        return rgbAt(image, row->mapTo(shown->list.get(), QPoint(row->width() / 2, row->height() - 1)));
    };
    // Takes the highlight off rows 0 and 1, so its fill does not colour the pixels compared.
    shown->model.setHighlight(2);
    EXPECT_EQ(lineAt(rows[0]), Theme::border.light);
    EXPECT_NE(lineAt(rows[1]), Theme::border.light);
    // While searching, the matches are one group.
    shown->model.setQuery(options[0].title);
    // Option 1 matches one title of the three. The rows are asked for again, since the list taken
    // before the search describes the full menu.
    ASSERT_EQ(shown->list->rows().size(), 1);
    EXPECT_NE(lineAt(shown->list->rows()[0]), Theme::border.light);
}

TEST_F(MenuListTest, HoverMovesTheHighlightAndLeavingKeepsIt)
{
    auto shown = show(numbered(5), 0, false);
    MenuRow *row = shown->list->rows()[2];
    const QPointF centre = QRectF(row->rect()).center();
    QEnterEvent enter(centre, centre, row->mapToGlobal(centre));
    QApplication::sendEvent(row, &enter);
    EXPECT_EQ(shown->model.highlight(), 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    QApplication::sendEvent(shown->list.get(), &leave);
    EXPECT_EQ(shown->model.highlight(), 2);
}

TEST_F(MenuListTest, TheListHeightCapsAndScrollsToTheHighlight)
{
    auto plain = show(numbered(12), 11, false, QStringLiteral("menu-list-long"));
    EXPECT_EQ(plain->list->scrollArea()->height(), 336);
    QScrollBar *bar = plain->list->scrollArea()->verticalScrollBar();
    // 372 - 1 + 10 = 381 points of content in a view of 336 leave 45 to scroll; the last row has
    // no spacing after it.
    EXPECT_EQ(bar->maximum(), 12 * 31 - 1 + 10 - 336) << "the rows, their spacing and the padding";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the chosen last row is scrolled into view on opening";
    plain->model.setHighlight(0);
    EXPECT_EQ(bar->value(), 5) << "moving the highlight up scrolls just enough: the padding stays above";
    plain->model.setHighlight(10);
    const QRect row = plain->list->rows()[10]->geometry();
    // Row 10 runs from 5 + 10 * 31 = 315 to 345, so the value is 345 - 336 = 9. QRect::bottom is
    // the last pixel inside, hence the + 1.
    EXPECT_EQ(bar->value(), row.bottom() + 1 - 336) << "least scrolling: the row's bottom at the bottom edge";

    auto searchable = show(numbered(12), 0, true);
    EXPECT_EQ(searchable->list->scrollArea()->height(), 300);
    EXPECT_EQ(searchable->list->scrollArea()->y(), 37);
}

TEST_F(MenuListTest, SearchFieldFiltersShowsNoMatchesAndClears)
{
    // The whole search is run once per appearance, with a new list and model, so the second run
    // starts with an empty query.
    inBothAppearances([&](Appearance, const QString &suffix) {
        auto shown = show(storefronts(), QStringLiteral("US"), true, QStringLiteral("menu-list-search") + suffix);
        QLineEdit *field = shown->list->searchField();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->placeholderText(), "Type to search");
        EXPECT_EQ(field->accessibleName(), "Search options");
        EXPECT_FALSE(shown->list->clearButton());

        QTest::keyClicks(field, QStringLiteral("sw"));
        EXPECT_EQ(shown->model.query(), "sw");
        ASSERT_TRUE(shown->list->clearButton());
        QStringList titles;
        for (MenuRow *row : shown->list->rows())
            titles << row->option().title;
        EXPECT_EQ(titles, (QStringList{"Sweden", "Switzerland"}));
        renderToPNG(*shown->list, QStringLiteral("menu-list-filtered") + suffix, QSize(240, 109));

        // The letters join those already there, so the query is swqq and matches nothing.
        QTest::keyClicks(field, QStringLiteral("qq"));
        EXPECT_TRUE(shown->list->rows().isEmpty());
        ASSERT_TRUE(shown->list->emptyNote());
        EXPECT_EQ(shown->list->emptyNote()->text(), "No matches");
        EXPECT_EQ(shown->list->scrollArea()->height(), 41);
        renderToPNG(*shown->list, QStringLiteral("menu-list-empty") + suffix, QSize(240, 78));

        // A highlight other than 0, so that the reset by the clear button can be seen.
        shown->model.setHighlight(4);
        QTest::mouseClick(shown->list->clearButton(), Qt::LeftButton);
        EXPECT_EQ(shown->model.query(), "");
        EXPECT_EQ(shown->model.highlight(), 0);
        EXPECT_EQ(field->text(), "");
        EXPECT_FALSE(shown->list->clearButton());
        EXPECT_EQ(shown->list->rows().size(), qsizetype(Storefronts::all().size()));
    });
}

TEST_F(MenuListTest, OptionIconsAtRowSize)
{
    const QList<HOption> options{
        {1, QStringLiteral("Add app"), HOption::Icon::fromSymbol(Icon::Magnifyingglass)},
        {2, QStringLiteral("United States"), HOption::Icon::fromText(Storefronts::flag("US"))},
        {3, QStringLiteral("Unknown app"), HOption::Icon::fromApp(std::nullopt)},
        {4, QStringLiteral("Plain"), std::nullopt},
    };
    auto shown = show(options, 2, false, QStringLiteral("menu-list-icons"));
    const QList<MenuRow *> rows = shown->list->rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]->iconView()->drawnExtent(), 13);
    EXPECT_EQ(rows[0]->iconView()->width(), 16);
    EXPECT_EQ(rows[1]->iconView()->drawnExtent(), 14);
    EXPECT_EQ(rows[2]->iconView()->drawnExtent(), 18);
    EXPECT_EQ(rows[2]->iconView()->size(), QSize(18, 18)) << "the app icon draws its own fallback";
    EXPECT_FALSE(rows[3]->iconView());
    // Inset, icon width and gap: 34 together. A row without an icon keeps the inset and gives up
    // the other two, so its title starts at 10.
    EXPECT_EQ(rows[0]->titleRect().left(), 10 + 16 + 8);
    EXPECT_EQ(rows[3]->titleRect().left(), 10);
    // The fallback square of an app without artwork.
    const QImage image = picture(*shown->list);
    const QPoint inApp = rows[2]->iconView()->mapTo(shown->list.get(), QPoint(9, 9));
    EXPECT_EQ(rgbAt(image, inApp), 0xF8F8F8u);
}

// A window with a dropdown and a button under it, shown and active.
class FloatingMenuTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        stage = std::make_unique<Stage>();
        // The other control above, clear of the menu that opens downwards.
        other = new HButton(QStringLiteral("Export CSV"));
        stage->addRow()->addWidget(other);
        dropdown = new HDropdown({}, storefronts(), QStringLiteral("Choose"), 200);
        dropdown->setSelection(QStringLiteral("US"));
        stage->addRow()->addWidget(dropdown);
        // Puts the button after the dropdown in the tab order, though it was made first; the Tab
        // test relies on it.
        QWidget::setTabOrder(dropdown, other);
        QObject::connect(other, &QAbstractButton::clicked, [this] { ++otherClicks; });
        QObject::connect(dropdown, &HDropdown::activated, [this](const QVariant &v) { activated << v; });
        stage->resize(480, 520);
        stage->move(200, 100);
        stage->show();
        stage->activateWindow();
        // Later checks look at the focus and the active window, so a desktop that does not
        // activate the stage stops the test here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    }
    void TearDown() override
    {
        // Deletes the dropdown and the button along with the stage, and lets what they posted run
        // before the base class resets the theme and the toasts.
        stage.reset();
        settle();
        KitTest::TearDown();
    }

    FloatingMenuAnchor *menu() const { return dropdown->menu(); }
    QWindow *window() const { return stage->windowHandle(); }
    QPoint inWindow(QWidget *widget, QPoint point) const { return widget->mapTo(stage.get(), point); }
    // Sends the click to the stage's window and not to a widget, so Qt decides who gets it while a
    // popup is open. What the press sets off is handled before the release arrives, as with a slow
    // click.
    void clickAt(QPoint inStage)
    {
        QTest::mousePress(window(), Qt::LeftButton, {}, inStage);
        settle();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, inStage);
        settle();
    }
    void open()
    {
        // Keeps the pointer off the panel that opens, or a hovered row would take the highlight.
        QCursor::setPos(5000, 5000);
        clickAt(inWindow(dropdown, dropdown->frameRect().center()));
        ASSERT_TRUE(menu()->isOpen());
    }
    // Keys go to the stage's window even with the menu open, and must reach the menu from there.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window(), key, modifiers);
        settle();
    }
    // toLatin1 turns a character outside Latin-1 into 0, so the text has to stay within it.
    void type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
        settle();
    }

    std::unique_ptr<Stage> stage;
    HDropdown *dropdown = nullptr;
    HButton *other = nullptr;
    int otherClicks = 0;
    QList<QVariant> activated;
};

TEST_F(FloatingMenuTest, OpensUnderTheControlWithTheChosenRowHighlighted)
{
    dropdown->setSelection(QStringLiteral("GB"));
    open();
    KeyPanel *panel = menu()->panel();
    const QRect frame(dropdown->mapToGlobal(dropdown->frameRect().topLeft()), dropdown->frameRect().size());
    // QRect::bottom is the last line inside the frame, so 1 more gives its edge and 6 more the
    // gap.
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(frame.left(), frame.bottom() + 1 + 6));
    EXPECT_EQ(panel->size(), QSize(FloatingMenuAnchor::panelWidth(storefronts(), 200), 337));
    EXPECT_TRUE(menu()->isSearchable()) << "42 storefronts";
    EXPECT_EQ(menu()->model()->highlight(), 1);
    EXPECT_EQ(menu()->model()->query(), "");
    EXPECT_TRUE(menu()->list()->searchField()->hasFocus());
    EXPECT_TRUE(dropdown->isOpen());
    const QImage shot = renderToPNG(*panel, QStringLiteral("menu-panel-open"), panel->size());
    EXPECT_EQ(shot.size(), panel->size());

    // Its shadow falls around it from a window that takes no input, and goes with it.
    QPointer<QWidget> shadow = panel->shadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    const int margin = KeyPanel::shadowMargin();
    EXPECT_EQ(shadow->geometry(), panel->geometry().adjusted(-margin, -margin, margin, margin));
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage drawn = shadow->grab().toImage();
    // In the shadow's picture the menu ends at height - margin, so this point lies under its
    // bottom edge by the shadow's offset.
    EXPECT_GT(qAlpha(drawn.pixel(drawn.width() / 2, drawn.height() - margin + int(KeyPanel::shadowOffset))), 0)
        << "darker under the menu";
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "clear at the far corner";
    menu()->dismiss();
    settle();
    // The shadow may be deleted or just hidden; the QPointer turns null in the first case, so
    // either outcome passes.
    EXPECT_TRUE(!shadow || !shadow->isVisible());
}

// Every window a show raises is raised in turn: the menu's raise must come after its shadow's,
// or a desktop that stacks windows as they are raised (an X server) draws the shadow over it.
// Where see-through windows are not blended there is no shadow at all and the menu is opaque,
// its corners cut away.
TEST_F(FloatingMenuTest, TheMenuIsRaisedOverItsShadowAndOpaqueWithoutSeeThroughWindows)
{
    // Notes each window that gets a ZOrderChange event, in order. It sees the events of the whole
    // application, so it is installed around the opening alone, and it returns false to let them
    // pass.
    struct Raises final : QObject {
        std::vector<QPointer<QObject>> order;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::ZOrderChange && watched->isWidgetType() &&
                static_cast<QWidget *>(watched)->isWindow())
                order.emplace_back(watched);
            return false;
        }
    } raises;
    qApp->installEventFilter(&raises);
    open();
    qApp->removeEventFilter(&raises);
    KeyPanel *panel = menu()->panel();
    ASSERT_TRUE(panel->seeThrough());
    ASSERT_NE(panel->shadow(), nullptr);
    std::vector<QObject *> ours;
    for (const QPointer<QObject> &raised : raises.order) {
        if (raised == panel || raised == panel->shadow())
            ours.push_back(raised);
    }
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours.back(), panel) << "the shadow was raised last";
    // Without the shadow in the list, the menu coming last would prove nothing.
    EXPECT_NE(std::find(ours.begin(), ours.end(), panel->shadow()), ours.end());
    menu()->dismiss();
    settle();

    KeyPanel::setTranslucencyCheck([] { return false; });
    open();
    // The answer counts while the menu opens, so the check can be put back at once, before an
    // ASSERT below might end the test and leave it set for others.
    KeyPanel::setTranslucencyCheck(nullptr);
    panel = menu()->panel();
    EXPECT_FALSE(panel->seeThrough());
    EXPECT_EQ(panel->shadow(), nullptr);
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    const QRegion mask = panel->mask();
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "the corner is cut";
    EXPECT_TRUE(mask.contains(panel->rect().center()));
    EXPECT_TRUE(mask.contains(QPoint(panel->width() / 2, 0))) << "the top edge stays";
    renderToPNG(*panel, QStringLiteral("menu-panel-opaque"), panel->size());
    menu()->dismiss();
    settle();
}

TEST_F(FloatingMenuTest, ArrowsStopAtTheEndsAndReturnPicks)
{
    dropdown->setSelection(QStringLiteral("US"));
    open();
    key(Qt::Key_Up);
    EXPECT_EQ(menu()->model()->highlight(), 0) << "no wrap-around at the top";
    type(QStringLiteral("sw"));
    EXPECT_EQ(menu()->model()->query(), "sw") << "typed into the focused field";
    EXPECT_EQ(menu()->panel()->height(), 109) << "two rows left";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(menu()->model()->highlight(), 1) << "no wrap-around at the bottom";
    key(Qt::Key_Return);
    EXPECT_FALSE(menu()->isOpen());
    // The pick is row 1 of the two matches, Switzerland; row 1 of the full list would have been
    // GB.
    EXPECT_EQ(activated, QList<QVariant>{QStringLiteral("CH")});
    EXPECT_EQ(dropdown->selection(), "CH");
    EXPECT_EQ(dropdown->shownTitle(), "Switzerland");
    settle();
    EXPECT_FALSE(dropdown->isOpen()) << "the open flag follows a turn later";
}

TEST_F(FloatingMenuTest, TypingShrinksThePanelUnderTheControl)
{
    open();
    const QPoint top = menu()->panel()->pos();
    type(QStringLiteral("united"));
    EXPECT_EQ(menu()->model()->highlight(), 0);
    EXPECT_EQ(menu()->list()->rows().size(), 3) << "United States, United Kingdom, United Arab Emirates";
    // 3 * 31 + 10 + 37 = 140, down from 337, while the top left corner stays.
    EXPECT_EQ(menu()->panel()->height(), FloatingMenuAnchor::menuHeight(3, true));
    EXPECT_EQ(menu()->panel()->pos(), top);
    key(Qt::Key_Down);
    EXPECT_EQ(menu()->model()->highlight(), 1);
    // The blank at the end is trimmed when filtering, so the same three rows match; the query text
    // still changed, and that is enough to reset the highlight.
    type(QStringLiteral(" "));
    EXPECT_EQ(menu()->model()->highlight(), 0) << "every change of the query starts at the first match";
}

TEST_F(FloatingMenuTest, TypingWithoutFieldFocusStillSearches)
{
    open();
    QLineEdit *field = menu()->list()->searchField();
    // Focus moves to the panel itself, which then has to pass the typed letters on to the field.
    field->clearFocus();
    menu()->panel()->setFocus();
    ASSERT_FALSE(field->hasFocus());
    type(QStringLiteral("Ja"));
    EXPECT_EQ(menu()->model()->query(), "Ja") << "capitals as typed";
    EXPECT_EQ(field->text(), "Ja");
    key(Qt::Key_Backspace);
    EXPECT_EQ(menu()->model()->query(), "J");
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(menu()->model()->query(), "J") << "shortcuts are let through";
    EXPECT_TRUE(menu()->isOpen());
}

TEST_F(FloatingMenuTest, APlainMenuIgnoresLettersAndDelete)
{
    // Twelve options are the most a menu shows without a search field, unless the control was told
    // otherwise; the thirteenth brings one.
    dropdown->setOptions(numbered(12));
    dropdown->setSelection(3);
    EXPECT_FALSE(dropdown->isSearchable()) << "twelve options";
    open();
    EXPECT_FALSE(menu()->list()->searchField());
    EXPECT_EQ(menu()->panel()->height(), 336);
    // op occurs in each of the twelve titles, so the rows would not give a search away; the query
    // is checked instead.
    type(QStringLiteral("op"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(menu()->model()->query(), "");
    EXPECT_EQ(menu()->model()->highlight(), 3);
    key(Qt::Key_Enter);
    EXPECT_EQ(activated, QList<QVariant>{3}) << "keypad Enter picks too";

    dropdown->setOptions(numbered(13));
    EXPECT_TRUE(dropdown->isSearchable());
    // The last argument rules the search field out, although there are more than twelve options.
    HDropdown forced({}, storefronts(), QStringLiteral("Choose"), 190, false);
    EXPECT_FALSE(forced.isSearchable());
}

TEST_F(FloatingMenuTest, AnEmptyMenuShowsNoMatchesAndEscapeCloses)
{
    dropdown->setOptions({});
    open();
    EXPECT_EQ(menu()->panel()->size(), QSize(200, 41));
    ASSERT_TRUE(menu()->list()->emptyNote());
    key(Qt::Key_Return);
    EXPECT_TRUE(menu()->isOpen()) << "Return with nothing to pick";
    EXPECT_TRUE(activated.isEmpty());
    key(Qt::Key_Escape);
    EXPECT_FALSE(menu()->isOpen());
    EXPECT_FALSE(dropdown->isOpen());
    EXPECT_EQ(QApplication::activeWindow(), stage.get()) << "the control's window has the keyboard again";
}

TEST_F(FloatingMenuTest, ClickingTheControlClosesTheMenuForGood)
{
    open();
    // The press falls outside the panel and closes it, and the dropdown must not take that same
    // click as a request to open again.
    clickAt(inWindow(dropdown, dropdown->frameRect().center()));
    EXPECT_FALSE(menu()->isOpen());
    settle();
    EXPECT_FALSE(dropdown->isOpen());
    EXPECT_EQ(otherClicks, 0);
}

TEST_F(FloatingMenuTest, ClickingAnotherControlClosesTheMenuAndClicksIt)
{
    open();
    // The open panel is Qt's active popup, so the click meets it first; it has to close and still
    // let the button have the click.
    ASSERT_EQ(QApplication::activePopupWidget(), menu()->panel());
    clickAt(inWindow(other, other->frameRect().center()));
    EXPECT_FALSE(menu()->isOpen());
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(dropdown->selection(), "US");
}

TEST_F(FloatingMenuTest, ClickingARowPicksIt)
{
    open();
    MenuRow *row = menu()->list()->rows()[2];
    const QPoint global = row->mapToGlobal(row->rect().center());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    settle();
    EXPECT_FALSE(menu()->isOpen());
    EXPECT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.value(0), Storefronts::all()[2].id);
    Q_UNUSED(global);
}

TEST_F(FloatingMenuTest, LeavingTheAppMovingOrResizingTheWindowCloses)
{
    // The first emits the signal by hand and leaves the window as it is; the other two really move
    // or resize it.
    const std::function<void()> events[] = {
        [] { emit qApp->applicationStateChanged(Qt::ApplicationInactive); },
        [this] { stage->move(stage->pos() + QPoint(10, 0)); },
        [this] { stage->resize(stage->size() + QSize(0, 10)); },
    };
    for (const auto &event : events) {
        open();
        event();
        settle();
        EXPECT_FALSE(menu()->isOpen());
        EXPECT_FALSE(dropdown->isOpen());
        EXPECT_EQ(dropdown->selection(), "US");
        EXPECT_TRUE(activated.isEmpty());
    }
}

TEST_F(FloatingMenuTest, NewOptionsWaitForTheNextOpening)
{
    dropdown->setSelection(QStringLiteral("GB"));
    open();
    const int height = menu()->panel()->height();
    // The options change under the open menu (a reload), now fewer than a screenful and plain.
    dropdown->setOptions(numbered(3));
    // The highlight goes from GB in row 1 to row 2. The open menu keeps the rows it opened with,
    // so row 2 still has the value CA; the new option in that place has the value 2.
    key(Qt::Key_Down);
    EXPECT_EQ(menu()->model()->highlight(), 2);
    EXPECT_EQ(menu()->list()->rows()[2]->option().value, "CA");
    key(Qt::Key_Return);
    EXPECT_EQ(activated, QList<QVariant>{QStringLiteral("CA")}) << "the row that was highlighted, not option 3";
    EXPECT_EQ(height, 337);

    open();
    EXPECT_EQ(menu()->list()->rows().size(), 3);
    EXPECT_FALSE(menu()->list()->searchField());
}

TEST_F(FloatingMenuTest, HidingTheControlClosesItsMenu)
{
    open();
    dropdown->hide();
    // No settle in between: the menu and the dropdown have to be closed by the time hide returns.
    EXPECT_FALSE(menu()->isOpen());
    EXPECT_FALSE(dropdown->isOpen());
    dropdown->show();
    settle();
    EXPECT_FALSE(menu()->isOpen()) << "stays closed when shown again";
}

TEST_F(FloatingMenuTest, TabClosesAndMovesFocusOn)
{
    // Tab moves on from the widget that has the focus, so the dropdown takes it before the menu
    // opens.
    dropdown->setFocus(Qt::TabFocusReason);
    open();
    key(Qt::Key_Tab);
    EXPECT_FALSE(menu()->isOpen());
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(FloatingMenuTest, NothingHappensAfterTheControlIsGone)
{
    open();
    QPointer<KeyPanel> panel = menu()->panel();
    // Deleting the control must take the open panel along, which the QPointer shows. The member is
    // cleared because menu and open would use it.
    delete dropdown;
    dropdown = nullptr;
    settle();
    EXPECT_TRUE(panel.isNull());
    // The key has no menu to reach now; handling it must not touch the deleted dropdown.
    key(Qt::Key_Down);
}

} // namespace
