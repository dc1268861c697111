#pragma once

#include "Support/OrvaneError.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace Orvane {

class JSONValue;

// Thrown by JSONValue::parse; its description is the parser's own message.
class JSONParseError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// The one in-memory form of JSON: null, bool, number (always a double), string, array, object.
// Immutable; copies share their payload. Keys are matched by canonical equivalence (NFC).
// A repeated key, also one repeated in another NFC spelling, keeps its last value.
class JSONValue final {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value);
    JSONValue(double value);
    JSONValue(int value) : JSONValue(double(value)) {}
    JSONValue(long value) : JSONValue(double(value)) {}
    JSONValue(long long value) : JSONValue(double(value)) {}
    JSONValue(unsigned value) : JSONValue(double(value)) {}
    JSONValue(unsigned long value) : JSONValue(double(value)) {}
    JSONValue(unsigned long long value) : JSONValue(double(value)) {}
    JSONValue(QString value);
    JSONValue(const char *utf8) : JSONValue(QString::fromUtf8(utf8)) {}
    JSONValue(Array elements);
    JSONValue(Object members);

    static JSONValue array(std::initializer_list<JSONValue> elements);
    static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members);

    // Parses UTF-8 JSON text; a bare scalar is valid. Throws JSONParseError.
    static JSONValue parse(const QByteArray &utf8);
    static JSONValue parse(const QString &text);
    static JSONValue parse(const char *data, size_t length);

    // Anything that is not JSON becomes null, element by element.
    static JSONValue fromVariant(const QVariant &value);
    QVariant toVariant() const;

    // Compact JSON text: integral numbers without a fraction, non-finite numbers as null.
    // Built objects write their members in key order; parsed ones in their document's order.
    QByteArray serialize() const;

    // A layout for text people read: each element and member on its own line, indented by
    // `indent` spaces a level, the key followed by `keySeparator`. Empty arrays and objects stay
    // "[]" and "{}".
    struct Layout {
        int indent = 2;
        const char *keySeparator = ": ";
    };
    // The same text spread over lines, members in key order (parsed objects too).
    QByteArray serialize(const Layout &layout) const;

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // None on a type mismatch; `string` also renders numbers, the numeric readers also texts.
    std::optional<QString> string() const;
    std::optional<std::int64_t> intValue() const;
    std::optional<double> doubleValue() const;
    std::optional<bool> boolValue() const;
    // Empty for every other kind. By value: a parsed tree is read in place, in cheap handles.
    Array arrayValue() const;
    Object objectValue() const;
    // Elements or distinct members; 0 for every other kind.
    size_t count() const;

    std::optional<JSONValue> find(const QString &key) const;
    std::optional<JSONValue> at(std::int64_t index) const;
    bool contains(const QString &key) const { return find(key).has_value(); }
    // Chaining form: an absent member reads as null.
    JSONValue operator[](const QString &key) const;
    JSONValue operator[](const char *key) const { return (*this)[QString::fromUtf8(key)]; }
    JSONValue operator[](int index) const;

    QString stringOr(const QString &fallback) const { return string().value_or(fallback); }
    std::int64_t intOr(std::int64_t fallback) const { return intValue().value_or(fallback); }
    double doubleOr(double fallback) const { return doubleValue().value_or(fallback); }
    bool boolOr(bool fallback) const { return boolValue().value_or(fallback); }

    // Structural: numbers as doubles, texts by canonical equivalence, members in any order.
    bool operator==(const JSONValue &other) const;

    // False when a number anywhere inside is NaN or infinite: JSON has no form for those, so
    // such a value cannot be stored.
    bool isEncodable() const;

    // Helpers shared with other readers of numeric text.
    static QString numberText(double value);
    static std::optional<double> readNumber(const QString &text);

private:
    // An array or object inside a parsed document; members become values when they are read.
    struct Parsed {
        std::shared_ptr<const void> document;
        alignas(8) unsigned char element[16] = {}; // the parser's element handle into it
    };

    // Scalars in the order of Kind, then the two built containers and a parsed container.
    std::variant<std::nullptr_t, bool, double, QString, std::shared_ptr<const Array>,
                 std::shared_ptr<const Object>, Parsed>
        m_payload = nullptr;

    friend struct JSONDocumentAccess;
};

} // namespace Orvane
