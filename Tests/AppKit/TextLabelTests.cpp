#include "KitTestSupport.h"

#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"

#include <memory>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using TextLabelTest = KitTest;

// The roles are listed from the smallest text to the largest, so each one reading its own size
// shows as sizes that only grow: a role that read a neighbour's member would repeat or fall back.
TEST_F(TextLabelTest, EachRoleReadsItsOwnSize)
{
    const ThemeMetrics::FontSizes &font = Theme::metrics().font;
    qreal previous = 0;
    for (int index = int(TextRole::micro); index <= int(TextRole::display); ++index) {
        const qreal size = font[TextRole(index)];
        EXPECT_GT(size, previous) << "role " << index;
        previous = size;
    }
    EXPECT_EQ(font[TextRole::micro], font.micro);
    EXPECT_EQ(font[TextRole::display], font.display);
    EXPECT_EQ(textFont(TextRole::body, QFont::DemiBold).pixelSize(), qRound(font.body));
    EXPECT_EQ(textFont(TextRole::body, QFont::DemiBold).weight(), QFont::DemiBold);
}

TEST_F(TextLabelTest, LabelsTakeTheRoleColourAndFlow)
{
    struct Case {
        TextFlow flow;
        bool wraps;
        bool selectable;
    };
    const Case cases[] = {
        {TextFlow::Line, false, false},
        {TextFlow::Wrap, true, false},
        {TextFlow::SelectableWrap, true, true},
    };
    QWidget parent;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.flow));
        ThemedLabel *label = textLabel(QStringLiteral("Keywords <b>to</b> track"), TextRole::caption, Theme::muted,
                                       &parent, QFont::Medium, c.flow);
        EXPECT_EQ(label->parent(), &parent);
        EXPECT_EQ(label->font().pixelSize(), qRound(Theme::metrics().font.caption));
        EXPECT_EQ(label->font().weight(), QFont::Medium);
        EXPECT_EQ(label->color(), Theme::muted);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->wordWrap(), c.wraps);
        EXPECT_EQ(bool(label->textInteractionFlags() & Qt::TextSelectableByMouse), c.selectable);
    }
}

} // namespace
