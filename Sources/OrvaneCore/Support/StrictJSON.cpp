/*
 * Reads typed members out of a JSON object and turns any mismatch into an error that names the
 * place. Readers fetch a member through required() or present(), check its type, and only then
 * take the value out. Nested objects and list elements carry their parent's path with their own
 * key or index added, so a failure deep inside is still named from the root.
 */
#include "Support/StrictJSON.h"

#include <cmath>

namespace Orvane {

namespace {

QString shown(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("the answer") : path;
}

} // namespace

// The base class is initialised before m_path, so the message is built while `path` still holds
// its text; the move comes after.
DecodingError::DecodingError(QString path, const QString &problem)
    : OrvaneError(QStringLiteral("The data could not be read: %1 %2.").arg(shown(path), problem)),
      m_path(std::move(path))
{
}

StrictObject::StrictObject(JSONValue value, QString path)
    : m_value(std::move(value)), m_path(std::move(path))
{
    if (!m_value.isObject())
        throw DecodingError(m_path, QStringLiteral("is not an object"));
}

// At the root the key stands alone, without a leading dot: "date" there, but "daily[3].date"
// inside "daily[3]".
QString StrictObject::memberPath(const QString &key) const
{
    return m_path.isEmpty() ? key : m_path + u'.' + key;
}

// A null member is folded into a missing one here, so required() rejects both and the optional
// readers return none for both.
std::optional<JSONValue> StrictObject::present(const QString &key) const
{
    std::optional<JSONValue> member = m_value.find(key);
    if (member && member->isNull())
        return std::nullopt;
    return member;
}

JSONValue StrictObject::required(const QString &key) const
{
    std::optional<JSONValue> member = present(key);
    if (!member)
        throw DecodingError(memberPath(key), QStringLiteral("is missing"));
    return *member;
}

// Never returns, which is why callers may dereference the value straight after their type check.
void StrictObject::mistyped(const QString &key, const char *expected) const
{
    throw DecodingError(memberPath(key), QStringLiteral("is not %1").arg(QLatin1String(expected)));
}

QString StrictObject::string(const QString &key) const
{
    const JSONValue member = required(key);
    if (!member.isString())
        mistyped(key, "a text");
    return *member.string();
}

std::optional<QString> StrictObject::optionalString(const QString &key) const
{
    const std::optional<JSONValue> member = present(key);
    if (!member)
        return std::nullopt;
    // Optional covers absence only: a member that is there with another type still throws.
    if (!member->isString())
        mistyped(key, "a text");
    return member->string();
}

bool StrictObject::boolean(const QString &key) const
{
    const JSONValue member = required(key);
    if (!member.isBool())
        mistyped(key, "true or false");
    return *member.boolValue();
}

std::int64_t StrictObject::integer(const QString &key) const
{
    const JSONValue member = required(key);
    if (!member.isNumber())
        mistyped(key, "a whole number");
    const double number = *member.doubleValue();
    // 2^63 itself is out of range; every double below it in magnitude converts exactly.
    constexpr double limit = 9223372036854775808.0;
    // Tested before the cast, which is undefined for a value that doesn't fit. 3.0 passes as 3,
    // 3.5 differs from its truncation and fails, and -2^63 is allowed because the type holds it.
    if (!std::isfinite(number) || number != std::trunc(number) || number >= limit ||
        number < -limit)
        mistyped(key, "a whole number");
    return static_cast<std::int64_t>(number);
}

std::optional<double> StrictObject::optionalNumber(const QString &key) const
{
    const std::optional<JSONValue> member = present(key);
    if (!member)
        return std::nullopt;
    if (!member->isNumber())
        mistyped(key, "a number");
    return member->doubleValue();
}

JSONValue::Array StrictObject::array(const QString &key) const
{
    const JSONValue member = required(key);
    if (!member.isArray())
        mistyped(key, "a list");
    return member.arrayValue();
}

QStringList StrictObject::strings(const QString &key) const
{
    const JSONValue::Array elements = array(key);
    QStringList texts;
    texts.reserve(qsizetype(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
        // The index goes into the path, so a number in second place under "tags" is reported as
        // "tags[1]".
        if (!elements[i].isString())
            throw DecodingError(memberPath(key) + u'[' + QString::number(i) + u']',
                                QStringLiteral("is not a text"));
        texts.append(*elements[i].string());
    }
    return texts;
}

// required() reports a missing member and the constructor one that is no object, both under the
// same path.
StrictObject StrictObject::object(const QString &key) const
{
    return StrictObject(required(key), memberPath(key));
}

std::optional<StrictObject> StrictObject::optionalObject(const QString &key) const
{
    std::optional<JSONValue> member = present(key);
    if (!member)
        return std::nullopt;
    return StrictObject(*member, memberPath(key));
}

} // namespace Orvane
