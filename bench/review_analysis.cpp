// Review analysis without the AI call: chunking, the user messages, checking a full answer for
// every chunk, merging and the fingerprint, from 1,250 up to 10,000 reviews. Each should grow
// linearly with the number of reviews.
#include "ReviewAnalysis/ReviewAnalysisPrompt.h"
#include "ReviewAnalysis/ReviewAnalysisValidator.h"
#include "ReviewAnalysis/ReviewChunker.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace Orvane;

// Times five stages of the analysis separately on generated reviews. prepared() runs the chain
// once for each review count: reviews, chunks, labels and references, a made-up answer per chunk,
// and the validated results. Each benchmark then takes its stage's input from that cached Prepared
// and repeats only its own call. The data depends on nothing but the count, so repeated runs see
// the same input.
const QStringList phrases{"crashes when I open the calendar",
                          "sync lost my notes again",
                          "love the new widgets",
                          "too many ads since the update",
                          "please add a dark mode",
                          "subscription price is too high",
                          "support never answered",
                          "fast and simple to use"};

std::vector<ReviewInput> reviews(int count)
{
    std::vector<ReviewInput> list;
    list.reserve(size_t(count));
    // Everything derives from the index. Review 9 has id 900000009, rating 1 + 9 % 5 = 5, version
    // 2.1, and phrases 1 and 4, the second from (9 + 3) % 8.
    for (int i = 0; i < count; ++i) {
        const QString phrase = phrases[i % phrases.size()];
        list.push_back({QString::number(900000000 + i), 1 + i % 5,
                        QStringLiteral("Review %1 <%2>").arg(i).arg(i % 7),
                        QStringLiteral("I have used this for %1 weeks. Honestly, it %2, and I "
                                       "wish it were otherwise. Version notes aside, %3.")
                            .arg(i % 30)
                            .arg(phrase, phrases[(i + 3) % phrases.size()]),
                        QStringLiteral("2.%1").arg(i % 4), QStringLiteral("2025-03-09T10:00:00Z")});
    }
    return list;
}

// A full answer for a chunk of `size` reviews: 15 findings, 8 topics and 2 version changes,
// every citation valid and every quote present, as a good model would answer.
QString answer(int size)
{
    JSONValue::Array findings;
    for (int f = 0; f < 15; ++f) {
        JSONValue::Array refs;
        // Labels start at r1, hence the + 1, and the remainder keeps them within the chunk. For
        // 250 reviews finding 0 cites r1 to r5 and finding 14 cites r71 to r75; a chunk of 3 would
        // repeat labels. `size` must not be 0.
        for (int r = 0; r < 5; ++r)
            refs.emplace_back(QStringLiteral("r%1").arg((f * 5 + r) % size + 1));
        // The quote is part of the fixed sentence in reviews(), so it occurs in whichever review
        // is cited. Changing that sentence means changing the quote too.
        findings.push_back(JSONValue::object({{"title", QStringLiteral("Finding %1").arg(f)},
                                              {"type", f % 2 ? "bug" : "complaint"},
                                              {"topic", QStringLiteral("Topic %1").arg(f % 8)},
                                              {"count", 5},
                                              {"severity", 1 + f % 3},
                                              {"review_refs", JSONValue(std::move(refs))},
                                              {"quote", "and I wish it were otherwise"}}));
    }
    JSONValue::Array topics;
    for (int t = 0; t < 8; ++t) {
        JSONValue::Array refs;
        // With 250 reviews the eight topics cite separate blocks, from r1 to r30 up to r211 to
        // r240. Smaller chunks make the blocks wrap and overlap.
        for (int r = 0; r < 30; ++r)
            refs.emplace_back(QStringLiteral("r%1").arg((t * 30 + r) % size + 1));
        topics.push_back(JSONValue::object({{"name", QStringLiteral("Topic %1").arg(t)},
                                            {"sentiment", "negative"},
                                            {"review_refs", JSONValue(std::move(refs))}}));
    }
    // These citations are fixed instead of derived from `size`, so they all exist only in a chunk
    // of at least four reviews.
    const JSONValue changes =
        JSONValue::array({JSONValue::object({{"from_version", "2.1"},
                                             {"to_version", "2.2"},
                                             {"summary", "Crashes."},
                                             {"review_refs", JSONValue::array({"r2", "r3"})}}),
                          JSONValue::object({{"from_version", "2.2"},
                                             {"to_version", "2.3"},
                                             {"summary", "Fixed."},
                                             {"review_refs", JSONValue::array({"r3", "r4"})}})});
    const JSONValue value = JSONValue::object(
        {{"sentiment",
          JSONValue::object({{"label", "negative"}, {"score", -0.4}, {"summary", "Meh."}})},
         {"topics", JSONValue(std::move(topics))},
         {"findings", JSONValue(std::move(findings))},
         {"version_changes", changes}});
    // The JSON sits inside a Markdown code fence, so extractJSON is given more than a bare object.
    return "```json\n" + QString::fromUtf8(value.serialize()) + "\n```";
}

// Apart from `all`, the vectors run in parallel: index c means the same chunk in each of them, so
// they must be filled together and in the same order.
struct Prepared {
    std::vector<ReviewInput> all;
    std::vector<std::vector<ReviewInput>> chunks;
    std::vector<ReviewRefs> refs;
    std::vector<QStringList> labels;
    std::vector<QString> answers;
    std::vector<ChunkResult> results;
};

const Prepared &prepared(int count)
{
    // References into a std::map survive later insertions, so the returned one stays valid when
    // other counts are added. Further calls for the same count skip the whole preparation.
    static std::map<int, Prepared> cache;
    Prepared &p = cache[count];
    // A non-empty list marks the entry as filled, which works because the counts used here are
    // above zero.
    if (!p.all.empty())
        return p;
    p.all = reviews(count);
    // The same limits as in BM_Chunk, so that benchmark repeats exactly the split the other stages
    // work on.
    p.chunks = ReviewChunker::chunks(p.all, 250, 100000);
    for (const auto &chunk : p.chunks) {
        ReviewRefs refs;
        QStringList labels;
        for (size_t i = 0; i < chunk.size(); ++i) {
            // Position 0 becomes r1, matching the numbering answer() uses; a different start would
            // make its citations point at the wrong reviews.
            labels.append(QStringLiteral("r%1").arg(i + 1));
            refs.insert(labels.back(), chunk[i]);
        }
        p.refs.push_back(refs);
        p.labels.push_back(labels);
        p.answers.push_back(answer(int(chunk.size())));
        // The same two calls that BM_Validate times; here they run once, so BM_Merge starts from
        // finished results.
        p.results.push_back(ReviewAnalysisValidator::validate(
            ReviewAnalysisValidator::extractJSON(p.answers.back()), refs));
    }
    return p;
}

void BM_Chunk(benchmark::State &state)
{
    const Prepared &p = prepared(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReviewChunker::chunks(p.all, 250, 100000));
    // N is the number of reviews, not of chunks, so the fitted growth is per review in all five
    // benchmarks.
    state.SetComplexityN(state.range(0));
}

void BM_UserMessages(benchmark::State &state)
{
    const Prepared &p = prepared(int(state.range(0)));
    for (auto _ : state) {
        // One iteration covers every chunk, so its time grows with the review count. Chunk numbers
        // are passed counting from 1, beside the total.
        for (size_t c = 0; c < p.chunks.size(); ++c)
            benchmark::DoNotOptimize(
                ReviewAnalysisPrompt::userMessage(p.chunks[c], p.labels[c], QString("Pulse"), "US",
                                                  int(c) + 1, int(p.chunks.size())));
    }
    state.SetComplexityN(state.range(0));
}

// Per chunk: reading the answer text and checking every item against the chunk's reviews.
void BM_Validate(benchmark::State &state)
{
    const Prepared &p = prepared(int(state.range(0)));
    for (auto _ : state) {
        for (size_t c = 0; c < p.chunks.size(); ++c)
            benchmark::DoNotOptimize(ReviewAnalysisValidator::validate(
                ReviewAnalysisValidator::extractJSON(p.answers[c]), p.refs[c]));
    }
    state.SetComplexityN(state.range(0));
}

void BM_Merge(benchmark::State &state)
{
    const Prepared &p = prepared(int(state.range(0)));
    // Merges the results of all chunks; more reviews mean more results to merge, not larger ones.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReviewChunker::merge(p.results));
    state.SetComplexityN(state.range(0));
}

void BM_Fingerprint(benchmark::State &state)
{
    const Prepared &p = prepared(int(state.range(0)));
    // Works on the undivided list, so chunking has no influence on this figure.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReviewAnalysisPrompt::fingerprint(p.all));
    state.SetComplexityN(state.range(0));
}

} // namespace

// Range keeps both ends and fills in the powers of two between them, so the sizes are 1250, 2048,
// 4096, 8192 and 10000. oN fits a straight line through the times and reports the deviation; it
// does not fail a run that grows faster.
BENCHMARK(BM_Chunk)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserMessages)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fingerprint)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
