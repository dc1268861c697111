#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// Turns what a user types or pastes (an app id or an App Store link) into an app id.
class AppRef final {
public:
    // A positive whole number, else the digits after the first "id" followed by at least five
    // digits, as in App Store links.
    static std::optional<std::int64_t> parseID(const QString &text);
};

} // namespace Orvane
