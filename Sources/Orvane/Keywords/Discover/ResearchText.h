#pragma once

#include <QString>

#include <optional>

namespace Orvane::ResearchText {

// An engine label as a heading: "—" when missing, underscores as spaces, each word
// capitalised ("very_hard" reads "Very Hard").
QString displayLabel(const std::optional<QString> &label);

} // namespace Orvane::ResearchText
