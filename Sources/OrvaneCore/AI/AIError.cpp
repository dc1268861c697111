/*
 * Turns failed provider requests into AIError values that pair a ready-made user message with the
 * data behind it. An HTTP answer goes through classify, which extracts and redacts the provider's
 * message, then picks a factory method by status and by words found in the body; a 429 also has
 * its wait read from the headers by retryAfter. Failures without an HTTP answer take another path:
 * map reduces network exceptions to the offline error, and refused tells a server on the local
 * network from one on the internet. The helpers at the top read JSON text, dates and host
 * addresses for these methods.
 */
#include "AI/AIError.h"

#include "Support/CancellationToken.h"
#include "Secrets/Redactor.h"
#include "Support/JSONValue.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include <arpa/inet.h>

namespace Orvane {

namespace {

const QString kSettings = QStringLiteral("Settings → AI");

// Accepts numbers as well as strings, since an error code may be either in JSON. Objects, arrays,
// booleans and null give nullopt, which lets classify try the next place.
std::optional<QString> textValue(const JSONValue &value)
{
    if (value.isString() || value.isNumber())
        return value.string();
    return std::nullopt;
}

// The search is case-sensitive: classify lowercases its text first, so the words passed in must be
// lower case.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// Infinity and NaN are refused because the result is used as a waiting time.
std::optional<double> decimal(const QString &text)
{
    const std::optional<double> number = JSONValue::readNumber(text.trimmed());
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// "EEE, dd MMM yyyy HH:mm:ss zzz" in the POSIX locale, as HTTP dates are written.
std::optional<QDateTime> httpDate(const QString &text)
{
    // The weekday is checked for its shape only and is not compared with the date.
    static const QRegularExpression format(QStringLiteral(
        "^([A-Za-z]{3}), (\\d{2}) ([A-Za-z]{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) (\\S+)$"));
    const QRegularExpressionMatch match = format.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    // indexOf gives -1 for an unknown name, so adding 1 makes 0 the failure value: "Mar" is at
    // index 2 and becomes 3, "Foo" becomes 0.
    const int month = int(months.indexOf(match.captured(3).toLower())) + 1;
    if (month == 0)
        return std::nullopt;
    const QDate date(match.captured(4).toInt(), month, match.captured(2).toInt());
    const QTime time(match.captured(5).toInt(), match.captured(6).toInt(),
                     match.captured(7).toInt());
    // The pattern checks digits, not ranges, so 31 Feb or 25:00:00 gets this far and is refused
    // here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    const QString zone = match.captured(8);
    int offsetSeconds = 0;
    static const QRegularExpression numericZone(QStringLiteral("^([+-])(\\d{2}):?(\\d{2})$"));
    if (const QRegularExpressionMatch numeric = numericZone.match(zone); numeric.hasMatch()) {
        // Hours and minutes share the sign: "-0530" gives (5 * 3600 + 30 * 60) * -1 = -19800
        // seconds.
        offsetSeconds = (numeric.captured(2).toInt() * 3600 + numeric.captured(3).toInt() * 60) *
                        (numeric.captured(1) == QLatin1String("-") ? -1 : 1);
    } else if (zone != QLatin1String("GMT") && zone != QLatin1String("UTC") &&
               zone != QLatin1String("Z")) {
        const QTimeZone named(zone.toLatin1());
        if (!named.isValid())
            return std::nullopt;
        return QDateTime(date, time, named);
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds));
}

// An address on this computer or the local network: loopback, private (10/8, 172.16/12,
// 192.168/16, fc00::/7, the old fec0::/10) and link-local (169.254/16, fe80::/10); an IPv6
// address that carries an IPv4 one is judged by that.
bool isLocalIPv4(const unsigned char *b)
{
    // Masking with 0xf0 keeps the upper four bits, so a second byte of 16 to 31 passes: 172.20
    // matches because 20 & 0xf0 is 16, while 172.32 gives 32 and does not.
    return b[0] == 127 || b[0] == 10 || (b[0] == 172 && (b[1] & 0xf0) == 16) ||
           (b[0] == 192 && b[1] == 168) || (b[0] == 169 && b[1] == 254);
}

// Has three outcomes: nullopt means the host is not an address literal at all, which isLocalHost
// must tell apart from false, a literal that is not local.
std::optional<bool> isLocalAddress(const QString &host)
{
    const QByteArray text = host.toLatin1();
    unsigned char bytes[16];
    if (::inet_pton(AF_INET, text.constData(), bytes) == 1)
        return isLocalIPv4(bytes);
    if (::inet_pton(AF_INET6, text.constData(), bytes) != 1)
        return std::nullopt;
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static constexpr unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::equal(mapped, mapped + 12, bytes))
        return isLocalIPv4(bytes + 12);
    // The mask 0xfe lets both fc and fd through. With 0xc0 only the top two bits of the second
    // byte count: 0x80 covers fe80 to febf and 0xc0 covers fec0 to feff.
    return std::equal(loopback, loopback + 16, bytes) || (bytes[0] & 0xfe) == 0xfc ||
           (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80) ||
           (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0xc0);
}

// A host on this computer or the local network: a local address (above), "localhost" and its
// subdomains, ".local" names and names of a single label.
bool isLocalHost(const QString &host)
{
    // Literals must be settled before the name rules: 2001:db8::1 contains no dot and would
    // otherwise pass as a single-label local name.
    if (const std::optional<bool> address = isLocalAddress(host))
        return *address;
    const QString name = host.toLower();
    return !name.isEmpty() && (name == QLatin1String("localhost") ||
                               name.endsWith(QLatin1String(".localhost")) ||
                               name.endsWith(QLatin1String(".local")) ||
                               !name.contains(QLatin1Char('.')));
}

} // namespace

AIError::AIError(Kind kind, std::optional<AIProviderID> provider, QString description)
    : OrvaneError(std::move(description)), m_kind(kind), m_provider(provider)
{
}

AIError AIError::noKey(AIProviderID provider)
{
    return AIError(Kind::NoKey, provider,
                   "Add your " + provider.displayName() + " API key in " + kSettings + ".");
}

AIError AIError::unauthorized(AIProviderID provider)
{
    return AIError(Kind::Unauthorized, provider,
                   "Your " + provider.displayName() +
                       " API key was rejected (401). Check or replace it in " + kSettings + ".");
}

// The retry count in the text is fixed and does not come from an argument. retryAfter is kept as
// data for the caller and does not appear in the message.
AIError AIError::rateLimited(AIProviderID provider, std::optional<double> retryAfter)
{
    AIError error(Kind::RateLimited, provider,
                  provider.displayName() +
                      " is rate limiting your key (429). We retried 3 times. Wait a minute, or "
                      "switch provider in " +
                      kSettings + ".");
    error.m_retryAfter = retryAfter;
    return error;
}

AIError AIError::toolsUnsupported(AIProviderID provider, const QString &model)
{
    AIError error(Kind::ToolsUnsupported, provider,
                  model + " on " + provider.displayName() +
                      " can't use tools, which Orvane chat needs. Pick another model in " +
                      kSettings + ".");
    error.m_model = model;
    return error;
}

AIError AIError::modelNotFound(AIProviderID provider, const QString &model)
{
    AIError error(Kind::ModelNotFound, provider,
                  provider.displayName() + " doesn't offer the model “" + model +
                      "” to your key. Pick another model in " + kSettings + ".");
    error.m_model = model;
    return error;
}

AIError AIError::noCredits(AIProviderID provider)
{
    const QString name = provider.displayName();
    return AIError(Kind::NoCredits, provider,
                   "Your " + name + " account is out of credits or over its spend limit. Add "
                                    "credits on " +
                       name + "'s site.");
}

AIError AIError::overloaded(AIProviderID provider)
{
    return AIError(Kind::Overloaded, provider,
                   provider.displayName() + " is overloaded right now. Try again in a minute.");
}

AIError AIError::http(AIProviderID provider, int status, const QString &message)
{
    AIError error(Kind::Http, provider,
                  provider.displayName() + " error " + QString::number(status) + ": " + message);
    error.m_status = status;
    error.m_message = message;
    return error;
}

AIError AIError::stream(AIProviderID provider, const QString &message)
{
    AIError error(Kind::Stream, provider, provider.displayName() + " stream error: " + message);
    error.m_message = message;
    return error;
}

AIError AIError::offline()
{
    return AIError(Kind::Offline, std::nullopt,
                   QStringLiteral("No network connection. Check your internet and try again."));
}

AIError AIError::refused(const QUrl &endpoint)
{
    if (!isLocalHost(endpoint.host()))
        return offline();
    const QString named = endpoint
                              .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                        QUrl::RemoveQuery | QUrl::RemoveFragment)
                              .toString();
    AIError error(Kind::Offline, std::nullopt,
                  named + " refused the connection. Check that the AI server there is running, "
                          "or change the endpoint in " +
                      kSettings + ".");
    error.m_message = named;
    return error;
}

// The switch has no default, so a compiler can warn when a new kind is added without a decision
// here; the return after it covers values outside the enum.
bool AIError::opensSettings() const
{
    switch (m_kind) {
    case Kind::NoKey:
    case Kind::Unauthorized:
    case Kind::RateLimited:
    case Kind::ToolsUnsupported:
    case Kind::ModelNotFound:
    case Kind::NoCredits:
        return true;
    case Kind::Overloaded:
    case Kind::Http:
    case Kind::Stream:
    case Kind::Offline:
        return false;
    }
    return false;
}

// The description is left out because it is built from these fields. offline() and a local
// refused() share a kind and have no provider, so m_message is what tells them apart.
bool AIError::operator==(const AIError &other) const
{
    return m_kind == other.m_kind && m_provider == other.m_provider &&
           m_retryAfter == other.m_retryAfter && m_model == other.m_model &&
           m_status == other.m_status && m_message == other.m_message;
}

// The checks run from specific to general and the first match wins, so their order matters.
// Rejected keys come first, whatever the status, then credits, rate limit and overload, then the
// tool and model problems of 400, 404 and 422. Whatever is left becomes an http error with the
// redacted detail. The key is used for redaction only.
AIError AIError::classify(AIProviderID provider, int status, const AIHeaders &headers,
                          const QString &body, const QString &model,
                          const std::optional<QString> &key)
{
    // The message: the error's own message where the body names one, else the whole body.
    QString message = body;
    // Declared outside the try because the search text below reads it even when parsing fails; it
    // then keeps its default value and the raw body supplies the words.
    JSONValue errorValue;
    try {
        const JSONValue parsed = JSONValue::parse(body);
        errorValue = parsed["error"];
        // Tries three shapes in turn: {"error":{"message":"m"}}, {"error":"m"} and
        // {"message":"m"}.
        if (const std::optional<QString> text = textValue(errorValue["message"]))
            message = *text;
        else if (const std::optional<QString> text = textValue(errorValue))
            message = *text;
        else if (const std::optional<QString> text = textValue(parsed["message"]))
            message = *text;
    } catch (const JSONParseError &) {
    }
    // Redacted before the cut too, so a key that straddles it cannot leave its head behind.
    const QString detail =
        Redactor::redact(Redactor::redact(message, key).left(600), key).trimmed();

    // The telling word may sit in a field not extracted above, so the code, status, type and the
    // first 2000 characters of the raw body are searched too. This text is only matched against;
    // the user sees detail.
    const QString haystack = (detail + ' ' + textValue(errorValue["code"]).value_or(QString()) +
                              ' ' + textValue(errorValue["status"]).value_or(QString()) + ' ' +
                              textValue(errorValue["type"]).value_or(QString()) + ' ' +
                              body.left(2000))
                                 .toLower();

    // The words are checked beside the status because a rejected key can arrive under another one:
    // a 400 whose body holds API_KEY_INVALID must end here, before the 400 branch below.
    if (status == 401 || containsAny(haystack, {"api_key_invalid", "invalid_api_key"}))
        return unauthorized(provider);
    if (status == 402)
        return noCredits(provider);
    if (status == 429) {
        // An exhausted quota can also arrive as 429, and waiting does not cure it, so it is
        // separated from a true rate limit.
        if (containsAny(haystack, {"insufficient_quota", "credit_balance", "spend_limit",
                                   "usage_limit_exceeded"}))
            return noCredits(provider);
        return rateLimited(provider, retryAfter(headers));
    }
    if (status == 503 || status == 529)
        return overloaded(provider);
    if (status == 400 || status == 404 || status == 422) {
        // Both a tool word and a refusal word are needed: "this model does not support tools" has
        // "tool" and "support". This precedes the model check, which would otherwise claim every
        // 404.
        const bool namesTools = containsAny(haystack, {"tool", "function call", "function_call",
                                                       "functioncalling", "function calling"});
        if (namesTools &&
            containsAny(haystack, {"support", "not enabled", "not available", "no endpoints"}))
            return toolsUnsupported(provider, model);
        // A 404 is enough by itself, while 400 and 422 also need wording about a missing model;
        // without it they fall through to http.
        if (status == 404 || haystack.contains(QLatin1String("model_not_found")) ||
            (haystack.contains(QLatin1String("model")) &&
             haystack.contains(QLatin1String("not found"))) ||
            containsAny(haystack, {"does not exist", "is not a valid model"}))
            return modelNotFound(provider, model);
    }
    // Other 403 answers stay http errors; only Gemini's report of a leaked key is treated as a
    // rejected key, which sends the user to the settings.
    if (status == 403 && provider == AIProviderID::Gemini &&
        haystack.contains(QLatin1String("leaked")))
        return unauthorized(AIProviderID::Gemini);
    return http(provider, status, detail.isEmpty() ? QStringLiteral("No details.") : detail);
}

std::optional<double> AIError::retryAfter(const AIHeaders &headers)
{
    return retryAfter(headers, QDateTime::currentDateTimeUtc());
}

std::optional<double> AIError::retryAfter(const AIHeaders &headers, const QDateTime &now)
{
    // The millisecond header wins when readable: "1500" gives 1.5 seconds. An unreadable value
    // does not end the search but falls through to retry-after.
    const auto milliseconds = headers.find(QStringLiteral("retry-after-ms"));
    if (milliseconds != headers.end()) {
        if (const std::optional<double> value = decimal(milliseconds->second))
            return *value / 1000.0;
    }
    const auto seconds = headers.find(QStringLiteral("retry-after"));
    if (seconds == headers.end())
        return std::nullopt;
    // A plain number is taken as seconds; otherwise the value is tried as a date. With now at
    // 12:00:00, a date of 12:00:30 gives 30.0 and one already past gives 0.0 rather than a
    // negative wait.
    if (const std::optional<double> value = decimal(seconds->second))
        return value;
    if (const std::optional<QDateTime> date = httpDate(seconds->second))
        return std::max(0.0, double(now.msecsTo(*date)) / 1000.0);
    return std::nullopt;
}

// An exception_ptr can be inspected only by rethrowing it, so the pointer must not be null. What
// is not converted is returned as the same pointer, keeping its type and content.
std::exception_ptr AIError::map(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError &failure) {
        switch (failure.code()) {
        case NetworkFailure::ConnectionRefusedError:
        case NetworkFailure::RemoteHostClosedError:
        case NetworkFailure::HostNotFoundError:
        case NetworkFailure::TimeoutError:
        // Only the transfer time-out aborts a reply without the caller cancelling it.
        case NetworkFailure::OperationCanceledError:
        case NetworkFailure::SslHandshakeFailedError:
        case NetworkFailure::TemporaryNetworkFailureError:
        case NetworkFailure::NetworkSessionFailedError:
        case NetworkFailure::BackgroundRequestNotAllowedError:
        case NetworkFailure::ProxyConnectionRefusedError:
        case NetworkFailure::ProxyConnectionClosedError:
        case NetworkFailure::ProxyNotFoundError:
        case NetworkFailure::ProxyTimeoutError:
            return std::make_exception_ptr(offline());
        default:
            return error;
        }
    } catch (...) {
        return error;
    }
}

} // namespace Orvane
