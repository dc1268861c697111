/*
 * Turns dates and UUIDs into their stored JSON form and back, and reads typed members out of a
 * stored object. The mandatory reads of Reader go through required() and the optional ones through
 * present(), so both treat null as missing. Dates and UUIDs build on the number and text readers
 * and then the free functions, and failures name the key and the problem.
 */
#include "Storage/StoredForm.h"

#include <QRegularExpression>

#include <cmath>

namespace Orvane::StoredForm {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceMilliseconds = 978'307'200'000;

// Being [[noreturn]], it lets callers use the value right after their check. The two-argument
// arg() fills both places in one pass, so a key that contains "%2" is not itself expanded.
[[noreturn]] void unreadable(const QString &key, const char *problem)
{
    throw Unreadable(QStringLiteral("“%1” %2").arg(key, QString::fromLatin1(problem)));
}

} // namespace

JSONValue date(const QDateTime &date)
{
    // 978307201500 ms since 1970 becomes 1.5.
    return JSONValue(double(date.toMSecsSinceEpoch() - referenceMilliseconds) / 1000.0);
}

QDateTime dateFrom(double secondsSince2001)
{
    // Rounds because the product can land just below a whole millisecond, and truncating would
    // then lose one. 1.5 gives 1500.
    const auto milliseconds = qint64(std::llround(secondsSince2001 * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(referenceMilliseconds + milliseconds, Qt::UTC);
}

QString uuid(const QUuid &id)
{
    // QUuid writes lower case, while the stored form is upper case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFrom(const QString &text)
{
    // Checked first because QUuid::fromString() also takes other forms, such as one in braces.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}


Reader::Reader(const JSONValue &value) : m_value(value)
{
    if (!value.isObject())
        throw Unreadable(QStringLiteral("not an object"));
}

std::optional<JSONValue> Reader::present(const QString &key) const
{
    std::optional<JSONValue> member = m_value.find(key);
    // Only null counts as missing; empty text, 0 and false are values.
    if (member && member->isNull())
        return std::nullopt;
    return member;
}

JSONValue Reader::required(const QString &key) const
{
    std::optional<JSONValue> member = present(key);
    if (!member)
        unreadable(key, "is missing");
    return *member;
}

QString Reader::text(const QString &key) const
{
    const JSONValue member = required(key);
    if (!member.isString())
        unreadable(key, "is not text");
    return *member.string();
}

std::int64_t Reader::integer(const QString &key) const
{
    const double value = number(key);
    // 3.0 passes and 3.5 does not. The upper bound, 2^63, is itself excluded, being one more than
    // an int64 can hold, while -2^63 fits. The test must precede the cast, which is undefined for
    // values out of range.
    if (value != std::trunc(value) || value < -9223372036854775808.0
        || value >= 9223372036854775808.0)
        unreadable(key, "is not an integer");
    return std::int64_t(value);
}

double Reader::number(const QString &key) const
{
    const JSONValue member = required(key);
    // The type is tested first, as doubleValue() is dereferenced right after.
    if (!member.isNumber() || !std::isfinite(*member.doubleValue()))
        unreadable(key, "is not a number");
    return *member.doubleValue();
}

QDateTime Reader::date(const QString &key) const
{
    return dateFrom(number(key));
}

QUuid Reader::uuid(const QString &key) const
{
    // Three failures stay distinct: an absent key "is missing", a number "is not text" and
    // malformed text "is not a UUID".
    std::optional<QUuid> id = uuidFrom(text(key));
    if (!id)
        unreadable(key, "is not a UUID");
    return *id;
}

JSONValue::Array Reader::array(const QString &key) const
{
    const JSONValue member = required(key);
    if (!member.isArray())
        unreadable(key, "is not an array");
    // The elements are not checked here; that is left to the caller.
    return member.arrayValue();
}

std::optional<QString> Reader::optionalText(const QString &key) const
{
    std::optional<JSONValue> member = present(key);
    if (!member)
        return std::nullopt;
    if (!member->isString())
        unreadable(key, "is not text");
    return member->string();
}

std::optional<bool> Reader::optionalBool(const QString &key) const
{
    std::optional<JSONValue> member = present(key);
    if (!member)
        return std::nullopt;
    // The text "true" or the number 1 is refused, not converted.
    if (!member->isBool())
        unreadable(key, "is not a boolean");
    return member->boolValue();
}

std::optional<double> Reader::optionalNumber(const QString &key) const
{
    std::optional<JSONValue> member = present(key);
    if (!member)
        return std::nullopt;
    if (!member->isNumber() || !std::isfinite(*member->doubleValue()))
        unreadable(key, "is not a number");
    return member->doubleValue();
}

} // namespace Orvane::StoredForm
