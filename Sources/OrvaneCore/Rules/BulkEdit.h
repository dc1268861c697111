#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace Orvane {
class JSONValue;
}

// The nine product-page text fields the listing editor can change (limits from FieldLimits),
// the checks of one value, and the current values of a listing.
namespace Orvane::BulkEdit {

// Field key to text.
using Values = std::map<QString, QString>;

struct Field {
    QString key;
    QString label;
    int max = 0; // in the field's FieldLimits unit
    std::optional<int> min;
    bool required = false;
    bool url = false;
    // A change reaches the live page at once, without a new version under review.
    bool goesLiveNow = false;

    const QString &id() const { return key; }
    bool multiline() const { return max >= 256; }
    QString hint() const;
    bool operator==(const Field &) const = default;
};

const std::vector<Field> &fields();
const std::map<QString, QString> &hints();
// The row whose key matches exactly (letter case included).
std::optional<Field> field(const QString &key);

qsizetype chars(const QString &text);
qsizetype bytes(const QString &text);
// In the key's FieldLimits unit; an unknown key in Unicode scalars.
qsizetype measure(const QString &key, const QString &value);

// The distinct words of `a` that also occur in `b`, sorted.
QStringList sharedWords(const std::optional<QString> &a, const std::optional<QString> &b);

struct Issue {
    enum class Level { Error, Warning };
    Level level = Level::Error;
    QString message;

    static QString levelText(Level level);
    bool operator==(const Issue &) const = default;
};

// Errors and warnings of one value, in check order; an unknown key is itself an error.
std::vector<Issue> issues(const QString &field, const QString &value,
                          const std::optional<QString> &name = std::nullopt,
                          const std::optional<QString> &subtitle = std::nullopt);

// The current value of each field from a "get_my_listing" result; fields the account cannot
// read are never included. Malformed parts simply give fewer values.
Values currentValues(const JSONValue &listing);

} // namespace Orvane::BulkEdit
