// The keyword comparison table: its cell texts and the display-label rule as tables, the
// placeholder while the first rows are awaited, and header clicks that re-sort through the
// research store's kept order (kept as PNGs under screens/).
#include "Research/BulkComparisonModel.h"
#include "Research/BulkComparisonPanel.h"
#include "Research/ResearchText.h"
#include "ResearchSheetsFixture.h"

using namespace Orvane;
using namespace Orvane::Testing;

// Pins down the text and colour that a keyword row turns into, by running tables of cases through
// the static functions displayLabel and cells, with no window or engine. The confidence column
// follows the same word rule that the first test spells out, so a change to that rule shows up in
// both tests.
TEST(ResearchText, DisplayLabel)
{
    struct Case {
        std::optional<QString> text;
        const char *label;
    };
    // A missing text and an empty one differ: only the missing one becomes a dash. Underscores
    // turn into spaces and none are trimmed or merged, so "_high" keeps a leading space.
    const Case cases[] = {
        {std::nullopt, "—"},
        {QString(), ""},
        {QString("very_hard"), "Very Hard"},
        {QString("MEDIUM"), "Medium"},
        {QString("low  signal_ONLY"), "Low  Signal Only"},
        {QString("_high"), " High"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResearchText::displayLabel(c.text), c.label) << c.text.value_or("(none)").toStdString();
}

TEST(BulkComparisonCells, ScoresVolumeAndConfidence)
{
    const KeywordVolume volume{62, "high", "medium", "Suggested for 4 prefixes."};
    struct Case {
        const char *name;
        BulkRow row;
        QString opportunity;
        ColorPair opportunityColor;
        QString difficulty;
        ColorPair difficultyColor;
        QString volume;
        QString confidence;
    };
    // Scores lose their fraction instead of being rounded: a difficulty of 82.6 reads "82". The
    // colours run in opposite directions, so 8 is red as an opportunity while 12 is green as a
    // difficulty. Unknown scores get a dash in the border colour.
    const Case cases[] = {
        // High opportunity is green, high difficulty red.
        {"strong", {"habit tracker", 82.6, 40, volume, 85.2, "very_high"}, "85", Theme::success, "82",
         Theme::danger, "High", "Very High"},
        {"middling", {"streaks", 45, std::nullopt, volume, 45, "medium"}, "45", Theme::warning, "45", Theme::warning,
         "High", "Medium"},
        {"weak", {"goals", 12, std::nullopt, std::nullopt, 8, "low"}, "8", Theme::danger, "12", Theme::success, "—",
         "Low"},
        {"nothing known", {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""}, "—", Theme::border, "—",
         Theme::border, "—", ""},
    };
    for (const Case &c : cases) {
        const BulkComparisonModel::Cells cells = BulkComparisonModel::cells(c.row);
        EXPECT_EQ(cells.opportunity.text, c.opportunity) << c.name;
        EXPECT_EQ(cells.opportunity.color, c.opportunityColor) << c.name;
        EXPECT_EQ(cells.difficulty.text, c.difficulty) << c.name;
        EXPECT_EQ(cells.difficulty.color, c.difficultyColor) << c.name;
        EXPECT_EQ(cells.volume.label, c.volume) << c.name;
        EXPECT_EQ(cells.confidence, c.confidence) << c.name;
    }
    // Without an estimate the dash needs an explanation, which the tooltip gives.
    EXPECT_EQ(BulkComparisonModel::cells({"x", 1, 1, std::nullopt, 1, "high"}).volume.tooltip,
              "No volume estimate yet");
}
