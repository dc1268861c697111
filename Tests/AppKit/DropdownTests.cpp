/*
 * Checks HDropdown by building real widgets, driving them with code and synthetic events, and
 * reading back sizes, titles and rendered pixels. Two option lists feed the tests: countries()
 * gives every option an icon, charts() gives none. Size and title tests use a lone dropdown that
 * is sized by hand where its width or frame matters. Tests that look at colours put it on a Stage,
 * render once, map a point of the frame to stage coordinates, then sample that point before and
 * after a change. Animations move when a test steps them, so the half-open look can be checked
 * without waiting.
 */
#include "KitTestSupport.h"

#include "Kit/FloatingMenuAnchor.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/HOptionIcon.h"
#include "Support/Storefronts.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The storefront id becomes the option id, so a test selects a country by its code, such as "US".
// The flag is turned into a text icon, which is why these dropdowns have an iconView() once
// something is selected.
QList<HOption> countries()
{
    QList<HOption> options;
    for (const Storefront &s : Storefronts::all())
        options << HOption{s.id, s.name, HOption::Icon::fromText(Storefronts::flag(s.id))};
    return options;
}

// Without icons, so iconView() must stay null even when an option is selected.
QList<HOption> charts()
{
    return {{QStringLiteral("free"), QStringLiteral("Top free"), std::nullopt},
            {QStringLiteral("paid"), QStringLiteral("Top paid"), std::nullopt},
            {QStringLiteral("grossing"), QStringLiteral("Top grossing"), std::nullopt}};
}

class HDropdownTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // Parks the pointer far from the widgets. A pointer resting over a dropdown would hover it
        // and change the fill that the colour checks expect.
        QCursor::setPos(5000, 5000);
    }
};

TEST_F(HDropdownTest, TheFaceFollowsTheControlSize)
{
    // Mini shares the face of Small, and ExtraLarge that of Regular, so the largest size is lower
    // than Large: 32 against 40.
    const struct {
        ControlSize size;
        int height;
        int font;
    } cases[] = {{ControlSize::Mini, 26, 12}, {ControlSize::Small, 26, 12}, {ControlSize::Regular, 32, 13},
                 {ControlSize::Large, 40, 14}, {ControlSize::ExtraLarge, 32, 13}};
    for (const auto &c : cases) {
        HDropdown dropdown({}, countries(), QStringLiteral("Choose"));
        dropdown.setSelection(QStringLiteral("US"));
        dropdown.setControlSize(c.size);
        // No layout holds this dropdown, so it has to be given its preferred size before the frame
        // is read.
        dropdown.resize(dropdown.sizeHint());
        EXPECT_EQ(dropdown.frameRect().height(), c.height);
        ASSERT_TRUE(dropdown.iconView());
        // The icon is 3 px larger than the text: 15 beside a 12 px font, 16 beside 13, 17 beside
        // 14.
        EXPECT_EQ(dropdown.iconView()->nominalSize(), c.font + 3);
        HButton button(QStringLiteral("Go"));
        button.setControlSize(c.size);
        EXPECT_EQ(dropdown.sizeHint().height(), button.sizeHint().height()) << "lines up with a button";
    }
}

TEST_F(HDropdownTest, CaptionTitleAndPlaceholder)
{
    HDropdown chart(QStringLiteral("Chart"), charts(), QStringLiteral("Choose"));
    chart.setSelection(QStringLiteral("paid"));
    EXPECT_EQ(chart.shownTitle(), "Top paid");
    EXPECT_EQ(chart.accessibleName(), "Chart: Top paid");
    EXPECT_EQ(chart.accessibleDescription(), "Opens a list");
    EXPECT_FALSE(chart.iconView());
    const QFontMetricsF fm(Fonts::system(13));
    // The title starts 11 px in, plus the caption's width at 13 px, plus a gap of 7.
    EXPECT_EQ(chart.titleRect().left(), 11 + fm.horizontalAdvance("Chart") + 7) << "caption, then the title";
    // No option has the id "weekly". An unknown id clears the current option rather than keeping
    // "paid", and the placeholder takes the title's place in the accessible name too.
    chart.setSelection(QStringLiteral("weekly"));
    EXPECT_EQ(chart.shownTitle(), "Choose");
    EXPECT_EQ(chart.accessibleName(), "Chart: Choose");
    EXPECT_FALSE(chart.current());

    HDropdown plain({}, countries(), QStringLiteral("Choose"));
    // With no caption, the accessible name is the placeholder alone, without a leading colon.
    plain.setSelection(QStringLiteral("ZZ"));
    EXPECT_EQ(plain.accessibleName(), "Choose");
    EXPECT_FALSE(plain.iconView()) << "no icon without a current option";
}

TEST_F(HDropdownTest, WidthIsFixedHuggingOrExpanding)
{
    // Ids are numbers here and strings elsewhere; setSelection() must match both kinds.
    QList<HOption> options = {{1, QStringLiteral("Short"), std::nullopt},
                              {2, QStringLiteral("A much longer title that will not fit at all"), std::nullopt}};
    HDropdown fixed({}, options, QStringLiteral("Choose"), 190);
    fixed.setSelection(2);
    fixed.resize(fixed.sizeHint());
    EXPECT_EQ(fixed.width(), 190);
    // U+2026 is the ellipsis, so the long title was cut to fit the 190 px.
    EXPECT_TRUE(fixed.elidedTitle().endsWith(QChar(0x2026))) << fixed.elidedTitle().toStdString();

    HDropdown hugging({}, options, QStringLiteral("Choose"));
    hugging.setSelection(1);
    const int narrow = hugging.sizeHint().width();
    hugging.setSelection(2);
    EXPECT_GT(hugging.sizeHint().width(), narrow + 100) << "grows with the title";
    // At the width it asks for, the dropdown must show the long title uncut, so the hint has to
    // leave room for all of the text.
    hugging.resize(hugging.sizeHint());
    EXPECT_EQ(hugging.elidedTitle(), options[1].title);
    EXPECT_EQ(hugging.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // The last argument asks for the expanding form; the two before it are left empty, so no fixed
    // width competes with it.
    HDropdown expanding({}, options, QStringLiteral("Choose"), std::nullopt, std::nullopt, true);
    EXPECT_EQ(expanding.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(HDropdownTest, OpeningEasesTheLookAndClosingReversesIt)
{
    Stage stage;
    auto *dropdown = new HDropdown(QStringLiteral("Chart"), charts(), QStringLiteral("Choose"));
    dropdown->setSelection(QStringLiteral("free"));
    stage.addRow()->addWidget(dropdown);
    renderToPNG(stage, QStringLiteral("dropdown-closed"), QSize(260, 80));
    // Worked out after the first render, because the mapping needs the dropdown at its final place
    // in the stage. 4 px below the top edge keeps the sample in the fill, off the border.
    const QPoint inFill = dropdown->mapTo(&stage, dropdown->frameRect().topLeft() + QPoint(40, 4));
    EXPECT_EQ(rgbAt(picture(stage), inFill), 0xFFFFFFu);

    QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->frameRect().center());
    EXPECT_TRUE(dropdown->isOpen());
    EXPECT_TRUE(dropdown->menu()->isOpen());
    // 64 ms falls inside the 150 ms easing, so the amount must lie strictly between 0 and 1. The
    // next step brings the total to 264 ms, past the end, where it must be exactly 1.
    animations().step(64);
    EXPECT_GT(dropdown->openAmount(), 0);
    EXPECT_LT(dropdown->openAmount(), 1) << "eased over 0.15 s";
    animations().step(200);
    EXPECT_EQ(dropdown->openAmount(), 1);
    const QImage open = renderToPNG(stage, QStringLiteral("dropdown-open"), QSize(260, 80));
    EXPECT_EQ(rgbAt(open, inFill), 0xF8F8F8u);
    const QPoint onBorder = dropdown->mapTo(&stage, QPoint(dropdown->frameRect().center().x(), dropdown->frameRect().top()));
    EXPECT_TRUE(near(rgbAt(open, onBorder), 0x1F66E5, 60)) << std::hex << rgbAt(open, onBorder);

    // Closes through the menu, not the dropdown, so this also checks that isOpen() follows a menu
    // dismissed on its own. settle() runs first to let that news arrive.
    dropdown->menu()->dismiss();
    settle();
    EXPECT_FALSE(dropdown->isOpen());
    animations().step(300);
    EXPECT_EQ(dropdown->openAmount(), 0);
}

TEST_F(HDropdownTest, HoverTintsAtOnceAndADisabledDropdownNeverOpens)
{
    Stage stage;
    auto *dropdown = new HDropdown({}, charts(), QStringLiteral("Choose"));
    dropdown->setSelection(QStringLiteral("free"));
    stage.addRow()->addWidget(dropdown);
    renderToPNG(stage, QStringLiteral("dropdown-hover"), QSize(260, 80));
    const QPoint inFill = dropdown->mapTo(&stage, dropdown->frameRect().topLeft() + QPoint(40, 4));
    const QPointF centre = QRectF(dropdown->rect()).center();
    // The pointer is parked elsewhere, so the hover has to be sent by hand.
    QEnterEvent enter(centre, centre, dropdown->mapToGlobal(centre));
    QApplication::sendEvent(dropdown, &enter);
    EXPECT_TRUE(dropdown->isHovered());
    // No animation step comes between the event and this picture, so an eased tint would still
    // show the old white.
    EXPECT_EQ(rgbAt(picture(stage), inFill), 0xF8F8F8u) << "hover is not animated";

    // No leave event is sent: disabling alone must drop the hover.
    dropdown->setEnabled(false);
    EXPECT_FALSE(dropdown->isHovered());
    QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->frameRect().center());
    EXPECT_FALSE(dropdown->isOpen());
    // Opening by code must be refused as well, not just the click.
    dropdown->setOpen(true);
    EXPECT_FALSE(dropdown->menu()->isOpen());
    const QImage image = renderToPNG(stage, QStringLiteral("dropdown-disabled"), QSize(260, 80));
    // White at 45 % over the window background.
    const QRgb fill = rgbAt(image, inFill);
    // The hover fill has the same value, so colour alone does not tell disabled from hovered; the
    // isHovered() check above does.
    EXPECT_TRUE(near(fill, 0xF8F8F8, 2)) << std::hex << fill;
}

TEST_F(HDropdownTest, DropdownsInBothAppearances)
{
    // The suffix differs per appearance, which keeps the second picture from overwriting the
    // first.
    inBothAppearances([](Appearance, const QString &suffix) {
        Stage stage;
        auto *row = stage.addRow();
        auto *country = new HDropdown({}, countries(), QStringLiteral("Choose"), 200);
        country->setSelection(QStringLiteral("US"));
        auto *chart = new HDropdown(QStringLiteral("Chart"), charts(), QStringLiteral("Choose"));
        chart->setSelection(QStringLiteral("grossing"));
        row->addWidget(country);
        row->addWidget(chart);
        auto *second = stage.addRow();
        auto *empty = new HDropdown({}, charts(), QStringLiteral("Choose"));
        auto *small = new HDropdown({}, countries(), QStringLiteral("Choose"), 190);
        small->setControlSize(ControlSize::Small);
        small->setSelection(QStringLiteral("JP"));
        auto *disabled = new HDropdown(QStringLiteral("Range"), charts(), QStringLiteral("Choose"));
        disabled->setSelection(QStringLiteral("free"));
        disabled->setEnabled(false);
        second->addWidget(empty);
        second->addWidget(small);
        second->addWidget(disabled);
        auto *expanding = new HDropdown({}, countries(), QStringLiteral("Choose"), std::nullopt, std::nullopt, true);
        expanding->setSelection(QStringLiteral("GB"));
        // Goes straight into the column, not into a row, so that it can take nearly the full 560
        // px. The check for more than 400 rests on that.
        stage.column()->addWidget(expanding);
        const QImage image = renderToPNG(stage, QStringLiteral("dropdowns") + suffix, QSize(560, 200));
        EXPECT_GT(expanding->width(), 400);
        EXPECT_EQ(empty->shownTitle(), "Choose");
        EXPECT_EQ(image.size(), QSize(560, 200));
    });
}

} // namespace
