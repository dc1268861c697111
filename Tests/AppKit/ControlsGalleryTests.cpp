/*
 * Checks the demo page of controls in two layers: the state object alone, with its defaults and
 * change signal, and then the whole page driven by mouse and keyboard. Page tests render at a
 * fixed size first, so that controls have positions, then act on a control found through the
 * page's accessors and read the result from the control, from the page's state, or from both. This
 * covers the wiring in both directions, as the state's defaults must also show up in the controls.
 */
#include "KitTestSupport.h"

#include "Kit/ControlsGallery.h"
#include "Kit/ControlsGalleryState.h"
#include "Kit/FloatingMenuAnchor.h"
#include "Kit/HButton.h"
#include "Kit/HChip.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/MenuList.h"
#include "Kit/MenuRow.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(ControlsGalleryStateTest, StartsWithTheDemoValuesAndTogglesChoices)
{
    ControlsGalleryState state;
    EXPECT_EQ(state.text(), "");
    EXPECT_EQ(state.search(), "meditation");
    EXPECT_EQ(state.country(), "US");
    EXPECT_EQ(state.chart(), "free");
    EXPECT_EQ(state.range(), 7);
    EXPECT_EQ(state.stars(), 0);
    EXPECT_EQ(state.picked(), (QSet<QString>{"US", "GB", "DE"}));
    EXPECT_EQ(state.category(), "All");

    // Five calls, three signals: the first choice of category and the two country toggles change
    // something, while the repeated category and the search text that equals the default do not.
    int changes = 0;
    QObject::connect(&state, &ControlsGalleryState::changed, [&] { ++changes; });
    state.chooseCategory(QStringLiteral("Health & Fitness"));
    state.chooseCategory(QStringLiteral("Health & Fitness"));
    EXPECT_EQ(state.category(), "Health & Fitness") << "clicking again keeps it chosen";
    state.toggleCountry(QStringLiteral("US"));
    state.toggleCountry(QStringLiteral("CA"));
    EXPECT_EQ(state.picked(), (QSet<QString>{"GB", "DE", "CA"}));
    state.setSearch(QStringLiteral("meditation"));
    EXPECT_EQ(changes, 3) << "only real changes";
}

class ControlsGalleryTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // Parks the real pointer far from the page, so that it does not hover a control and alter
        // the colours that are read.
        QCursor::setPos(5000, 5000);
    }
};

TEST_F(ControlsGalleryTest, EveryControlInBothAppearances)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        ControlsGallery gallery;
        renderToPNG(gallery, QStringLiteral("controls-gallery") + suffix, QSize(900, 640));
        // The chips ease into their first selection.
        animations().step(300);
        // Rendered a second time because the first picture was taken before the selection had
        // faded in; the colours below are read from this one.
        const QImage image = renderToPNG(gallery, QStringLiteral("controls-gallery") + suffix, QSize(900, 640));
        HChip *all = gallery.categoryChip("All");
        // At half the chip's height from the left the point is past even a fully rounded end, and
        // 3 rows down it is above the label. The mask drops the alpha byte, which QColor::rgb()
        // sets to 0xFF and rgbAt() does not return.
        EXPECT_EQ(rgbAt(image, all->mapTo(&gallery, QPoint(all->height() / 2, 3))),
                  Theme::shared().color(Theme::foreground).rgb() & 0xFFFFFF);
        // The page must keep the size it was given; content too large for it would have pushed it
        // wider or taller.
        EXPECT_EQ(gallery.size(), QSize(900, 640));
        EXPECT_EQ(rgbAt(image, QPoint(4, 4)), Theme::shared().color(Theme::background).rgb() & 0xFFFFFF);
        for (const char *title : {"Explore", "Export CSV", "Refresh", "Remove", "Disabled", "Small primary", "Small",
                                  "Large primary", "Sync", "Search"})
            EXPECT_TRUE(gallery.button(QString::fromUtf8(title))) << title;
        EXPECT_EQ(gallery.button("Small")->controlSize(), ControlSize::Small);
        EXPECT_EQ(gallery.button("Large primary")->controlSize(), ControlSize::Large);
        EXPECT_EQ(gallery.button("Sync")->symbol(), Icon::ArrowClockwise);
        EXPECT_EQ(gallery.searchField()->text(), "meditation");
        EXPECT_EQ(gallery.keywordsField()->lineEdit()->placeholderText(), "Add keywords, separated by commas");
        EXPECT_EQ(gallery.countryDropdown()->shownTitle(), "United States");
        EXPECT_EQ(gallery.countryDropdown()->width(), 200);
        EXPECT_TRUE(gallery.countryDropdown()->isSearchable());
        // The accessible name joins the dropdown's label with the title of the chosen option, so
        // it has to follow the selection.
        EXPECT_EQ(gallery.chartDropdown()->accessibleName(), "Chart: Top free");
        EXPECT_EQ(gallery.rangeControl()->selection(), 7);
        EXPECT_EQ(gallery.starsControl()->controlSize(), ControlSize::Small);
        EXPECT_TRUE(gallery.categoryChip("All")->isSelected());
        EXPECT_TRUE(gallery.countryChip("DE")->isSelected());
        EXPECT_FALSE(gallery.countryChip("JP")->isSelected());
        // The page's margins.
        HButton *explore = gallery.button("Explore");
        // Measured at the painted frame, which is what lines up with the margin on screen.
        EXPECT_EQ(explore->mapTo(&gallery, explore->frameRect().topLeft()).x(), 32);
    });
}

TEST_F(ControlsGalleryTest, CategoryChipsAreASingleChoice)
{
    ControlsGallery gallery;
    renderToPNG(gallery, QStringLiteral("controls-gallery-chips-before"), QSize(900, 640));
    HChip *health = gallery.categoryChip("Health & Fitness");
    QTest::mouseClick(health, Qt::LeftButton);
    EXPECT_TRUE(health->isSelected());
    EXPECT_FALSE(gallery.categoryChip("All")->isSelected());
    // A second click on the chosen chip must leave it chosen. A chip that merely toggled would end
    // up off here and leave the page without a category.
    QTest::mouseClick(health, Qt::LeftButton);
    EXPECT_TRUE(health->isSelected());
    EXPECT_EQ(gallery.state()->category(), "Health & Fitness");
}

TEST_F(ControlsGalleryTest, CountryChipsAreAMultipleChoice)
{
    ControlsGallery gallery;
    renderToPNG(gallery, QStringLiteral("controls-gallery-countries"), QSize(900, 640));
    // The page starts with US, GB and DE picked. Switching US off and CA on leaves GB, DE and CA,
    // and the two chips that were not clicked must stay as they were.
    QTest::mouseClick(gallery.countryChip("US"), Qt::LeftButton);
    EXPECT_FALSE(gallery.countryChip("US")->isSelected());
    QTest::mouseClick(gallery.countryChip("CA"), Qt::LeftButton);
    EXPECT_TRUE(gallery.countryChip("CA")->isSelected());
    EXPECT_TRUE(gallery.countryChip("GB")->isSelected());
    EXPECT_TRUE(gallery.countryChip("DE")->isSelected());
    EXPECT_EQ(gallery.state()->picked(), (QSet<QString>{"GB", "DE", "CA"}));
    animations().step(300);
    renderToPNG(gallery, QStringLiteral("controls-gallery-chips-after"), QSize(900, 640));
}

TEST_F(ControlsGalleryTest, TheDisabledButtonIgnoresThePointerAndIsFaded)
{
    ControlsGallery gallery;
    const QImage image = renderToPNG(gallery, QStringLiteral("controls-gallery-disabled"), QSize(900, 640));
    HButton *disabled = gallery.button("Disabled");
    int clicks = 0;
    QObject::connect(disabled, &QAbstractButton::clicked, [&] { ++clicks; });
    // Aimed at the centre of the frame, where an enabled button would react, so a count of 0 is
    // due to the disabled state.
    QTest::mouseClick(disabled, Qt::LeftButton, {}, disabled->frameRect().center());
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(disabled->isEnabled());
    // The primary gradient over the page at 45 %: lighter than the same spot of "Explore".
    HButton *explore = gallery.button("Explore");
    // One local point serves both buttons, so both colours come from the same height of the same
    // gradient and differ by the fading alone.
    const QPoint spot(explore->frameRect().left() + 4, explore->frameRect().center().y());
    const QRgb faded = rgbAt(image, disabled->mapTo(&gallery, spot));
    const QRgb full = rgbAt(image, explore->mapTo(&gallery, spot));
    // Fading to 45 % moves red by 0.55 of its distance to the page's 243. A full red of 63 would
    // become 162, a gain of 99; the limit of 60 is passed for any full value below about 134.
    EXPECT_GT(qRed(faded), qRed(full) + 60) << std::hex << faded << " " << full;
}

TEST_F(ControlsGalleryTest, TheClearButtonEmptiesTheSearchAndSearchDoesNothing)
{
    ControlsGallery gallery;
    renderToPNG(gallery, QStringLiteral("controls-gallery-search"), QSize(900, 640));
    int changes = 0;
    QObject::connect(gallery.state(), &ControlsGalleryState::changed, [&] { ++changes; });
    QTest::mouseClick(gallery.button("Search"), Qt::LeftButton, {}, gallery.button("Search")->frameRect().center());
    EXPECT_EQ(changes, 0);
    // The clear button exists only while there is text: it is there for the default search and
    // must be null once the text is gone. The ASSERT keeps a null pointer from being clicked.
    ASSERT_TRUE(gallery.searchField()->clearButton());
    QTest::mouseClick(gallery.searchField()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(gallery.state()->search(), "");
    EXPECT_FALSE(gallery.searchField()->clearButton());

    // Typed into the inner line edit, which receives the keys; the text must travel from there
    // through the field into the state.
    QTest::keyClicks(gallery.keywordsField()->lineEdit(), QStringLiteral("calm, sleep"));
    EXPECT_EQ(gallery.state()->text(), "calm, sleep");
}

TEST_F(ControlsGalleryTest, DropdownsAndSegmentsChangeTheirValues)
{
    ControlsGallery gallery;
    gallery.move(100, 100);
    renderToPNG(gallery, QStringLiteral("controls-gallery-dropdown"), QSize(900, 640));
    HDropdown *chart = gallery.chartDropdown();
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->frameRect().center());
    // ASSERT, because the next lines index into the rows of the open menu.
    ASSERT_TRUE(chart->menu()->isOpen());
    EXPECT_FALSE(chart->menu()->isSearchable()) << "three options";
    MenuRow *grossing = chart->menu()->list()->rows()[2];
    QTest::mouseClick(grossing, Qt::LeftButton, {}, grossing->rect().center());
    settle();
    EXPECT_EQ(gallery.state()->chart(), "grossing");
    EXPECT_EQ(chart->shownTitle(), "Top grossing");

    HSegmented *range = gallery.rangeControl();
    // Segments are addressed by position and not by value: position 1 stands for 30 days here, and
    // position 2 stands for 4 in the stars control below. The rectangles are in floating point, so
    // the centre is rounded to a pixel.
    QTest::mouseClick(range, Qt::LeftButton, {}, range->segmentRects()[1].center().toPoint());
    EXPECT_EQ(gallery.state()->range(), 30);
    HSegmented *stars = gallery.starsControl();
    QTest::mouseClick(stars, Qt::LeftButton, {}, stars->segmentRects()[2].center().toPoint());
    EXPECT_EQ(gallery.state()->stars(), 4);
}

} // namespace
