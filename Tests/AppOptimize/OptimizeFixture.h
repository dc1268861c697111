#pragma once

#include "AppState/StateTestSupport.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"
#include "Support/HeldEngine.h"

#include "Optimize/PortfolioAuditStore.h"
#include "State/AppState.h"
#include "EngineAPI/StoreDataAPI.h"
#include "EngineAPI/TrackingAPI.h"

namespace Orvane::Testing {

inline const SavedApp pulse{100000001, "Pulse Fitness Tracker", "Example Labs", std::nullopt, std::nullopt};

// A listing with a title, a subtitle and a keyword field, and one suggestion for each; the
// subtitle's cites two competitors and a term without a volume.
inline const char *researchAnswer = R"json({
  "researched_at": "2026-12-20T01:00:00Z", "meta": {"data_as_of": "2026-12-19"},
  "guidance": {"official": "Limits are Apple's.", "distinction": "Gap terms are ours.", "unknown": "Weights are unknown.",
               "sources": ["https://developer.apple.com/app-store/search/", "http://example.com/plain", "javascript:alert(1)", 7]},
  "targeting_context": {"source": "app_store_connect", "keyword_source": "app_store_connect", "locale": "en-US",
    "fields": {"title": "Pulse Fitness Tracker", "subtitle": "Steps and runs", "keywords": "fitness,tracker", "description": "Pulse tracks."},
    "notes": ["Two competitor listings were read."]},
  "recommendations": [
    {"finding": {"message": "Competitors say calories."},
     "candidates": [{"field": "subtitle", "text": "Steps, runs and calories", "purpose": "Adds a shared word.", "uncertainty": "Untested.",
                     "evidence": [{"name": "StrideRun", "title": "StrideRun", "subtitle": "Calories and miles"}, {}],
                     "term_volume": [{"term": "calories", "volume": null}]}]},
    {"finding": {"message": "Spaces around commas."},
     "candidates": [{"field": "keywords", "text": "fitness,tracker,calories"}]},
    {"finding": {"message": "The name repeats a keyword."},
     "candidates": [{"field": "title", "text": "Pulse Steps"}]}
  ],
  "gap_terms": [{"term": "calories", "used_by_others": 2}, {"term": "miles"}]
})json";

inline const char *cleanLint = R"({"score": 90, "score_note": "Heuristic score, not an Apple metric.", "findings": [], "skipped": []})";

inline JSONValue changeAnswer(const QString &id, const QString &status = "pending")
{
    return json(QStringLiteral(R"({"change": {"id": "%1", "revision": "r1", "kind": "listing", "status": "%2", "app_id": "100000001",
        "locale": "en-US", "warnings": [], "next_step": "Review it on the card.",
        "rows": [{"field": "subtitle", "label": "Subtitle", "before": "Steps and runs", "after": "Steps, runs and calories", "max": 30,
                  "goes_live": "after_review", "where": "App Information"}]}})")
                    .arg(id, status)
                    .toUtf8());
}

class OptimizeTest : public StateTest {
protected:
    // A state without an engine whose comparison set is empty; the stores under test then get
    // a held engine through plug().
    std::unique_ptr<AppState> quietRoot()
    {
        return makeRoot(false, std::nullopt, [](const QString &, const JSONValue::Object &) {
            return JSONValue(JSONValue::Object{});
        });
    }

    // `root`'s engine from now on: the stores' calls go to `engine`, while the state's own reads
    // of the comparison set are answered empty at once, as the quiet state answers them.
    static void plug(AppState &root, EngineCaller engine)
    {
        root.gateway().setStandIn([engine](EngineCall call) { return quietOr(engine, std::move(call)); });
    }
    static void plug(AppState &root, const HeldEngine &engine) { plug(root, engine.caller()); }

    // Waits until the held engine has `count` calls.
    bool callsReach(HeldEngine &engine, std::size_t count)
    {
        return waitUntil([&] { return engine.calls().size() >= count; }, 10000);
    }

private:
    static QCoro::Task<JSONValue> quietOr(EngineCaller held, EngineCall call)
    {
        if (call.tool == TrackingAPI::WatchListRequest::tool || call.tool == StoreDataAPI::AppDetailsRequest::tool
            || call.tool == StoreDataAPI::SimilarAppsRequest::tool || call.tool == StoreDataAPI::CompareAppsRequest::tool)
            co_return JSONValue(JSONValue::Object{});
        QCoro::Task<JSONValue> answering = held(std::move(call));
        co_return co_await answering;
    }
};

} // namespace Orvane::Testing
