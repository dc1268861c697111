// The listing grid's CSV export and import at 10,000 rows, and the word diff of two
// 4,000-character descriptions.
#include "Rules/BulkEditGrid.h"
#include "Rules/CSV.h"
#include "Rules/TextDiff.h"

#include <benchmark/benchmark.h>

namespace {

using Orvane::BulkEdit::Grid;

const QStringList columns{"name", "subtitle", "keywords", "promotional_text", "description"};

const QStringList vocabulary{"track",     "habits",  "daily",    "focus",   "goals",   "streaks",
                             "reminders", "calm",    "progress", "journal", "sleep",   "water",
                             "mood",      "routine", "planner",  "simple",  "widgets", "privacy"};

// Each word's index is (seed * 7 + i * 5 + i * i) % 18, so the same seed gives the same text in
// every run. Seed 0 with four words picks 0, 6, 14 and 24 % 18 = 6: "track reminders planner
// reminders". Seeds 18 apart give the same sentence.
QString sentence(int seed, int words)
{
    QStringList picked;
    for (int i = 0; i < words; ++i)
        picked.append(vocabulary[(seed * 7 + i * 5 + i * i) % vocabulary.size()]);
    return picked.join(' ');
}

// 1,000 apps in 10 locales, with current values and an edit in every fifth row.
const Grid &sampleGrid()
{
    // Built on the first call and shared by reference after that, so the benchmarks fetch it
    // before their timed loops and copy it before changing anything.
    static const Grid grid = [] {
        std::vector<Grid::App> apps;
        for (int i = 0; i < 1000; ++i)
            apps.push_back({QString::number(1000000000 + i), QStringLiteral("App %1").arg(i)});
        Grid g(apps, {"en-US", "de-DE", "fr-FR", "ja", "es-ES", "it", "pt-BR", "ko", "nl-NL", "sv"},
               columns);
        int n = 0;
        for (auto &row : g.rows) {
            // The values hold commas, double quotes and line breaks on purpose: these are the
            // characters that make a CSV field need quoting, so both export and import meet them
            // in each row.
            row.current = {
                {"name", QStringLiteral("Habit Tracker %1").arg(n)},
                {"subtitle", sentence(n, 4)},
                {"keywords", sentence(n + 1, 10).replace(' ', ',')},
                {"promotional_text", "New: \"" + sentence(n + 2, 8) + "\", now faster."},
                {"description", sentence(n + 3, 30) + ".\n\n" + sentence(n + 4, 25) + "."},
            };
            // Seed n + 9 moves every index by 63 % 18 = 9 places from the current subtitle's seed
            // n, so the edit differs from the current value in each word.
            if (n % 5 == 0)
                row.edits["subtitle"] = sentence(n + 9, 4);
            ++n;
        }
        return g;
    }();
    return grid;
}

// The exported grid with every third row's keywords changed.
const QString &importText()
{
    static const QString text = [] {
        // A copy, because sampleGrid() must keep its own edits for the export benchmark and for
        // the import's starting point.
        Grid edited = sampleGrid();
        // Nine keywords replace the current ten, so each touched row holds a real change. Rows 0,
        // 3, … 9999 make 3,334 of them.
        for (size_t i = 0; i < edited.rows.size(); i += 3)
            edited.rows[i].edits["keywords"] = sentence(int(i), 9).replace(' ', ',');
        return edited.csv();
    }();
    return text;
}

void GridCSVExport(benchmark::State &state)
{
    const Grid &grid = sampleGrid();
    // Holds QString::size(), which counts UTF-16 units, hence the counter named "chars".
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QString text = grid.csv();
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["rows"] = double(grid.rows.size());
    state.counters["chars"] = double(bytes);
}
BENCHMARK(GridCSVExport)->Unit(benchmark::kMillisecond);

void CSVParse(benchmark::State &state)
{
    const QString &text = importText();
    for (auto _ : state)
        benchmark::DoNotOptimize(Orvane::CSV::parse(text));
    state.counters["chars"] = double(text.size());
}
BENCHMARK(CSVParse)->Unit(benchmark::kMillisecond);

void GridCSVImport(benchmark::State &state)
{
    const QString &text = importText();
    int changed = 0;
    for (auto _ : state) {
        // importCSV works on the grid itself, so a second round on the same grid would find the
        // first round's edits already there. Each round gets a fresh copy, made while the clock is
        // stopped.
        state.PauseTiming();
        Grid grid = sampleGrid();
        state.ResumeTiming();
        changed = grid.importCSV(text);
        benchmark::DoNotOptimize(grid.rows.data());
    }
    state.counters["changed"] = changed;
}
BENCHMARK(GridCSVImport)->Unit(benchmark::kMillisecond);

// A description of about `length` characters, and the same with every eleventh word changed.
std::pair<QString, QString> descriptions(int length, int wordsPerSentence)
{
    QString before;
    QString after;
    // Only the length of `before` ends the loop; `after` gets the same number of words. With 12
    // words a sentence, words 11, 23, 35 … end in a full stop and a line break.
    for (int i = 0; before.size() < length; ++i) {
        const QString word = vocabulary[(i * 7 + i / 3) % vocabulary.size()];
        const QString separator = i % wordsPerSentence == wordsPerSentence - 1 ? ".\n" : " ";
        before += word + separator;
        // Words 5, 16, 27 … are replaced. "better" is not in the vocabulary, so a replaced word
        // can't equal the one it stands for.
        after += (i % 11 == 5 ? QStringLiteral("better") : word) + separator;
    }
    // The loop stops after a whole word, at or past the length, so the cut may fall inside a word.
    // An `after` that is already shorter stays as it is.
    before.truncate(length);
    after.truncate(length);
    return {before, after};
}

// Counts runs: neighbouring separators (white space or commas) form one token, and so do the
// characters between them. "a, b" gives 3: "a", ", " and "b". A full stop belongs to its word, and
// an empty text gives 0.
int tokenCount(const QString &text)
{
    int count = 0;
    bool previousSeparator = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool separator = text.at(i).isSpace() || text.at(i) == QLatin1Char(',');
        // The first character needs its own test: previousSeparator starts false, so a text that
        // begins with a word would otherwise miss its first token.
        if (i == 0 || separator != previousSeparator)
            ++count;
        previousSeparator = separator;
    }
    return count;
}

// Plain descriptions hold ~1,300 tokens each: past the 1,000,000-cell bound, so the diff only
// tokenises and returns both sides unmarked.
void WordDiffDescriptions4000(benchmark::State &state)
{
    const auto [before, after] = descriptions(4000, 12);
    for (auto _ : state)
        benchmark::DoNotOptimize(Orvane::TextDiff::compare(before, after));
    state.counters["tokensBefore"] = tokenCount(before);
    state.counters["tokensAfter"] = tokenCount(after);
}
BENCHMARK(WordDiffDescriptions4000)->Unit(benchmark::kMillisecond);

// The largest pair that is still diffed: 1,000 tokens a side (about 3,000 characters).
void WordDiffAtTheBound(benchmark::State &state)
{
    auto [before, after] = descriptions(4000, 12);
    // Dropping one character lowers the count by one at most, so a text that starts above 1,000
    // tokens stops at exactly 1,000, and 1,000 × 1,000 cells is the bound itself. Each side is
    // trimmed on its own, so their lengths can differ.
    while (tokenCount(before) > 1000)
        before.chop(1);
    while (tokenCount(after) > 1000)
        after.chop(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Orvane::TextDiff::compare(before, after));
    state.counters["tokensBefore"] = tokenCount(before);
    state.counters["tokensAfter"] = tokenCount(after);
    state.counters["chars"] = double(before.size());
}
BENCHMARK(WordDiffAtTheBound)->Unit(benchmark::kMillisecond);

// A redraw of the same pair is served from the cache.
void WordDiffCached(benchmark::State &state)
{
    const auto [before, after] = descriptions(4000, 12);
    // This call before the loop fills the cache, so the first timed round is a lookup like the
    // rest.
    Orvane::TextDiff::words(before, after);
    for (auto _ : state)
        benchmark::DoNotOptimize(Orvane::TextDiff::words(before, after));
}
BENCHMARK(WordDiffCached)->Unit(benchmark::kMicrosecond);

} // namespace
