/*
 * Turns the text of a failed tool result into a reason to show, an error code and, where the
 * wording allows, the account connection it concerns. The constructor parses the text, picks the
 * message and then searches lower-cased words for a connection. endsTurn runs a stored block
 * through the same constructor and asks whether App Store Connect is what is not connected. The
 * connection must be settled before that question, because its answer depends on providerID.
 */
#include "AI/ChatFailure.h"

#include <QStringList>

#include <initializer_list>

namespace Orvane {

namespace {

// Matches case exactly, so callers pass lower-cased text and lower-case words.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

std::optional<JSONValue> parsed(const QString &raw)
{
    try {
        return JSONValue::parse(raw);
    } catch (const JSONParseError &) {
        return std::nullopt;
    }
}

QString failureMessage(const std::optional<JSONValue> &json, const QString &raw)
{
    // The most specific message wins: {"error":{"message":"No key"}} and {"error":"No key"} both
    // give "No key". JSON with none of these members is returned as its raw text.
    if (json) {
        const JSONValue error = (*json)["error"];
        if (std::optional<QString> message = error["message"].string())
            return *message;
        if (std::optional<QString> message = error.string())
            return *message;
        if (std::optional<QString> message = (*json)["message"].string())
            return *message;
    }
    if (!raw.isEmpty())
        return raw;
    return ChatFailure::fallbackReason();
}

struct Connection {
    const char *id;
    const char *name;
};

std::optional<Connection> connectionOf(const QString &failureText, const QString &extendedText)
{
    // Tested before the general list because phrases such as "map the selected" are not on it and
    // would otherwise name no connection. The tool's name is not searched here.
    if (failureText.contains(QLatin1String("superwall")) &&
        containsAny(failureText,
                    {"connect", "map the selected", "key", "data:read", "all projects", "revoked"}))
        return Connection{"superwall", "Superwall"};
    // Without a sign of a login or access problem no connection is named, even when the tool
    // clearly belongs to one.
    if (!containsAny(failureText,
                     {"not configured", "not_configured", "not connected", "isn't connected",
                      "missing credentials", "missing api key", "api key is missing",
                      "unauthorized", "authentication", "invalid api key", "invalid credentials",
                      "expired token", "no access", "not accessible", "401", "403"}))
        return std::nullopt;
    // Here the tool's name counts too: "401" from get_my_reviews names App Store Connect. The
    // order decides when a text mentions several services.
    if (containsAny(extendedText,
                    {"app_store_connect", "app store connect", "get_my_listing", "get_my_reviews",
                     "propose_listing_change", "propose_review_reply", "get_release_status"}))
        return Connection{"asc", "App Store Connect"};
    if (containsAny(extendedText, {"apple_ads", "apple ads", "apple-ads"}))
        return Connection{"apple_ads", "Apple Ads"};
    if (extendedText.contains(QLatin1String("revenuecat")))
        return Connection{"revenuecat", "RevenueCat"};
    return std::nullopt;
}

} // namespace

QString ChatFailure::disconnectedNotice()
{
    return QStringLiteral("I stopped here because App Store Connect isn't connected. Connect it, "
                          "then send your request again.");
}

QString ChatFailure::fallbackReason()
{
    return QStringLiteral("The request failed without a reason. Try again.");
}

QString ChatFailure::appStoreConnectMarker()
{
    // isMissingAppStoreConnect searches the reason for these exact words, so changing them changes
    // which results without the authentication code stop a turn.
    return QStringLiteral("App Store Connect isn't connected");
}

ChatFailure::ChatFailure(const std::optional<QString> &result, const QString &tool)
{
    const QString raw = result.value_or(QString()).trimmed();
    const std::optional<JSONValue> json = parsed(raw);
    reason = failureMessage(json, raw);
    // Built from the whole result, not from the extracted reason.
    presentation = UserFacingError::fromRaw(raw.isEmpty() ? fallbackReason() : raw);

    const JSONValue error = json ? (*json)["error"] : JSONValue();
    if (error["code"].isString())
        code = error["code"].string();
    // The code and hint are searched along with the reason: AUTHENTICATION_REQUIRED, lower-cased,
    // matches "authentication" even when the message says nothing of a login.
    const QString failureText = (reason + QLatin1Char(' ') + error["code"].stringOr(QString()) +
                                 QLatin1Char(' ') + error["hint"].stringOr(QString()))
                                    .toLower();
    const QString extendedText = failureText + QLatin1Char(' ') + tool.toLower();
    if (std::optional<Connection> connection = connectionOf(failureText, extendedText)) {
        providerID = QString::fromLatin1(connection->id);
        providerName = QString::fromLatin1(connection->name);
    }
}

QString ChatFailure::text(const JSONValue &block)
{
    if (!block.isObject() || block.count() == 0)
        return {};
    const std::optional<JSONValue> content = block.find(QStringLiteral("content"));
    if (!content)
        return {};
    // The dereference relies on string() giving a text for numbers as well.
    if (content->isString() || content->isNumber())
        return *content->string();
    if (!content->isArray())
        return {};
    QStringList texts;
    for (const JSONValue &element : content->arrayValue()) {
        if (!element.isObject())
            continue;
        if (std::optional<QString> text = element["text"].string())
            texts.append(*text);
    }
    return texts.join(QLatin1Char('\n'));
}

bool ChatFailure::isMissingAppStoreConnect() const
{
    // With this code the connection alone decides, and the marker is not consulted: an error that
    // names Apple Ads does not count. Any other code, or none, falls through to the marker.
    if (code == QLatin1String("AUTHENTICATION_REQUIRED"))
        return !providerID || providerID == QLatin1String("asc");
    return reason.contains(appStoreConnectMarker());
}

bool ChatFailure::endsTurn(const JSONValue &block)
{
    // Only the boolean true counts as an error; the text "true" does not.
    if (!block.isObject() || block.count() == 0 || block["is_error"] != JSONValue(true))
        return false;
    // No tool name is passed, so only the result's own words can name a connection.
    return ChatFailure(text(block), QString()).isMissingAppStoreConnect();
}

} // namespace Orvane
