#pragma once

#include "Rules/MetadataBudget.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace Orvane::MetadataBudgetChecks {

// The four parts of the bar, in order.
enum class Part { Title, Subtitle, Keywords, Wasted };
inline constexpr std::array<Part, 4> parts{Part::Title, Part::Subtitle, Part::Keywords, Part::Wasted};
QString label(Part part);

// One local finding; `ok` only for the all-clear line.
struct Check {
    QString id;
    bool ok = false;
    QString text;
    bool operator==(const Check &) const = default;
};

// The bar's sizes: title and subtitle used, useful keyword characters, and the keyword
// characters that add no new search word.
std::array<double, 4> target(const MetadataBudget &budget);

// Repeated words between and within the fields, spaces, an over-long keyword field and the room
// left in the title and subtitle; an absent subtitle leaves no room, an empty one 30.
std::vector<Check> findings(const QString &title, const std::optional<QString> &subtitle,
                            const QString &keywordField);

// The first four words in curly quotes, then " and N more".
QString quoted(const QStringList &words);

// App Store Connect takes at most 100 bytes of UTF-8 in the keyword field: none when it fits,
// else why it cannot be saved.
std::optional<QString> saveBlocked(const QString &keywordField);

} // namespace Orvane::MetadataBudgetChecks
