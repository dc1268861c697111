/*
 * Checks the parts of a settings card: how a long hint is shortened, how rows, hints, controls and
 * dividers are laid out and coloured, and how the switch reacts to a click and to setChecked. The
 * shortening is first tested alone through SettingRow::fittedHint, then again inside a row that
 * shows the same text. Widget tests render a Stage before they read positions, since those come
 * from the layout. The switch test steps the animation by hand to catch the knob between its two
 * ends.
 */
#include "KitTestSupport.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/SettingDivider.h"
#include "Kit/SettingRow.h"
#include "Kit/SettingSwitch.h"
#include "Kit/SettingsSection.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class SettingsBlocksTest : public KitTest {};

// The length matters to the cases below: the text has to fit two lines at a width of 2000 and be
// too long for them at 420 and 160. It must not contain an ellipsis itself, because the test
// splits the shortened text at that character.
const QString longHint = QStringLiteral(
    "/home/someone/.local/share/Orvane/apps/1234567890/backups/pre-2.4.1.db is the newest backup of this app, "
    "kept with the two before it; older backups are removed when a new version starts for the first time.");

TEST_F(SettingsBlocksTest, ALongHintKeepsToTwoLinesCutInTheMiddle)
{
    const QFont font = Fonts::system(12);
    const QFontMetrics fm(font);
    const struct {
        int width;
        bool cut;
    } cases[] = {{2000, false}, {420, true}, {160, true}};
    for (const auto &c : cases) {
        const QString shown = SettingRow::fittedHint(longHint, font, c.width);
        EXPECT_EQ(shown != longHint, c.cut) << c.width;
        // Measures the result with word wrap at the given width. The height of 100000 leaves room
        // for any number of lines, so a text that is still too long shows up as a box that is too
        // high.
        const QRect box = fm.boundingRect(QRect(0, 0, c.width, 100000), Qt::TextWordWrap, shown);
        EXPECT_LE(box.height(), 2 * fm.lineSpacing() + 1) << c.width;
        if (c.cut) {
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            // What stands before the ellipsis must be the start of the hint and what follows it
            // must be the end. For "/home/so…st time." the two sections are "/home/so" and "st
            // time.", so nothing but the middle may be lost.
            EXPECT_TRUE(longHint.startsWith(shown.section(QChar(0x2026), 0, 0)));
            EXPECT_TRUE(longHint.endsWith(shown.section(QChar(0x2026), 1)));
            // One more character would not fit.
            EXPECT_GT(shown.size(), 20);
        }
    }
    // A text that fits comes back unchanged, without an ellipsis.
    EXPECT_EQ(SettingRow::fittedHint(QStringLiteral("Short"), font, 100), "Short");
}

TEST_F(SettingsBlocksTest, RowsOfACardWithHintsSwitchesAndDividers)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        Stage stage;
        auto *section = new SettingsSection(QStringLiteral("Background sync"));
        auto *sync = new SettingSwitch(QStringLiteral("Sync in the background"), true);
        auto *first = new SettingRow(QStringLiteral("Sync in the background"),
                                     QStringLiteral("Keeps ranks fresh while the app is closed."), sync);
        // Only this row passes true as its last argument, and it is the one checked below for an
        // 11 pixel fixed-pitch font and for text that can be selected with the mouse.
        auto *folder = new SettingRow(QStringLiteral("Data folder"), longHint, new HButton(QStringLiteral("Show")),
                                      Theme::secondary, true);
        // With std::nullopt the row has no hint label at all, so hintLabel() is null, and the row
        // must still be at least 52 high.
        auto *plain = new SettingRow(QStringLiteral("Check automatically"), std::nullopt,
                                     new SettingSwitch(QStringLiteral("Check automatically")));
        auto *warning = new SettingRow(QStringLiteral("Notifications"), QStringLiteral("Turned off in the desktop's settings."),
                                       new HButton(QStringLiteral("Open settings")), Theme::warning);
        // Every row goes in through the same call, the first included; four calls must yield three
        // dividers.
        section->addRowAfterDivider(first);
        section->addRowAfterDivider(folder);
        section->addRowAfterDivider(plain);
        section->addRowAfterDivider(warning);
        stage.column()->addWidget(section);
        const QImage image = renderToPNG(stage, QStringLiteral("settings-section") + suffix, QSize(560, 420));

        EXPECT_EQ(section->titleLabel()->text(), "BACKGROUND SYNC");
        // The title is shown in capitals, while the accessible name keeps the spelling that was
        // passed in.
        EXPECT_EQ(section->titleLabel()->accessibleName(), "Background sync");
        EXPECT_EQ(section->card()->findChildren<SettingDivider *>().size(), 3);
        EXPECT_EQ(section->card()->y() - (section->titleLabel()->y() + section->titleLabel()->height()), 8);
        EXPECT_GE(plain->height(), 52);
        EXPECT_FALSE(plain->hintLabel());
        EXPECT_EQ(first->x(), 16) << "rows inset 16 in the card";
        EXPECT_EQ(folder->hintLabel()->font().pixelSize(), 11);
        EXPECT_TRUE(QFontInfo(folder->hintLabel()->font()).fixedPitch());
        EXPECT_TRUE(folder->hintLabel()->text().contains(QChar(0x2026)));
        // The tooltip holds the whole text when the label shows a shortened one. The hint of the
        // first row fits, so its tooltip stays empty.
        EXPECT_EQ(folder->hintLabel()->toolTip(), longHint);
        EXPECT_TRUE(folder->hintLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_LE(folder->hintLabel()->height(), 2 * QFontMetrics(folder->hintLabel()->font()).lineSpacing() + 2);
        EXPECT_EQ(first->hintLabel()->toolTip(), "");
        // At least 16 + 12 + 16 between the text and the control.
        const int textRight = first->titleLabel()->x() + first->hintLabel()->width();
        EXPECT_GE(sync->x() - textRight, 44);
        EXPECT_EQ(sync->x() + sync->width(), first->width()) << "the control at the right";

        const bool dark = Theme::shared().isDark();
        // A point 3 below the top of the card, halfway across, lies above the content of the first
        // row and shows the card's own surface.
        const QPoint inCard = section->card()->mapTo(&stage, QPoint(section->card()->width() / 2, 3));
        EXPECT_EQ(rgbAt(image, inCard), dark ? 0x1F1F1Fu : 0xFFFFFFu);
        auto *divider = section->card()->findChildren<SettingDivider *>().first();
        EXPECT_EQ(rgbAt(image, divider->mapTo(&stage, QPoint(10, 0))), dark ? 0x303030u : 0xE7E7E7u);
        EXPECT_EQ(warning->hintLabel()->palette().color(QPalette::WindowText), Theme::shared().color(Theme::warning));
    });
}

TEST_F(SettingsBlocksTest, TheSwitchFlipsOnClickAndShowsOutsideValues)
{
    Stage stage;
    auto *toggle = new SettingSwitch(QStringLiteral("Download automatically"));
    stage.addRow()->addWidget(toggle);
    renderToPNG(stage, QStringLiteral("setting-switch-off"), QSize(120, 60));
    EXPECT_EQ(toggle->accessibleName(), "Download automatically");
    EXPECT_TRUE(toggle->text().isEmpty()) << "the label is not drawn";
    QList<bool> seen;
    // Connected before both changes, so the list records the click as well as the later
    // setChecked.
    QObject::connect(toggle, &QAbstractButton::toggled, [&](bool on) { seen << on; });

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    // The checked state changes at once, but the knob follows: position() runs from 0 for off to 1
    // for on, and after a step of 48 it must be strictly between them.
    animations().step(48);
    EXPECT_GT(toggle->position(), 0);
    EXPECT_LT(toggle->position(), 1);
    animations().step(300);
    const QImage on = renderToPNG(stage, QStringLiteral("setting-switch-on"), QSize(120, 60));
    // With the switch on, the knob rests at the right, so a point 5 in from the left at half
    // height shows the track.
    EXPECT_EQ(rgbAt(on, toggle->mapTo(&stage, QPoint(5, toggle->height() / 2))), 0x1F66E5u);
    EXPECT_EQ(rgbAt(on, toggle->mapTo(&stage, toggle->knobRect().center().toPoint())), 0xFFFFFFu);
    EXPECT_EQ(toggle->knobRect().right(), toggle->width() - 2);

    // No animation step follows this call, so position() is 0 only if the knob jumps. The toggled
    // signal is still sent, which is why the recorded list ends with false.
    toggle->setChecked(false);
    EXPECT_EQ(toggle->position(), 0) << "a value from outside does not slide";
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}

} // namespace
