// The multi-language grid with 40 languages × 6 fields: one scroll step (three rows, painted)
// and one edit (a cell typed, the draft saved, the table painted again). A frame is 16 ms.
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

using namespace Orvane;

// Each benchmark opens its own ListingGridSheet over one shared store and drives the table from
// outside, through the scroll bar or through the model. Pending events are handled after show(),
// so opening the sheet stays out of the timing. This count sets the number of rows and also where
// the edits wrap around.
constexpr int languageCount = 40;
const QStringList gridFields{"name", "subtitle", "keywords", "promotional_text", "description", "whats_new"};


// A store whose grid holds one app in 40 languages, every field with text, the six chosen.
ListingEditorStore &store()
{
    // Never deleted, so no destructor of the store runs after the QApplication is gone.
    static ListingEditorStore *made = [] {
        auto *s = new ListingEditorStore;
        s->setApp(SavedApp{42, QStringLiteral("Pulse")});
        QStringList keys;
        for (const BulkEdit::Field &field : BulkEdit::fields())
            keys.append(field.key);
        std::vector<BulkEdit::Row> rows;
        for (int i = 0; i < languageCount; ++i) {
            BulkEdit::Values current;
            for (const QString &key : gridFields)
                current[key] = key + QStringLiteral(" text for language ") + QString::number(i);
            rows.push_back({QStringLiteral("42"), QStringLiteral("Pulse"), QStringLiteral("l%1-XX").arg(i),
                            current, {}});
        }
        s->setGrid(BulkEdit::Grid(keys, rows));
        s->setColumns(gridFields);
        return s;
    }();
    return *made;
}

void BM_GridScrollStep(benchmark::State &state)
{
    ListingGridSheet sheet(store());
    sheet.resize(1200, 700);
    sheet.show();
    QCoreApplication::processEvents();
    QTableView &table = *sheet.table();
    QScrollBar &bar = *table.verticalScrollBar();
    for (auto _ : state) {
        int next = bar.value() + 3 * 52;
        // Going past the end starts again at the top: with a maximum of 400 the values run 156,
        // 312, 0.
        if (next > bar.maximum())
            next = 0;
        bar.setValue(next);
        // repaint() paints before it returns, so the painting falls inside the iteration.
        table.viewport()->repaint();
    }
}

void BM_GridEdit(benchmark::State &state)
{
    ListingGridSheet sheet(store());
    sheet.resize(1200, 700);
    sheet.show();
    QCoreApplication::processEvents();
    QTableView &table = *sheet.table();
    ListingGridModel &model = *sheet.model();
    int turn = 0;
    for (auto _ : state) {
        const QModelIndex cell = model.index(turn % languageCount, 2);
        // The growing number makes each text new: row 0 gets 0 on the first pass and 40 on the
        // second, so no edit repeats the cell's value.
        model.setData(cell, QStringLiteral("Edited subtitle %1").arg(turn++));
        // Work the edit has queued runs here, inside the measured iteration.
        QCoreApplication::processEvents();
        table.viewport()->repaint();
    }
}

} // namespace

BENCHMARK(BM_GridScrollStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridEdit)->Unit(benchmark::kMicrosecond);
