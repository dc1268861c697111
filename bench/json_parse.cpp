// Parsing and serialising a 2 MB engine-like answer through JSONValue, beside nlohmann's and
// simdjson's own DOM parse of the same bytes, and a hand-written simdjson reader that turns the
// same keys and texts into QString.
#include "Support/JSONValue.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <string>

namespace {

// A watch_sync-like answer: apps, keywords with rank histories, competitor rows with texts.
const std::string &engineAnswer()
{
    // Built on the first call and kept, so every benchmark works on identical bytes. Callers fetch
    // it before their timing loop, which keeps the building out of the results.
    static const std::string text = [] {
        nlohmann::json keywords = nlohmann::json::array();
        // The array is serialised again before each new keyword, and the loop ends at the first
        // size of 2,000,000 bytes or more. The finished text is a little longer because of the
        // wrapper object.
        for (int i = 0; keywords.dump().size() < 2'000'000; ++i) {
            nlohmann::json history = nlohmann::json::array();
            // Days run from 10 to 21, so the date always has two digits there. Ranks stay within 1
            // to 200: i = 10 and d = 2 give 76 % 200 + 1 = 77.
            for (int d = 0; d < 12; ++d)
                history.push_back({{"date", "2026-11-" + std::to_string(10 + d) + "T06:00:00Z"},
                                   {"rank", (i * 7 + d * 3) % 200 + 1},
                                   {"country", "US"}});
            // Each entry mixes strings, fractions, a boolean, a null and a nested array. The title
            // is written as raw UTF-8, so the parsers also meet multi-byte text.
            keywords.push_back({{"keyword", "keyword number " + std::to_string(i)},
                                {"app_id", std::to_string(1000000000 + i)},
                                {"popularity", (i % 100) / 3.0},
                                {"difficulty", 41.5},
                                {"tracked", true},
                                {"note", nullptr},
                                {"title", "Plänner & Fokus — Tägliche Übersicht ✓"},
                                {"history", history}});
        }
        nlohmann::json answer = {{"ok", true}, {"storefront", "US"}, {"keywords", keywords}};
        return answer.dump();
    }();
    return text;
}

// The parsed value is a temporary, so destroying it is part of each timed iteration.
void JSONValueParse(benchmark::State &state)
{
    const std::string &text = engineAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Orvane::JSONValue::parse(text.data(), text.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Reading every member once: what a screen pays when it decodes the whole answer.
size_t walk(const Orvane::JSONValue &value)
{
    // Strings count by their length and other scalars as 1; empty containers add 0 and keys are
    // not counted. {"ok": true, "country": "US"} gives 1 + 2 = 3.
    size_t leaves = 0;
    if (value.isArray()) {
        for (const auto &element : value.arrayValue())
            leaves += walk(element);
    } else if (value.isObject()) {
        for (const auto &[key, member] : value.objectValue())
            leaves += walk(member);
    } else {
        leaves = value.isString() ? size_t(value.string()->size()) : 1;
    }
    return leaves;
}

void JSONValueParseAndReadAll(benchmark::State &state)
{
    const std::string &text = engineAnswer();
    // The temporary lives until walk() has returned, so parsing, reading and destroying are timed
    // together.
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(Orvane::JSONValue::parse(text.data(), text.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void SimdjsonDOMParse(benchmark::State &state)
{
    const std::string &text = engineAnswer();
    // The parser stays outside the loop so that its buffers are reused. It also owns the parsed
    // document, so an element is valid only until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        // Passing true lets simdjson make a padded copy of the input when it needs one, since it
        // may read past the end; that cost belongs to the result.
        auto error = parser.parse(text.data(), text.size(), true).get(root);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The anchor for reading everything: simdjson's DOM walked directly, each key and text
// converted to a QString as a reader building Qt values would.
size_t walkSimdjson(simdjson::dom::element e)
{
    size_t leaves = 0;
    switch (e.type()) {
    case simdjson::dom::element_type::ARRAY: {
        // The case has already established the type, so the accessor that skips the error check is
        // enough here and in the cases below.
        const simdjson::dom::array array = e.get_array().value_unsafe();
        for (simdjson::dom::element child : array)
            leaves += walkSimdjson(child);
        break;
    }
    case simdjson::dom::element_type::OBJECT: {
        const simdjson::dom::object object = e.get_object().value_unsafe();
        for (simdjson::dom::key_value_pair field : object) {
            const QString key = QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
            // Nothing else uses the key, so this keeps the compiler from dropping the conversion.
            // Keys stay out of the count, as in walk().
            benchmark::DoNotOptimize(key.constData());
            leaves += walkSimdjson(field.value);
        }
        break;
    }
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = e.get_string().value_unsafe();
        // The length is taken after conversion, in UTF-16 units: the tick in the titles is three
        // bytes of UTF-8 but counts as 1.
        leaves = size_t(QString::fromUtf8(text.data(), qsizetype(text.size())).size());
        break;
    }
    default:
        leaves = 1;
    }
    return leaves;
}

void SimdjsonParseAndReadAllToQString(benchmark::State &state)
{
    const std::string &text = engineAnswer();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        // A non-zero error code means failure. The loop must be left after SkipWithError, and
        // `root` must not be read then.
        if (parser.parse(text.data(), text.size(), true).get(root)) {
            state.SkipWithError("simdjson refused the answer");
            break;
        }
        benchmark::DoNotOptimize(walkSimdjson(root));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void NlohmannParse(benchmark::State &state)
{
    const std::string &text = engineAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void JSONValueSerialise(benchmark::State &state)
{
    const std::string &text = engineAnswer();
    // Parsed once before the loop, so only writing the text is timed.
    const Orvane::JSONValue value = Orvane::JSONValue::parse(text.data(), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.serialize());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void NlohmannSerialise(benchmark::State &state)
{
    const nlohmann::json value = nlohmann::json::parse(engineAnswer());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.dump());
    // The rate is based on the size of the shared text, as in the other benchmarks, so all the
    // throughput figures can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(engineAnswer().size()));
}

} // namespace

BENCHMARK(JSONValueParse)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONValueParseAndReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdjsonDOMParse)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdjsonParseAndReadAllToQString)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONValueSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannSerialise)->Unit(benchmark::kMillisecond);
