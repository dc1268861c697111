#pragma once

#include "Rules/BulkEdit.h"
#include "Rules/ListingLint.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Orvane {
class JSONValue;
}

// The rule side of the listing review of one app in one locale: the problems per field (the
// engine's findings merged with the local field checks), one check per field, the fields that
// could be stronger, and what the account may change.
namespace Orvane::ListingOptimization {

struct Issue {
    QString field;
    QString message;

    QString id() const { return field + QLatin1Char(':') + message; }
    bool operator==(const Issue &) const = default;
};

enum class CheckStatus { Passed, EmptyOptional, Attention, Unavailable, NotChecked };
QString rawValue(CheckStatus status);

struct Check {
    QString field;
    QString title;
    // What is checked for this field.
    QString method;
    CheckStatus status = CheckStatus::NotChecked;
    QStringList findings;

    bool operator==(const Check &) const = default;
};

struct FieldAccess {
    bool canUpdate = false;
    bool needsVersion = false;
    bool goesLiveNow = false;
    std::optional<QString> reason;

    QString label() const;
    // The "field_access" map of a "get_my_listing" result.
    static std::map<QString, FieldAccess> decode(const JSONValue &listing);
    bool operator==(const FieldAccess &) const = default;
};

// The fields the listing review may change, in order.
const QStringList &editableFields();

// Problems of the listing, sorted by field; within a field the engine's findings come first.
std::vector<Issue> issues(const BulkEdit::Values &current, const std::optional<ListingLint> &lint,
                          const std::set<QString> &readOnly);
// One check per field of the listing field table, in its order.
std::vector<Check> checks(const BulkEdit::Values &current, const std::optional<ListingLint> &lint,
                          bool completed);
// At most "keywords" (unused room), then "subtitle" (empty or repeating the name).
QStringList strengthSignals(const BulkEdit::Values &current);

} // namespace Orvane::ListingOptimization
