#pragma once

#include "AI/AIProviderID.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace Orvane {

// The API base addresses of the providers, to which the clients append their request paths.
// Tests point a provider at a local server with `setOverride`; nothing else sets it.
namespace AIEndpoints {

// The override when set, else the provider's own host (none for the compatible endpoint,
// whose address the user configures).
QUrl base(AIProviderID provider);
QUrl productionBase(AIProviderID provider);
void setOverride(AIProviderID provider, const std::optional<QUrl> &base);

// The base with one more path piece, joined by exactly one slash. The piece is taken as
// already percent-encoded; a query in it stays a query.
QUrl appending(const QUrl &base, const QString &encodedPiece);

} // namespace AIEndpoints

// Server-sent-event lines as the clients read them.
namespace AISSE {

// The payload of a "data:" line with surrounding spaces and tabs trimmed, or none for every
// other line (event names, comments, blank separators).
std::optional<QString> data(const QString &line);
// That payload parsed as JSON, or none when it is absent or not JSON.
std::optional<JSONValue> json(const QString &line);

} // namespace AISSE

} // namespace Orvane
