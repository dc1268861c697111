// The keyword comparison table: its cell texts and the display-label rule as tables, the
// placeholder while the first rows are awaited, and header clicks that re-sort through the
// research store's kept order (kept as PNGs under shots/).
#include "Keywords/Discover/BulkComparisonModel.h"
#include "Keywords/Discover/BulkComparisonPanel.h"
#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "Keywords/Discover/ResearchText.h"
#include "Kit/Skeleton.h"
#include "ResearchSheetsFixture.h"

#include <QHeaderView>
#include <QLocale>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

// The optional decides the dash: a missing text gives "—", while a present but empty one stays
// empty. Otherwise underscores become spaces and each word is lower-cased behind a capital, with
// the spacing left alone, so "low  signal_ONLY" keeps its double space and "_high" its leading
// one.
TEST(ResearchText, DisplayLabel)
{
    struct Case {
        std::optional<QString> text;
        const char *label;
    };
    const Case cases[] = {
        {std::nullopt, "—"},
        {QString(), ""},
        {QString("very_hard"), "Very Hard"},
        {QString("MEDIUM"), "Medium"},
        {QString("low  signal_ONLY"), "Low  Signal Only"},
        {QString("_high"), " High"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResearchText::displayLabel(c.text), c.label)
            << c.text.value_or("(none)").toStdString();
}

// In these rows the second member is the difficulty and the fifth the opportunity. Scores lose
// their fraction instead of being rounded: 82.6 shows as "82" and 85.2 as "85".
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
    // The two colour scales run in opposite directions: 45 is a warning in both, while a low 8 is
    // danger as an opportunity and a low 12 is success as a difficulty. A missing score takes the
    // border colour with its dash, yet an empty confidence stays empty.
    const Case cases[] = {
        // High opportunity is green, high difficulty red.
        {"strong",
         {"habit tracker", 82.6, 40, volume, 85.2, "very_high"},
         "85",
         Theme::success,
         "82",
         Theme::danger,
         "High",
         "Very High"},
        {"middling",
         {"streaks", 45, std::nullopt, volume, 45, "medium"},
         "45",
         Theme::warning,
         "45",
         Theme::warning,
         "High",
         "Medium"},
        {"weak",
         {"goals", 12, std::nullopt, std::nullopt, 8, "low"},
         "8",
         Theme::danger,
         "12",
         Theme::success,
         "—",
         "Low"},
        {"nothing known",
         {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
         "—",
         Theme::border,
         "—",
         Theme::border,
         "—",
         ""},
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
    EXPECT_EQ(BulkComparisonModel::cells({"x", 1, 1, std::nullopt, 1, "high"}).volume.tooltip,
              "No volume estimate yet");
}

namespace {

// Builds one keyword entry in the shape the comparison tool answers with. An unknown opportunity
// or difficulty leaves its key out altogether instead of holding a null.
JSONValue engineRow(const QString &keyword, std::optional<double> opportunity,
                    std::optional<double> difficulty, std::optional<double> volume,
                    const QString &confidence)
{
    JSONValue::Object row{
        {"keyword", keyword}, {"confidence", confidence}, {"demand_proxy_estimate", 12}};
    if (opportunity)
        row["opportunity_heuristic"] = *opportunity;
    if (difficulty)
        row["estimated_difficulty"] = *difficulty;
    // The band is written even when no score is given, so such a row still shows "Medium" and a
    // tooltip but sorts as having no volume.
    JSONValue::Object band{
        {"band", "medium"}, {"confidence", "high"}, {"explanation", "Suggested often."}};
    if (volume)
        band["score"] = *volume;
    row["volume"] = JSONValue(std::move(band));
    return JSONValue(std::move(row));
}

class BulkComparison : public ResearchSheetsTest {
protected:
    // A state whose comparisons answer `rows` (and `extra` members) at once.
    AppState &answering(JSONValue::Array rows, JSONValue::Object extra = {})
    {
        extra["keywords"] = JSONValue(std::move(rows));
        const JSONValue answer(std::move(extra));
        // The handler holds its own copy of the answer, because it is called after this function
        // has returned. Other tools get an empty object, so whatever else the store asks for comes
        // back without data.
        return makeStandInApp(
            [answer](const QString &tool, const JSONValue::Object &) -> JSONValue {
                if (tool == "analyze_keywords_bulk")
                    return answer;
                return JSONValue::object({});
            });
    }

    void compare(KeywordDiscoverStore &store)
    {
        finish(store.compareAll());
        flush();
    }

    // Reads the keyword column through the model's display data, so the list is the order the
    // table shows, not the order in which the engine answered.
    static QStringList keywords(const BulkComparisonModel &model)
    {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.data(model.index(row, BulkComparisonModel::Keyword), Qt::DisplayRole)
                             .toString());
        return shown;
    }
};

} // namespace

TEST_F(BulkComparison, PlaceholderWhileTheFirstRowsAreAwaited)
{
    EXPECT_EQ(BulkComparisonPanel::analysingText(21), "Analysing 21 keywords…");
    // The arguments are whether a run is busy and whether there are no rows. Only both together
    // give the skeleton: a rerun keeps the old rows on view, and a finished run without rows shows
    // the empty table.
    EXPECT_EQ(BulkComparisonPanel::shows(true, true), BulkComparisonPanel::Shows::Skeleton);
    EXPECT_EQ(BulkComparisonPanel::shows(true, false), BulkComparisonPanel::Shows::Table);
    EXPECT_EQ(BulkComparisonPanel::shows(false, true), BulkComparisonPanel::Shows::Table);

    // Every keyword failed: no rows ever arrive, and the run stays busy for its half second.
    answering({}, {{"errors", JSONValue::Array{"a", "b"}}});
    KeywordDiscoverStore &store = makeStore();
    store.setQuery("Habit Tracker ");
    BulkComparisonPanel panel(store);
    QCoro::Task<> comparing = store.compareAll();
    // Waits until the run sleeps on the test's clock. Advancing the clock sooner would wake nobody
    // and leave the run asleep.
    ASSERT_TRUE(waitUntil([&] { return clock->sleepers() > 0; }));
    flush();
    EXPECT_EQ(panel.showing(), BulkComparisonPanel::Shows::Skeleton);
    EXPECT_EQ(panel.status()->text(),
              BulkComparisonPanel::analysingText(store.comparisonKeywords().size()));
    // Pins the literal text as well: the query with its trailing space makes one keyword, and the
    // plural stays at a count of one.
    EXPECT_EQ(panel.status()->text(), "Analysing 1 keywords…");
    renderToPNG(panel, "comparison-analysing", QSize(700, 260));
    EXPECT_TRUE(panel.skeleton()->isVisible());
    EXPECT_FALSE(panel.table()->isVisible());

    // The run is asleep on this clock, so time has to be moved on before the await, or the await
    // would not end.
    clock->advance(KeywordDiscoverStore::minimumBusy);
    await(std::move(comparing));
    flush();
    EXPECT_EQ(panel.showing(), BulkComparisonPanel::Shows::Table);
    EXPECT_TRUE(panel.table()->isVisible());
    EXPECT_EQ(panel.model()->rowCount(), 0);
}

TEST_F(BulkComparison, TwentyOneRowsInAFixedHeightTable)
{
    JSONValue::Array rows;
    // Opportunity falls from 90 to 10 as difficulty rises from 10 to 90, so the default sort, best
    // opportunity first, keeps the engine's order and the row numbers below equal `index`. Indexes
    // 4, 9, 14 and 19 have no volume score.
    for (int index = 0; index < 21; ++index)
        rows.push_back(
            engineRow(QString("keyword %1").arg(index + 1), 90 - index * 4, 10 + index * 4,
                      index % 5 == 4 ? std::nullopt : std::optional<double>(80 - index * 3),
                      index % 3 == 0   ? "high"
                      : index % 3 == 1 ? "medium_high"
                                       : "low"));
    answering(std::move(rows));
    KeywordDiscoverStore &store = makeStore();
    BulkComparisonPanel panel(store);
    compare(store);
    renderToPNG(panel, "comparison-21-rows", QSize(700, 300));
    EXPECT_EQ(panel.showing(), BulkComparisonPanel::Shows::Table);
    ASSERT_EQ(panel.model()->rowCount(), 21);
    EXPECT_EQ(panel.table()->height(), BulkComparisonPanel::tableHeight);
    EXPECT_EQ(panel.table()->columnWidth(BulkComparisonModel::Opportunity), 90);
    EXPECT_EQ(panel.table()->columnWidth(BulkComparisonModel::Difficulty), 80);
    EXPECT_EQ(panel.table()->columnWidth(BulkComparisonModel::Volume), 100);
    EXPECT_EQ(panel.table()->columnWidth(BulkComparisonModel::Confidence), 90);
    // The fixed columns take 360 together. The viewport's width is used, since it leaves out the
    // frame and any vertical scroll bar.
    EXPECT_EQ(panel.table()->columnWidth(BulkComparisonModel::Keyword),
              panel.table()->viewport()->width() - 90 - 80 - 100 - 90)
        << "the keyword takes the rest";

    const BulkComparisonModel &model = *panel.model();
    const auto cell = [&](int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell(0, BulkComparisonModel::Keyword), "keyword 1");
    EXPECT_EQ(cell(0, BulkComparisonModel::Opportunity), "90");
    EXPECT_EQ(cell(1, BulkComparisonModel::Confidence), "Medium High");
    // Index 4 has no volume score, yet the cell reads "Medium" because the label comes from the
    // band.
    EXPECT_EQ(cell(4, BulkComparisonModel::Volume), "Medium");
    EXPECT_EQ(model.data(model.index(0, BulkComparisonModel::Volume), Qt::ToolTipRole).toString(),
              "Suggested often.\nConfidence: high. Relative estimate, not searches per month.");
}

TEST_F(BulkComparison, HeaderClicksSortThroughTheKeptOrder)
{
    // Keywords compare as a desktop's locale does; Qt's collator for the bare C locale of a test
    // run ignores numeric order.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The guard also runs when a failed ASSERT returns early, so the process-wide default can't
    // leak into later tests.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });

    // Engine order: beta and "gamma 10" tie on opportunity; Alpha knows nothing.
    answering({engineRow("beta", 80, 30, 50, "high"),
               engineRow("Alpha", std::nullopt, std::nullopt, std::nullopt, "low"),
               engineRow("gamma 10", 80, 60, 70, "medium"),
               engineRow("gamma 9", 20, 30, std::nullopt, "very_high")});
    KeywordDiscoverStore &store = makeStore();
    BulkComparisonPanel panel(store);
    compare(store);
    // The click positions below come from laid-out header sections, so the panel is given a size
    // and shown first.
    panel.resize(700, 300);
    panel.show();
    flush();
    QHeaderView &header = *panel.table()->horizontalHeader();
    EXPECT_EQ(keywords(*panel.model()), (QStringList{"beta", "gamma 10", "gamma 9", "Alpha"}))
        << "best opportunity first, ties in the engine's order, no opportunity last";
    EXPECT_EQ(header.sortIndicatorSection(), int(BulkComparisonModel::Opportunity));

    struct Click {
        BulkComparisonModel::Column column;
        QStringList order;
        bool ascending;
    };
    // The clicks build on each other: a new column becomes the first sort key and earlier ones
    // break its ties. Opportunity starts out descending, so its first click turns it ascending.
    // Missing opportunities and volumes count as lowest, missing difficulties as highest: by
    // volume gamma 9 and Alpha come first, and the difficulty sort before it keeps gamma 9 ahead.
    // Confidence goes by its text (high, low, medium, very_high), not by strength.
    const Click clicks[] = {
        {BulkComparisonModel::Opportunity, {"Alpha", "gamma 9", "beta", "gamma 10"}, true},
        // Ties on difficulty fall to the opportunity behind it; no difficulty comes last.
        {BulkComparisonModel::Difficulty, {"gamma 9", "beta", "gamma 10", "Alpha"}, true},
        {BulkComparisonModel::Volume, {"gamma 9", "Alpha", "beta", "gamma 10"}, true},
        // Descending, rows without a volume score come last.
        {BulkComparisonModel::Volume, {"gamma 10", "beta", "gamma 9", "Alpha"}, false},
        // Case-insensitive, numbers in numeric order.
        {BulkComparisonModel::Keyword, {"Alpha", "beta", "gamma 9", "gamma 10"}, true},
        {BulkComparisonModel::Keyword, {"gamma 10", "gamma 9", "beta", "Alpha"}, false},
        {BulkComparisonModel::Confidence, {"beta", "Alpha", "gamma 10", "gamma 9"}, true},
    };
    for (const Click &click : clicks) {
        // The middle of the section, in viewport coordinates; near an edge Qt can take a press as
        // the start of a column resize.
        const int x =
            header.sectionViewportPosition(click.column) + header.sectionSize(click.column) / 2;
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(x, header.height() / 2));
        flush();
        EXPECT_EQ(keywords(*panel.model()), click.order) << click.column;
        ASSERT_FALSE(store.bulkSort().isEmpty());
        EXPECT_EQ(store.bulkSort().front(),
                  (BulkSort{BulkComparisonModel::column(click.column).key, click.ascending}))
            << click.column;
        EXPECT_EQ(header.sortIndicatorSection(), int(click.column));
    }
    renderToPNG(panel, "comparison-sorted", QSize(700, 300));

    // The order is the store's: a new panel over it shows the same.
    BulkComparisonPanel again(store);
    // This panel saw no comparison run and no click, so its rows and their order can only have
    // come from the store when it was built.
    EXPECT_EQ(keywords(*again.model()), (QStringList{"beta", "Alpha", "gamma 10", "gamma 9"}));
}
