/*
 * Checks HField, a framed line edit with an optional icon and clear button, through its geometry,
 * its reaction to keys and clicks, and its rendered colours. The inner lineEdit() holds the text
 * and the keyboard focus, while the outer field draws the box and the ring, so the tests send
 * events to one and read the effect on the other. Pixel checks render a Stage first and map points
 * of the frame into it. The focus ring is animated, so the steps must run before its colour is
 * sampled.
 */
#include "KitTestSupport.h"

#include "Kit/HButton.h"
#include "Kit/HField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class HFieldTest : public KitTest {};

TEST_F(HFieldTest, TheBoxFollowsTheControlSize)
{
    const struct {
        ControlSize size;
        int height;
        int text;
    } cases[] = {{ControlSize::Small, 26, 12}, {ControlSize::Regular, 32, 13}, {ControlSize::Large, 40, 14}};
    for (const auto &c : cases) {
        HField field(HFieldStyle{Icon::Magnifyingglass, true});
        field.setControlSize(c.size);
        // The width is arbitrary; the height must be the preferred one, because the frame is
        // measured from it.
        field.resize(240, field.sizeHint().height());
        EXPECT_EQ(field.frameRect().height(), c.height);
        EXPECT_EQ(field.lineEdit()->font().pixelSize(), c.text);
        // A field and a button of one size line up.
        HButton button(QStringLiteral("Search"), HButton::Kind::Primary);
        button.setControlSize(c.size);
        EXPECT_EQ(field.sizeHint().height(), button.sizeHint().height());
    }
}

TEST_F(HFieldTest, TheClearButtonComesWithTextEmptiesItAndKeepsTheCaret)
{
    Stage stage;
    auto *field = new HField(HFieldStyle{Icon::Magnifyingglass, true});
    field->setPlaceholderText(QStringLiteral("Search apps by name"));
    stage.column()->addWidget(field);
    // Comes before the typing, because isVisible() further down can hold only when the window
    // around the field is shown as well.
    renderToPNG(stage, QStringLiteral("field-clear"), QSize(320, 80));
    QStringList seen;
    QObject::connect(field, &HField::textChanged, [&](const QString &t) { seen << t; });

    // There is no clear button while the field is empty: the accessor returns null.
    EXPECT_FALSE(field->clearButton());
    field->lineEdit()->setFocus();
    // A single character must be enough to bring the button up.
    QTest::keyClick(field->lineEdit(), Qt::Key_M);
    ASSERT_TRUE(field->clearButton());
    EXPECT_TRUE(field->clearButton()->isVisible());
    EXPECT_EQ(field->clearButton()->toolTip(), "Clear search");
    EXPECT_EQ(field->clearButton()->accessibleName(), "Clear search");
    QTest::keyClicks(field->lineEdit(), QStringLiteral("editation"));
    // Kept from before the click, because clearButton() is null once the text is gone. The button
    // is still asked for its visibility afterwards, so the field may hide it during the click but
    // not delete it at once.
    QAbstractButton *clear = field->clearButton();
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(seen.last(), "");
    EXPECT_FALSE(field->clearButton());
    EXPECT_FALSE(clear->isVisible());
    // The click on the button must not take the focus, so the user can type a new search straight
    // away.
    EXPECT_TRUE(field->lineEdit()->hasFocus());
}

TEST_F(HFieldTest, AClickInThePaddingFocusesTheInputWithTheAccentRing)
{
    Stage stage;
    auto *field = new HField;
    auto *other = new HField;
    stage.column()->addWidget(field);
    stage.column()->addWidget(other);
    renderToPNG(stage, QStringLiteral("field-focus-before"), QSize(320, 120));
    // The second field takes the focus first. That gives the click something to change, and leaves
    // an unfocused field for comparison at the end.
    other->lineEdit()->setFocus();
    // Qt gives keyboard focus only within the active window, so hasFocus() depends on this.
    QApplication::setActiveWindow(&stage);
    animations().step(200);
    EXPECT_FALSE(field->isFocused());

    // 4 px from the left edge lies outside the inner line edit, so the click lands on the field
    // itself, which has to pass the focus on.
    const QPoint padding(4, field->height() / 2);
    QTest::mouseClick(field, Qt::LeftButton, {}, padding);
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_TRUE(field->isFocused());
    // Lets the ring finish before it is sampled; straight after the click it would still be fading
    // in.
    animations().step(200);
    const QImage focused = renderToPNG(stage, QStringLiteral("field-focus"), QSize(320, 120));
    // The top edge of the box is the accent colour, and the glow tints just above it.
    const QPoint edge = field->mapTo(&stage, QPoint(field->width() / 2, field->frameRect().top()));
    EXPECT_TRUE(near(rgbAt(focused, edge), 0x1F66E5, 40)) << std::hex << rgbAt(focused, edge);
    EXPECT_FALSE(near(rgbAt(focused, edge - QPoint(0, 2)), 0xF3F3F3, 2));
    // The field that lost the focus must be back to its plain grey border, not just dimmed.
    const QPoint otherEdge = other->mapTo(&stage, QPoint(other->width() / 2, other->frameRect().top()));
    EXPECT_TRUE(near(rgbAt(focused, otherEdge), 0xDCDCE0, 12)) << std::hex << rgbAt(focused, otherEdge);
}

TEST_F(HFieldTest, FieldsAtEverySizeInBothAppearances)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        Stage stage;
        for (ControlSize size : {ControlSize::Small, ControlSize::Regular, ControlSize::Large}) {
            auto *row = stage.addRow();
            auto *search = new HField(HFieldStyle{Icon::Magnifyingglass, true});
            search->setControlSize(size);
            search->setText(QStringLiteral("meditation"));
            auto *plain = new HField;
            plain->setControlSize(size);
            plain->setPlaceholderText(QStringLiteral("Add keywords, separated by commas"));
            auto *button = new HButton(QStringLiteral("Search"), HButton::Kind::Primary);
            button->setControlSize(size);
            // Both fields stretch equally and the button keeps its own width.
            row->addWidget(search, 1);
            row->addWidget(plain, 1);
            row->addWidget(button);
        }
        const QImage image = renderToPNG(stage, QStringLiteral("fields") + suffix, QSize(720, 200));
        auto *first = stage.findChildren<HField *>().first();
        // 5 px in from the left edge at half height is in the padding, before any icon or text, so
        // the sample is pure fill.
        const QPoint inside = first->mapTo(&stage, first->frameRect().topLeft() + QPoint(5, first->frameRect().height() / 2));
        EXPECT_EQ(rgbAt(image, inside), Theme::shared().isDark() ? 0x1F1F1Fu : 0xFFFFFFu);
    });
}

} // namespace
