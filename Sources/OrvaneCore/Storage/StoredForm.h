#pragma once

#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Orvane {

// The JSON form in which the state keeps its records in the user defaults, which the agent
// reads too: objects keyed by field name, dates as seconds since 2001-01-01 00:00:00 UTC, UUIDs
// as upper-case text, absent optional fields left out. Reading is strict (a plain decoder's
// rules, unlike the lenient readers of engine answers): a missing or mistyped mandatory member
// makes the whole value unreadable.
namespace StoredForm {

// A stored value that does not have its record's shape.
class Unreadable final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// Dates keep millisecond precision, so a value this code wrote reads back and writes again
// unchanged.
JSONValue date(const QDateTime &date);
QDateTime dateFrom(double secondsSince2001);
// 8-4-4-4-12 hexadecimal digits, upper case.
QString uuid(const QUuid &id);
// The same form in either case; nothing else (no braces, no other lengths).
std::optional<QUuid> uuidFrom(const QString &text);


// The members of one stored object. Every mandatory reader throws Unreadable; the optional
// ones read a missing member or null as none and throw on another type.
class Reader final {
public:
    explicit Reader(const JSONValue &value);

    QString text(const QString &key) const;
    std::int64_t integer(const QString &key) const;
    double number(const QString &key) const;
    QDateTime date(const QString &key) const;
    QUuid uuid(const QString &key) const;
    JSONValue::Array array(const QString &key) const;

    std::optional<QString> optionalText(const QString &key) const;
    std::optional<bool> optionalBool(const QString &key) const;
    std::optional<double> optionalNumber(const QString &key) const;

private:
    std::optional<JSONValue> present(const QString &key) const;
    JSONValue required(const QString &key) const;

    JSONValue m_value;
};

// Lists of records with `JSONValue encode() const` and `static std::optional<T> decode(const
// JSONValue &)`; one unreadable element makes the whole list unreadable.
template <typename T> JSONValue encodeList(const QList<T> &values)
{
    JSONValue::Array elements;
    elements.reserve(values.size());
    for (const T &value : values)
        elements.push_back(value.encode());
    return JSONValue(std::move(elements));
}

template <typename T> std::optional<QList<T>> decodeList(const JSONValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> decoded;
    for (const JSONValue &element : value.arrayValue()) {
        std::optional<T> record = T::decode(element);
        if (!record)
            return std::nullopt;
        decoded.append(std::move(*record));
    }
    return decoded;
}

} // namespace StoredForm

} // namespace Orvane
