/*
 * Turns tracked keywords, the competitor count and the sync state into what the overview shows:
 * four metrics, a daily count of top-10 ranks, suggested next steps and a short keyword list. The
 * functions keep no state and take the current time and time zone from the caller, so equal input
 * gives equal output. A missing value is kept apart from zero throughout: it shows as a dash or a
 * loading state, while zero prompts the user to act.
 */
#include "Overview/OverviewFigures.h"

#include "Support/Format.h"

#include <algorithm>
#include <set>

namespace Orvane::OverviewFigures {

namespace {

QString number(std::int64_t value) { return QString::number(value); }

} // namespace

std::optional<std::int64_t> latestPosition(const TrackedKeyword &keyword)
{
    return keyword.points.latestPosition();
}

QList<Metric> metrics(const Inputs &inputs)
{
    const QList<TrackedKeyword> &keywords = inputs.keywords;
    const std::int64_t count = keywords.size();
    std::int64_t top = 0, up = 0, down = 0;
    std::optional<std::int64_t> best;
    // A smaller position is better, so the best is the minimum. Keywords without a latest position
    // add nothing to `top` or `best` but still count as tracked.
    for (const TrackedKeyword &keyword : keywords) {
        if (const std::optional<std::int64_t> position = latestPosition(keyword)) {
            if (*position <= 10)
                ++top;
            best = best ? std::min(*best, *position) : *position;
        }
        if (const std::optional<std::int64_t> change = keyword.change()) {
            // The comparisons add 1 or 0. A change of zero, or no change value at all, counts on
            // neither side.
            up += *change > 0;
            down += *change < 0;
        }
    }
    // Loading shows only while there is nothing to display; a reload with keywords present keeps
    // their figures visible.
    const bool keywordsLoading = inputs.loading && keywords.isEmpty();

    Metric tracked{QStringLiteral("Tracked keywords"), number(count), QStringLiteral("in ") + inputs.storefrontName,
                   false, keywordsLoading};

    Metric topTen{QStringLiteral("Estimated top 10"), number(top), {}, top >= 1, keywordsLoading};
    if (keywords.isEmpty())
        topTen.detail = QStringLiteral("Track keywords to see ranks");
    else if (!best)
        topTen.detail = QStringLiteral("of %1 tracked").arg(count);
    else
        topTen.detail = QStringLiteral("of %1 · best rank #%2").arg(count).arg(*best);

    Metric moved{QStringLiteral("Moved since last check"), {}, {}, false, keywordsLoading};
    if (keywords.isEmpty()) {
        moved.value = QStringLiteral("—");
        moved.detail = QStringLiteral("No keywords yet");
    } else if (up + down == 0) {
        moved.value = QStringLiteral("0");
        moved.detail = QStringLiteral("No rank changes");
    } else {
        moved.value = QStringLiteral("↑%1 ↓%2").arg(up).arg(down);
        moved.detail = QStringLiteral("keywords up / down");
    }

    Metric rivals{QStringLiteral("Competitors tracked"),
                  inputs.competitorCount ? number(*inputs.competitorCount) : QStringLiteral("—"), {}, false,
                  !inputs.competitorCount && inputs.loading};
    // An optional without a value does not equal 0, so an unknown count falls through to the sync
    // texts. Running rank checks take precedence over the time of the last sync.
    if (inputs.competitorCount == 0)
        rivals.detail = QStringLiteral("Add some to get alerts");
    else if (inputs.pendingRankChecks >= 1)
        rivals.detail = QStringLiteral("Checking ranks…");
    else if (!inputs.lastSync)
        rivals.detail = QStringLiteral("Not synced yet");
    else
        rivals.detail = QStringLiteral("Synced ") + Format::relative(inputs.lastSync->date, inputs.now);

    return {tracked, topTen, moved, rivals};
}

// Gives one entry for each day on which some keyword was checked, and a keyword not checked that
// day keeps its earlier standing. With A at 4 on Monday and 15 on Wednesday, and B at 8 on
// Tuesday, the counts are 1, 2 and 1.
QList<VisibilityDay> visibilitySeries(const QList<TrackedKeyword> &keywords, const QTimeZone &zone)
{
    // The set merges checks made on the same day and yields the days in ascending order, which the
    // series keeps.
    std::set<QDate> days;
    for (const TrackedKeyword &keyword : keywords) {
        for (qsizetype i = 0; i < keyword.points.size(); ++i)
            days.insert(keyword.points.date(i).toTimeZone(zone).date());
    }
    QList<VisibilityDay> series;
    for (const QDate &day : days) {
        // The end is the start of the next day in the zone, not 24 hours on, because days with a
        // clock change are shorter or longer.
        const std::int64_t end = day.addDays(1).startOfDay(zone).toMSecsSinceEpoch();
        int count = 0;
        for (const TrackedKeyword &keyword : keywords) {
            // The newest check before the day's end decides.
            const RankSeries &points = keyword.points;
            // Walks back from the last point, which relies on the points being in time order. An
            // empty series skips the loop.
            for (qsizetype i = points.size(); i-- > 0;) {
                if (points.msecs(i) < end) {
                    const std::optional<std::int64_t> position = points.position(i);
                    // A check that found no rank counts as 0 and still ends the search, so an
                    // older rank does not stand in for it.
                    count += position && *position <= 10;
                    break;
                }
            }
        }
        series.append({day, count});
    }
    return series;
}

QList<Step> nextSteps(const Inputs &inputs)
{
    const QList<TrackedKeyword> &keywords = inputs.keywords;
    QList<TrackedKeyword> dropped;
    qsizetype unranked = 0;
    for (const TrackedKeyword &keyword : keywords) {
        if (const std::optional<std::int64_t> change = keyword.change(); change && *change < 0)
            dropped.append(keyword);
        // A keyword with no checks yet is not called unranked.
        if (!keyword.points.isEmpty() && !keyword.points.latestPosition())
            ++unranked;
    }
    // The largest fall comes first, -8 before -2, and equal falls keep the tracked order. The
    // dereference holds because `dropped` takes only keywords that have a change.
    std::stable_sort(dropped.begin(), dropped.end(),
                     [](const TrackedKeyword &a, const TrackedKeyword &b) { return *a.change() < *b.change(); });
    // Exactly 86400 seconds is not yet stale; one second more is.
    const bool stale = !inputs.lastSync || inputs.lastSync->date.secsTo(inputs.now) > 86400;

    QList<Step> steps;
    if (!dropped.isEmpty()) {
        QStringList named;
        // The detail names at most three, while the title counts them all.
        for (const TrackedKeyword &keyword : dropped.mid(0, 3))
            named.append(QStringLiteral("“%1” %2").arg(keyword.keyword).arg(*keyword.change()));
        steps.append({QStringLiteral("dropped"), Bot::Tune,
                      QStringLiteral("%1 keyword%2 dropped").arg(dropped.size()).arg(dropped.size() == 1 ? "" : "s"),
                      named.join(QStringLiteral(", ")), QStringLiteral("Review")});
    }
    if (keywords.isEmpty())
        steps.append({QStringLiteral("track"), Bot::Tune, QStringLiteral("Track the keywords you want to rank for"),
                      QStringLiteral("Find ideas, compare difficulty, then track 5–20 keywords."),
                      QStringLiteral("Find Keywords")});
    if (inputs.competitorCount == 0)
        steps.append({QStringLiteral("competitors"), Bot::Watch, QStringLiteral("Add 3–5 competitors"),
                      QStringLiteral("Their wording shows keyword gaps, and sync alerts you when they change."),
                      QStringLiteral("Add")});
    // Reads "1 tracked keyword isn't ranking" or "3 tracked keywords aren't ranking".
    if (unranked > 0)
        steps.append({QStringLiteral("unranked"), Bot::Tune,
                      QStringLiteral("%1 tracked keyword%2 ranking")
                          .arg(unranked)
                          .arg(unranked == 1 ? QStringLiteral(" isn't") : QStringLiteral("s aren't")),
                      QStringLiteral("Apple indexes your title, subtitle and keyword field. See what to change."),
                      QStringLiteral("Optimize")});
    if (inputs.competitorCount && *inputs.competitorCount > 0)
        steps.append({QStringLiteral("gaps"), Bot::Tune, QStringLiteral("Check title and subtitle ideas"),
                      QStringLiteral("Words your competitors use and you don't, as suggestions to test."),
                      QStringLiteral("View")});
    // Offered only when there is something to refresh and no rank check is pending.
    if (stale && inputs.pendingRankChecks == 0
        && (!keywords.isEmpty() || (inputs.competitorCount && *inputs.competitorCount > 0)))
        steps.append({QStringLiteral("sync"), std::nullopt, QStringLiteral("Refresh rankings and competitors"),
                      inputs.lastSync ? QStringLiteral("Last sync %1.").arg(Format::relative(inputs.lastSync->date, inputs.now))
                                      : QStringLiteral("Not synced yet."),
                      QStringLiteral("Sync Now")});
    steps.append({QStringLiteral("reviews"), Bot::Echo, QStringLiteral("See what users complain about"),
                  QStringLiteral("Themes and feature requests from recent reviews."), QStringLiteral("Open")});
    // The order above is the priority, as the cut drops from the end. "track" excludes "dropped"
    // and "unranked", and "competitors" excludes "gaps", so five is the most that can arise; a
    // further step could push out "reviews".
    return steps.mid(0, 5);
}

// The order comes from `sortPosition`, not from the size of the change. Sorting works on a copy,
// and ties keep the caller's order.
QList<TrackedKeyword> movers(const QList<TrackedKeyword> &keywords)
{
    QList<TrackedKeyword> sorted = keywords;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TrackedKeyword &a, const TrackedKeyword &b) {
        return a.sortPosition() < b.sortPosition();
    });
    return sorted.mid(0, 8);
}

std::map<std::int64_t, QString> appNames(const QList<SavedApp> &apps)
{
    std::map<std::int64_t, QString> names;
    // If an id occurs twice, `emplace` keeps the first name.
    for (const SavedApp &app : apps)
        names.emplace(app.id, app.name);
    return names;
}

} // namespace Orvane::OverviewFigures
