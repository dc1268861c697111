#include "EngineAPI/RankSeries.h"

#include <QTimeZone>

#include <algorithm>
#include <numeric>
#include <vector>

namespace Orvane {

namespace {

// The run holding `index`: the last one starting at or before it.
template <typename Run>
const Run &runAt(const QList<Run> &runs, qsizetype index)
{
    const auto after = std::upper_bound(runs.begin(), runs.end(), index,
                                        [](qsizetype i, const Run &run) { return i < run.from; });
    return *(after - 1);
}

} // namespace

RankSeries::RankSeries(std::initializer_list<RankPoint> points)
{
    reserve(qsizetype(points.size()));
    for (const RankPoint &point : points)
        append(point);
}

RankSeries::RankSeries(const QList<RankPoint> &points)
{
    reserve(points.size());
    for (const RankPoint &point : points)
        append(point);
}

RankPoint RankSeries::at(qsizetype index) const
{
    return {date(index), position(index), resultsChecked(index), topNames(index)};
}

RankPoint RankSeries::value(qsizetype index) const
{
    return index >= 0 && index < size() ? at(index) : RankPoint{};
}

QDateTime RankSeries::date(qsizetype index) const
{
    const std::int64_t ms = m_msecs[index];
    // Plain UTC: the figures compare these instants by the million, and a date carrying a time
    // zone object looks its offset up every time.
    return ms == noDate ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::optional<std::int64_t> RankSeries::resultsChecked(qsizetype index) const
{
    return runAt(m_results, index).value;
}

QStringList RankSeries::topNames(qsizetype index) const
{
    return runAt(m_names, index).names;
}

std::int64_t RankSeries::widePosition(qsizetype index) const
{
    const auto found = std::lower_bound(m_wide.begin(), m_wide.end(), index,
                                        [](const WidePosition &w, qsizetype i) { return w.index < i; });
    return found->value;
}

void RankSeries::reserve(qsizetype count)
{
    m_msecs.reserve(count);
    m_positions.reserve(count);
}

void RankSeries::clear()
{
    *this = RankSeries();
}

void RankSeries::append(const RankPoint &point)
{
    const qsizetype index = size();
    m_msecs.append(point.date.isValid() ? point.date.toMSecsSinceEpoch() : noDate);
    if (!point.position) {
        m_positions.append(none);
    } else if (*point.position > wide && *point.position <= std::numeric_limits<std::int32_t>::max()) {
        m_positions.append(std::int32_t(*point.position));
    } else {
        m_positions.append(wide);
        m_wide.append({index, *point.position});
    }
    if (m_results.isEmpty() || m_results.back().value != point.resultsChecked)
        m_results.append({index, point.resultsChecked});
    if (m_names.isEmpty() || m_names.back().names != point.topNames)
        m_names.append({index, point.topNames});
}

void RankSeries::replace(qsizetype index, const RankPoint &point)
{
    QList<RankPoint> points = toList();
    points[index] = point;
    *this = RankSeries(points);
}

void RankSeries::sortByDate()
{
    // The decoder's last step: the runs grew one append at a time, and thousands of series are
    // held while the tab is open, so what they reserved beyond their size is given back.
    const auto squeezeRuns = [this] {
        m_results.squeeze();
        m_names.squeeze();
        m_wide.squeeze();
    };
    if (std::is_sorted(m_msecs.begin(), m_msecs.end())) {
        squeezeRuns();
        return;
    }
    // Checks without a valid date sort first, as an invalid date compares before any other.
    std::vector<qsizetype> order(static_cast<std::size_t>(size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [this](qsizetype a, qsizetype b) { return m_msecs[a] < m_msecs[b]; });
    RankSeries sorted;
    sorted.reserve(size());
    for (qsizetype index : order)
        sorted.append(at(index));
    *this = std::move(sorted);
    squeezeRuns();
}

QList<RankPoint> RankSeries::toList() const
{
    QList<RankPoint> points;
    points.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        points.append(at(i));
    return points;
}

} // namespace Orvane
