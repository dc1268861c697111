#pragma once

#include "EngineAPI/AppRow.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// The selected app against one chosen competitor or, by default, the median of all of them,
// metric by metric. Worked out afresh from the loaded rows on every draw; no engine call.
struct HeadToHead {
    enum class Verdict { Better, Worse, Even, Unknown };

    struct Metric {
        QString name;
        QString mine;
        QString theirs;
        QString diff;
        Verdict verdict = Verdict::Unknown;
        QString tip;
        bool operator==(const Metric &) const = default;
    };

    AppRow me;
    // The other loaded rows, at least one, in load order.
    QList<AppRow> others;
    // 0, or an id no longer among `others`, means the median competitor.
    std::int64_t rivalID = 0;

    bool operator==(const HeadToHead &) const = default;

    // The chosen competitor; none in median mode.
    std::optional<AppRow> rival() const;
    // Six metrics against the median, seven (with "Subtitle") against a rival.
    QList<Metric> metrics() const;
    // "Ahead on n · Behind on m".
    static QString score(const QList<Metric> &metrics);
    // The tip of the first metric the app is behind on.
    static std::optional<QString> keyTip(const QList<Metric> &metrics);
    // Median mode: how many compared apps are in another category than the app's.
    std::optional<QString> categoryNote() const;

    static std::optional<double> median(QList<double> values);
};

} // namespace Orvane
