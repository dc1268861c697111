#pragma once

#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QString>

#include <array>
#include <optional>

// What the user typed to validate an app idea, checked and turned into the arguments of the
// engine's opportunity tool. The caller adds "country".
namespace Orvane::OpportunityInput {

enum class Kind { Description, Keywords };

inline constexpr std::array<Kind, 2> allKinds = {Kind::Description, Kind::Keywords};
QString rawValue(Kind kind);
std::optional<Kind> kind(const QString &rawValue);

// A refused input; its description is the message to show instead of calling the engine.
class InvalidInput final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
    const QString &message() const { return description(); }
};

// {"input_kind": the kind's raw text, "seeds": the terms, or the one trimmed description}.
// Lengths count UTF-16 code units. Throws InvalidInput.
JSONValue::Object arguments(const QString &input, Kind kind);

} // namespace Orvane::OpportunityInput
