#pragma once

#include <QString>

#include <optional>

namespace Orvane::ResearchText {

// An engine word as the research screens show it: "—" when missing, every "_" a space, each
// space-separated word with its first letter upper case and the rest lower case ("very_hard"
// reads "Very Hard"). An empty text stays empty.
QString displayLabel(const std::optional<QString> &text);

} // namespace Orvane::ResearchText
