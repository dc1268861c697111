#pragma once

#include "EngineAPI/SyncSummary.h"
#include "EngineAPI/TrackedKeyword.h"
#include "Mascots/Bot.h"
#include "State/Models/SavedApp.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <map>
#include <optional>

namespace Orvane::OverviewFigures {

// What the home screen knows when it draws: the tracked keywords of the storefront, the watch
// list's size once a load delivered it, and the sync state.
struct Inputs {
    QList<TrackedKeyword> keywords;
    std::optional<std::int64_t> competitorCount;
    bool loading = false;
    bool loaded = false;
    std::int64_t pendingRankChecks = 0;
    std::optional<SyncSummary> lastSync;
    QString storefrontName;
    QDateTime now;
    // The background agent is registered: syncs run while the app is closed.
    bool backgroundOn = false;
};

// One headline card's words; the look (symbol, tint) is the view's.
struct Metric {
    QString title;
    QString value;
    QString detail;
    bool tinted = false;
    bool loading = false;
    bool operator==(const Metric &) const = default;
};

// Tracked keywords, top 10, moved, competitors: in that order.
QList<Metric> metrics(const Inputs &inputs);

// A keyword's latest position; none without points or when the last check found no rank.
std::optional<std::int64_t> latestPosition(const TrackedKeyword &keyword);

// One calendar day (in `zone`) and how many keywords stood in the top ten at its end, carried
// forward from each keyword's latest earlier check.
struct VisibilityDay {
    QDate day;
    int count = 0;
    bool operator==(const VisibilityDay &) const = default;
};
QList<VisibilityDay> visibilitySeries(const QList<TrackedKeyword> &keywords, const QTimeZone &zone);

// A suggested next step: where its button leads is `id`'s (the view maps it to a route).
struct Step {
    QString id;
    std::optional<Bot> bot;
    QString title;
    QString detail;
    QString button;
    bool operator==(const Step &) const = default;
};
// At most five, in the fixed order dropped, track, competitors, unranked, gaps, sync, reviews.
QList<Step> nextSteps(const Inputs &inputs);

// The best eight by latest position (unranked last, ties in watch-list order).
QList<TrackedKeyword> movers(const QList<TrackedKeyword> &keywords);

// Saved apps by id; the first of a repeated id wins.
std::map<std::int64_t, QString> appNames(const QList<SavedApp> &apps);

} // namespace Orvane::OverviewFigures
