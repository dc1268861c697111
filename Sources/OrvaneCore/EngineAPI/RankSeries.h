#pragma once

#include "EngineAPI/RankPoint.h"

#include <QList>

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>

namespace Orvane {

// A keyword's rank checks, oldest first, packed: thousands of keywords with a year of daily
// checks each stay in memory while the tracking tab is open. Each check keeps its instant
// (milliseconds since 1970, UTC) and its position side by side in plain arrays; the results
// checked and the top app names, which change seldom from one check to the next, are kept once
// per run of equal values. A check is handed out as a RankPoint whose date is in UTC.
//
// The figures read the packed form directly (msecs(), position()) and never build a point.
class RankSeries final {
public:
    RankSeries() = default;
    RankSeries(std::initializer_list<RankPoint> points);
    RankSeries(const QList<RankPoint> &points);

    qsizetype size() const { return m_msecs.size(); }
    bool isEmpty() const { return m_msecs.isEmpty(); }
    bool empty() const { return isEmpty(); }

    // The check at `index` (which must be in range).
    RankPoint operator[](qsizetype index) const { return at(index); }
    RankPoint at(qsizetype index) const;
    // A default point when `index` is out of range.
    RankPoint value(qsizetype index) const;
    RankPoint front() const { return at(0); }
    RankPoint first() const { return at(0); }
    RankPoint back() const { return at(size() - 1); }
    RankPoint last() const { return at(size() - 1); }

    // One field of the check at `index` (which must be in range).
    std::int64_t msecs(qsizetype index) const { return m_msecs[index]; }
    QDateTime date(qsizetype index) const;
    std::optional<std::int64_t> position(qsizetype index) const
    {
        const std::int32_t packed = m_positions[index];
        if (packed > wide)
            return packed;
        if (packed == none)
            return std::nullopt;
        return widePosition(index);
    }
    std::optional<std::int64_t> resultsChecked(qsizetype index) const;
    QStringList topNames(qsizetype index) const;
    // Every check's instant, ascending: for searches over plain numbers.
    const std::int64_t *instants() const { return m_msecs.constData(); }

    // The latest check's position; none without checks or when it found no rank.
    std::optional<std::int64_t> latestPosition() const
    {
        return isEmpty() ? std::nullopt : position(size() - 1);
    }

    void reserve(qsizetype count);
    void clear();
    // Appended in any order; the decoder sorts (see sortByDate).
    void append(const RankPoint &point);
    void replace(qsizetype index, const RankPoint &point);
    template <typename Predicate>
    qsizetype removeIf(Predicate predicate)
    {
        RankSeries kept;
        kept.reserve(size());
        for (qsizetype i = 0; i < size(); ++i) {
            RankPoint point = at(i);
            if (!predicate(point))
                kept.append(point);
        }
        const qsizetype removed = size() - kept.size();
        *this = std::move(kept);
        return removed;
    }
    // Ascending by instant, checks of one instant in the order they came.
    void sortByDate();
    QList<RankPoint> toList() const;

    bool operator==(const RankSeries &) const = default;

    // Hands out checks by value; enough for range-for and the standard searches.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RankPoint;
        using difference_type = qsizetype;
        using reference = RankPoint;
        using pointer = void;

        const_iterator() = default;
        const_iterator(const RankSeries *series, qsizetype index) : m_series(series), m_index(index) {}

        RankPoint operator*() const { return m_series->at(m_index); }
        RankPoint operator[](difference_type offset) const { return m_series->at(m_index + offset); }
        qsizetype index() const { return m_index; }

        const_iterator &operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_index; return was; }
        const_iterator &operator--() { --m_index; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_index; return was; }
        const_iterator &operator+=(difference_type n) { m_index += n; return *this; }
        const_iterator &operator-=(difference_type n) { m_index -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index - b.m_index;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_index <=> b.m_index; }

    private:
        const RankSeries *m_series = nullptr;
        qsizetype m_index = 0;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    // Positions that an int32 cannot hold are kept aside, marked `wide` in place.
    static constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int32_t wide = none + 1;
    // The instant of a check whose date is not valid.
    static constexpr std::int64_t noDate = std::numeric_limits<std::int64_t>::min();

    struct CountRun {
        qsizetype from = 0;
        std::optional<std::int64_t> value;
        bool operator==(const CountRun &) const = default;
    };
    struct NamesRun {
        qsizetype from = 0;
        QStringList names;
        bool operator==(const NamesRun &) const = default;
    };
    struct WidePosition {
        qsizetype index = 0;
        std::int64_t value = 0;
        bool operator==(const WidePosition &) const = default;
    };

    std::int64_t widePosition(qsizetype index) const;

    QList<std::int64_t> m_msecs;
    QList<std::int32_t> m_positions;
    QList<CountRun> m_results;
    QList<NamesRun> m_names;
    QList<WidePosition> m_wide;
};

} // namespace Orvane
