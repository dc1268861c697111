#pragma once

#include <QString>

#include <utility>
#include <vector>

// The labels the reviews screen shows for the keys of the engine's review themes.
namespace Orvane::ReviewThemes {

// Key and label, in the screen's order.
const std::vector<std::pair<QString, QString>> &labels();
// A key outside the table reads with spaces for underscores and its first letter upper-cased.
QString label(const QString &key);

} // namespace Orvane::ReviewThemes
