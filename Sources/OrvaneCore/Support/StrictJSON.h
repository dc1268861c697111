#pragma once

#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

// A typed engine answer that does not have the expected shape. `path` names the failing
// member, for example "daily[3].date".
class DecodingError final : public OrvaneError {
public:
    DecodingError(QString path, const QString &problem);
    const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

// Reads one JSON object member by member: a required one missing, null or mistyped throws
// DecodingError at once; an optional one missing or null is none. Others are ignored.
class StrictObject final {
public:
    // Throws when `value` is not an object. `path` is where the object sits ("" for the root).
    explicit StrictObject(JSONValue value, QString path = {});

    QString string(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;
    bool boolean(const QString &key) const;
    // A JSON number without a fractional part, within the 64-bit range.
    std::int64_t integer(const QString &key) const;
    // Any JSON number.
    std::optional<double> optionalNumber(const QString &key) const;
    QStringList strings(const QString &key) const;
    StrictObject object(const QString &key) const;
    std::optional<StrictObject> optionalObject(const QString &key) const;
    // Every element must be an object; `read` turns each into a value, in order.
    template <typename Read>
    auto objects(const QString &key, Read read) const
        -> std::vector<decltype(read(std::declval<const StrictObject &>()))>;

    const QString &path() const { return m_path; }

private:
    QString memberPath(const QString &key) const;
    // The member, or none when it is missing or null.
    std::optional<JSONValue> present(const QString &key) const;
    JSONValue required(const QString &key) const;
    [[noreturn]] void mistyped(const QString &key, const char *expected) const;
    JSONValue::Array array(const QString &key) const;

    JSONValue m_value;
    QString m_path;
};

template <typename Read>
auto StrictObject::objects(const QString &key, Read read) const
    -> std::vector<decltype(read(std::declval<const StrictObject &>()))>
{
    const JSONValue::Array elements = array(key);
    std::vector<decltype(read(std::declval<const StrictObject &>()))> values;
    values.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
        values.push_back(read(StrictObject(elements[i], memberPath(key) + u'[' +
                                                              QString::number(i) + u']')));
    return values;
}

} // namespace Orvane
