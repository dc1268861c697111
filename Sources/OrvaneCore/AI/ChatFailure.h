#pragma once

#include "Support/JSONValue.h"
#include "Errors/UserFacingError.h"

#include <QString>

#include <optional>

namespace Orvane {

// One failed engine tool result of a chat turn, made presentable: the failure's own message, the
// user-facing error for its card, and the account connection it is about (App Store Connect,
// Apple Ads, RevenueCat or Superwall), if any. Pure values; nothing here fails.
struct ChatFailure {
    QString reason;
    UserFacingError presentation;
    std::optional<QString> providerID;   // "asc", "apple_ads", "revenuecat", "superwall"
    std::optional<QString> providerName; // present exactly when providerID is

    bool operator==(const ChatFailure &) const = default;

    // Classifies one failed tool result (its text, and the tool's name, which may be empty).
    ChatFailure(const std::optional<QString> &result, const QString &tool);

    static QString disconnectedNotice();
    static QString fallbackReason();
    static QString appStoreConnectMarker();

    // The plain text of a canonical "tool_result" block's content.
    static QString text(const JSONValue &block);
    // Whether the block is an error saying App Store Connect isn't connected: the turn stops.
    static bool endsTurn(const JSONValue &block);

    bool isMissingAppStoreConnect() const { return reason.contains(appStoreConnectMarker()); }
};

} // namespace Orvane
