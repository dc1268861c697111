#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <optional>

namespace Orvane {

// Server-sent-event lines as the provider clients read them.
namespace AISSE {

// The payload of a "data:" line with surrounding spaces and tabs trimmed, or none for every
// other line (event names, comments, blank separators).
std::optional<QString> data(const QString &line);
// That payload parsed as JSON, or none when it is absent or not JSON.
std::optional<JSONValue> json(const QString &line);

} // namespace AISSE

} // namespace Orvane
