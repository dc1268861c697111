// Sheets over their window: the window dims behind a window-modal sheet, the sheet has an edge
// in both appearances, and both go when the sheet closes.
#include "KitTestSupport.h"
#include "Kit/SheetBackdrop.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class SheetBackdropTest : public KitTest {};

// A page of plain surface, as a screen without content shows.
class Page final : public QWidget {
protected:
    // The colour is looked up at each paint, so the page matches whichever appearance is set at
    // that time.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::shared().color(Theme::surface));
    }
};

// Gives the HSL lightness from 0 for black to 255 for white, so one comparison serves both
// appearances without naming exact colours.
int lightness(const QImage &image, QPoint at)
{
    return image.pixelColor(at).lightness();
}

} // namespace

TEST_F(SheetBackdropTest, AWindowModalSheetDimsItsWindowAndHasAnEdge)
{
    for (const Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        setAppearance(appearance);
        const QString suffix = appearance == Appearance::Dark ? "-dark" : "-light";
        Page window;
        window.resize(640, 420);
        window.show();
        const QImage before = renderToPNG(window, "sheet-backdrop-before" + suffix, window.size());

        // The dialogs are on the stack although the window is their parent. They are declared
        // after it and so destroyed before it, which keeps the window from deleting them as
        // children.
        QDialog sheet(&window);
        // The modality is set before show(), as Qt applies it when a window is shown.
        sheet.setWindowModality(Qt::WindowModal);
        sheet.resize(320, 200);
        (new QVBoxLayout(&sheet))->addWidget(new QLabel("A sheet", &sheet));
        sheet.setAutoFillBackground(true);
        // The sheet gets the same surface colour as the page, so the edge measured below cannot
        // come from a difference in background.
        QPalette palette = sheet.palette();
        palette.setColor(QPalette::Window, Theme::shared().color(Theme::surface));
        sheet.setPalette(palette);
        sheet.show();

        // The test never creates a backdrop itself: showing the sheet must be enough for of() to
        // find a visible one that covers the whole window.
        SheetBackdrop *backdrop = SheetBackdrop::of(&window);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_TRUE(backdrop->isVisible());
        EXPECT_EQ(backdrop->geometry(), window.rect());
        const QImage dimmed = renderToPNG(window, "sheet-backdrop-dimmed" + suffix, window.size());
        EXPECT_LT(lightness(dimmed, {5, 5}), lightness(before, {5, 5}) - 10) << "the window is dimmed";

        QWidget *frame = sheet.findChild<QWidget *>("sheetFrame");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->geometry(), sheet.rect());
        const QImage drawn = renderToPNG(sheet, "sheet-backdrop-sheet" + suffix, sheet.size());
        // The reference point near the bottom is clear of both the label and the edge. The
        // outermost pixels at the top and the left must differ from it by more than 12.
        const int inside = lightness(drawn, {sheet.width() / 2, sheet.height() - 10});
        EXPECT_GT(std::abs(lightness(drawn, {sheet.width() / 2, 0}) - inside), 12) << "the top edge shows";
        EXPECT_GT(std::abs(lightness(drawn, {0, sheet.height() / 2}) - inside), 12) << "the side edge shows";

        // A second sheet keeps the backdrop until both are gone.
        QDialog second(&window);
        second.setWindowModality(Qt::WindowModal);
        second.show();
        EXPECT_EQ(backdrop->sheets().size(), 2);
        sheet.hide();
        EXPECT_TRUE(backdrop->isVisible());
        second.hide();
        EXPECT_FALSE(backdrop->isVisible());
        // The window has to return to the lightness it had before the first sheet, with no trace
        // of the dimming left.
        EXPECT_EQ(lightness(window.grab().toImage(), {5, 5}), lightness(before, {5, 5}));

        // An application-modal dialog or a plain window is no sheet.
        QDialog message(&window);
        message.setWindowModality(Qt::ApplicationModal);
        message.show();
        EXPECT_FALSE(backdrop->isVisible());
        message.hide();
    }
    // The loop ends in the dark appearance, so light is set again for whatever runs next.
    setAppearance(Appearance::Light);
}
