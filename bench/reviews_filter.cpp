// The review explorer over 10,000 reviews: a search and a rating filter applied and the rows
// sorted, both through the table's filter-and-sort model (what the screen does on each change)
// and through the plain rule the export and the tests use. The target is under 16 ms, one frame.
#include "Reviews/ReviewExplorer.h"
#include "Reviews/ReviewTableModel.h"
#include "Support/Format.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace Orvane;
using namespace Orvane::ReviewExplorer;

constexpr int reviewCount = 10000;


const QList<Review> &reviews()
{
    static const QList<Review> list = [] {
        const QStringList words{"crash", "sync", "love", "price", "widget", "slow", "great", "bug", "ads", "dark mode"};
        QList<Review> out;
        out.reserve(reviewCount);
        for (int i = 0; i < reviewCount; ++i) {
            Review review;
            review.id = QString::number(900000 + i);
            review.rating = 1 + (i * 7) % 5;
            review.title = QStringLiteral("Review about %1").arg(words[i % words.size()]);
            review.text = QStringLiteral("I have used this app for %1 weeks. The %2 part is %3, and the %4 needs work.")
                              .arg(i % 52)
                              .arg(words[(i * 3) % words.size()], words[(i * 5) % words.size()],
                                   words[(i * 7) % words.size()]);
            review.version = QStringLiteral("2.%1").arg(i % 12);
            review.rawDate = QStringLiteral("2025-%1-%2T10:00:00Z")
                                 .arg(1 + i % 12, 2, 10, QChar('0'))
                                 .arg(1 + i % 28, 2, 10, QChar('0'));
            review.date = Format::date(review.rawDate);
            out.append(review);
        }
        return out;
    }();
    return list;
}

void BM_ProxyFilterAndSort(benchmark::State &state)
{
    ReviewTableModel model;
    model.setReviews(reviews());
    ReviewFilterProxy proxy(&model);
    proxy.setOrder({Column::Date, false});
    int flip = 0;
    for (auto _ : state) {
        // A new search each round, as typing does, and the order switched, as a header click does.
        proxy.setFilters({std::nullopt, 0, flip % 2 ? QStringLiteral("crash") : QStringLiteral("sync")});
        proxy.setOrder({flip % 2 ? Column::Rating : Column::Date, flip % 3 == 0});
        benchmark::DoNotOptimize(proxy.rowCount());
        ++flip;
    }
}
BENCHMARK(BM_ProxyFilterAndSort)->Unit(benchmark::kMillisecond);

// Typing a search a letter at a time ("d", "da", … "dark mode"), then clearing it, in the
// table's model sorted by date: the time is per keystroke.
void BM_ProxyTyping(benchmark::State &state)
{
    ReviewTableModel model;
    model.setReviews(reviews());
    ReviewFilterProxy proxy(&model);
    proxy.setOrder({Column::Date, false});
    const QString word = QStringLiteral("dark mode");
    qsizetype typed = 0;
    for (auto _ : state) {
        typed = typed == word.size() ? 0 : typed + 1;
        proxy.setFilters({std::nullopt, 0, word.left(typed)});
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_ProxyTyping)->Unit(benchmark::kMillisecond);

void BM_RuleFilterAndSort(benchmark::State &state)
{
    const std::vector<Review> all(reviews().begin(), reviews().end());
    for (auto _ : state) {
        const std::vector<Review> shown = filtered(all, {std::nullopt, 4, QStringLiteral("widget")}, {Column::Title, true});
        benchmark::DoNotOptimize(shown.size());
    }
}
BENCHMARK(BM_RuleFilterAndSort)->Unit(benchmark::kMillisecond);

} // namespace
