#pragma once

#include "StagedChanges/StagedChange.h"
#include "Support/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace Orvane {

// A run that waits for the user's approval, as its short review shows it.
struct ScheduledTaskReview {
    struct Row {
        // The changed field, also the row's identity.
        QString id;
        QString label;
        QString value;
        bool operator==(const Row &) const = default;
    };

    std::optional<QString> runID;
    std::optional<QDateTime> proposedAt;
    // Every row of the change, not only those shown.
    int changes = 0;
    std::optional<QString> appName;
    // The first four rows.
    std::vector<Row> rows;

    bool operator==(const ScheduledTaskReview &) const = default;

    // None unless the run waits for approval and its change is known.
    static std::optional<ScheduledTaskReview> make(const std::optional<JSONValue> &run,
                                                   const std::optional<StagedChange> &change);
    // "2 changes to Habit Tracker", "1 change to your listing".
    QString headline() const;
    // "Review 2 changes".
    QString reviewTitle() const;
    // The review is shown while the run waits and its change is still pending (or not loaded).
    static bool isVisible(const std::optional<QString> &runStatus,
                          const std::optional<QString> &changeStatus);
    // A keyword row tells how many terms it sets; other rows their new text.
    static QString value(const StagedChange::Row &row);
};

} // namespace Orvane
