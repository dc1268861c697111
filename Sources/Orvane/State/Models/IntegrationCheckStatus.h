#pragma once

#include <QString>

#include <optional>

namespace Orvane {

// The outcome of a live check of one integration account's stored credentials.
struct IntegrationCheckStatus {
    enum class State { Verified, NotConfigured, NeedsAttention };

    State state = State::NotConfigured;
    // Whom the credentials belong to, with Verified.
    std::optional<QString> identity;
    // Why, with NeedsAttention.
    std::optional<QString> reason;

    bool operator==(const IntegrationCheckStatus &) const = default;
};

} // namespace Orvane
