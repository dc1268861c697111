#include "KitTestSupport.h"

#include "Kit/Fonts.h"
#include "Kit/ThemedLabel.h"

#include <functional>
#include <memory>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using ThemedLabelTest = KitTest;

const QString shortText = QStringLiteral("Track keywords");
const QString longText = QStringLiteral(
    "Add your app. We suggest competitors and keywords to track, then show what to change to rank higher.");

std::unique_ptr<ThemedLabel> wrapped(int lines, const QString &text = shortText)
{
    auto label = std::make_unique<ThemedLabel>(text, Fonts::system(12), Theme::secondary);
    label->setWordWrap(true);
    if (lines > 0)
        label->setMaximumLines(lines);
    return label;
}

// A label measured once, then changed, measures as a label made in its new state would: the
// measurements it keeps per width never outlive the text, font or wrapping they were taken for.
TEST_F(ThemedLabelTest, MeasurementsFollowChangesMadeAfterTheyWereTaken)
{
    struct Change {
        const char *what;
        QString start;
        std::function<void(ThemedLabel &)> apply;
        bool hints = true;
    };
    const Change changes[] = {
        {"longer text", shortText, [](ThemedLabel &label) { label.setText(longText); }},
        {"larger font", longText, [](ThemedLabel &label) { label.setFont(Fonts::system(18)); }},
        {"no wrapping", longText, [](ThemedLabel &label) { label.setWordWrap(false); }},
        {"margins", longText, [](ThemedLabel &label) { label.setContentsMargins(10, 6, 10, 6); }},
        {"one line", longText, [](ThemedLabel &label) { label.setMaximumLines(1); }},
        // (QLabel's own size hint keeps its first answer here, so only heights are compared.)
        {"minimum height", longText, [](ThemedLabel &label) { label.setMinimumHeight(120); }, false},
    };
    for (const int lines : {0, 2, 3}) {
        for (const Change &change : changes) {
            SCOPED_TRACE(testing::Message() << change.what << ", " << lines << " lines");
            const std::unique_ptr<ThemedLabel> measured = wrapped(lines, change.start);
            // Measure at the widths a layout would ask about, so there is something to keep.
            for (const int width : {80, 160, 320})
                (void)measured->heightForWidth(width);
            (void)measured->sizeHint();
            (void)measured->visibleLines(160);
            change.apply(*measured);

            const std::unique_ptr<ThemedLabel> fresh = wrapped(lines, change.start);
            change.apply(*fresh);
            for (const int width : {80, 160, 320}) {
                EXPECT_EQ(measured->heightForWidth(width), fresh->heightForWidth(width)) << "at " << width;
                EXPECT_EQ(measured->visibleLines(width), fresh->visibleLines(width)) << "at " << width;
            }
            if (change.hints)
                EXPECT_EQ(measured->sizeHint(), fresh->sizeHint());
        }
    }
}

// Kept answers are the answers: asking twice, or after other widths, gives what a first ask does.
TEST_F(ThemedLabelTest, RepeatedQuestionsGetTheFirstAnswers)
{
    for (const int lines : {0, 4}) {
        const std::unique_ptr<ThemedLabel> label = wrapped(lines, longText);
        std::vector<int> first;
        for (int width = 40; width <= 400; width += 40)
            first.push_back(label->heightForWidth(width));
        EXPECT_GT(first.front(), first.back()) << "the text wraps less as the width grows";
        for (int round = 0; round < 2; ++round) {
            for (int width = 400, at = int(first.size()) - 1; width >= 40; width -= 40, --at)
                EXPECT_EQ(label->heightForWidth(width), first[std::size_t(at)]) << lines << " lines at " << width;
        }
    }
}

} // namespace

namespace {

// A line of plain text is measured once, to the size QLabel itself would give it, whatever the
// label's margins, indent, frame, alignment and font.
TEST_F(ThemedLabelTest, OneLineSizesAreQLabelsSizes)
{
    struct Setup {
        const char *what;
        QString text;
        std::function<void(QLabel &)> apply;
    };
    const Setup setups[] = {
        {"plain", shortText, [](QLabel &) {}},
        {"empty", QString(), [](QLabel &) {}},
        {"two lines", QStringLiteral("Keywords\nand ranks"), [](QLabel &) {}},
        {"emoji", QStringLiteral("\U0001F1FA\U0001F1F8 United States"), [](QLabel &) {}},
        {"bold font", shortText, [](QLabel &label) { label.setFont(Fonts::system(24, QFont::DemiBold)); }},
        {"margin", shortText, [](QLabel &label) { label.setMargin(5); }},
        {"contents margins", shortText, [](QLabel &label) { label.setContentsMargins(3, 4, 7, 2); }},
        {"indent left", shortText, [](QLabel &label) { label.setIndent(9); }},
        {"indent top", shortText,
         [](QLabel &label) {
             label.setIndent(9);
             label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
         }},
        {"right", shortText, [](QLabel &label) { label.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"centred", shortText, [](QLabel &label) { label.setAlignment(Qt::AlignCenter); }},
        {"framed", shortText,
         [](QLabel &label) {
             label.setFrameShape(QFrame::Box);
             label.setLineWidth(2);
         }},
        {"minimum size", shortText, [](QLabel &label) { label.setMinimumSize(200, 40); }},
    };
    for (const Setup &setup : setups) {
        SCOPED_TRACE(setup.what);
        ThemedLabel themed(setup.text, Fonts::system(13), Theme::foreground);
        QLabel plain(setup.text);
        plain.setFont(Fonts::system(13));
        plain.setTextFormat(Qt::PlainText);
        setup.apply(themed);
        setup.apply(plain);
        EXPECT_EQ(themed.sizeHint(), plain.sizeHint());
        EXPECT_EQ(themed.minimumSizeHint(), plain.minimumSizeHint());
        // And again after a change, which the kept size must not outlive.
        themed.setText(setup.text + QStringLiteral(" and more"));
        plain.setText(setup.text + QStringLiteral(" and more"));
        EXPECT_EQ(themed.sizeHint(), plain.sizeHint());
    }
}

} // namespace
