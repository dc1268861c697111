#pragma once

#include "Support/JSONValue.h"
#include "Errors/UserFacingError.h"

#include <QString>

#include <optional>

namespace Orvane {

// One failed engine tool result of a chat turn, made presentable: its message, the error for its
// card and the account integration it is about, if any.
struct ChatFailure {
    QString reason;
    UserFacingError presentation;
    std::optional<QString> providerID;   // "asc", "apple_ads", "revenuecat", "superwall"
    std::optional<QString> providerName; // present exactly when providerID is
    // The engine's error code ("AUTHENTICATION_REQUIRED" ...), when the result carries one.
    std::optional<QString> code;

    bool operator==(const ChatFailure &) const = default;

    // `tool` may be empty.
    ChatFailure(const std::optional<QString> &result, const QString &tool);

    static QString disconnectedNotice();
    static QString fallbackReason();
    static QString appStoreConnectMarker();

    // The plain text of a "tool_result" block's content.
    static QString text(const JSONValue &block);
    // An error saying App Store Connect isn't connected stops the turn.
    static bool endsTurn(const JSONValue &block);

    // By the engine's code: a login the engine needs and no other connection named. A result
    // without a code counts when it says so in the marker's words.
    bool isMissingAppStoreConnect() const;
};

} // namespace Orvane
