/*
 * Gives one reading interface to JSON values held in two ways: built in memory, or left inside a
 * parsed simdjson document and decoded on demand. Built arrays and objects sit behind shared
 * pointers to const containers, while a parsed one holds its element together with a reference
 * that keeps the document alive. Accessors try the built payload first, then the parsed one, and
 * wrap a child only when it is handed out. Object keys are brought to NFC on both routes and the
 * last of repeated keys wins, so lookup, counting and equality agree whichever way a value came
 * about.
 */
#include "Support/JSONValue.h"

#include "Support/JSONDocumentAccess.h"
#include "Support/UnicodeText.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Orvane {

namespace JSONKeys {

// A false answer does not mean the text is wrong, only that it has to go through normalization.
// "é" as one character is C3 A9 and passes; "e" followed by U+0301 is 65 CC 81 and does not, and
// neither does text in scripts with higher lead bytes.
bool isTriviallyCanonical(std::string_view utf8)
{
    // Where char is signed, a byte such as 0xCC is negative and would pass the comparison without
    // the cast.
    return std::all_of(utf8.begin(), utf8.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0xCC; });
}

namespace {

// Does the uncached work for canonicalKey(): the byte test spares most keys the normalization
// pass.
QString decodeKey(std::string_view utf8)
{
    const QString key = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return isTriviallyCanonical(utf8) ? key : UnicodeText::canonical(key);
}

} // namespace

// Answers repeat a few dozen keys thousands of times: each thread keeps the keys it decoded last
// in a small table, so a member whose key was seen before shares that string and allocates
// nothing for it. A key that collides simply takes the slot over.
QString canonicalKey(std::string_view utf8)
{
    // Holds the raw bytes as they were spelled, not the canonical form, so two spellings of one
    // key take separate entries that decode to equal strings.
    struct Slot {
        std::string utf8;
        QString key;
    };
    constexpr size_t slotCount = 512;
    constexpr size_t longestKept = 48;
    const size_t length = utf8.size();
    // The hash reads the first and last byte, so an empty key must leave here; length - 1 would
    // wrap around. Long keys are decoded afresh so that the table stays small.
    if (length == 0 || length > longestKept)
        return decodeKey(utf8);
    // One table per thread, so no lock is needed. Unused slots have empty bytes and can't match,
    // since the length is at least 1 here.
    thread_local std::vector<Slot> table(slotCount);
    const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(utf8[i])); };
    // Only the length and three bytes are hashed, which is cheap but lets different keys meet; the
    // full comparison below settles it. For "id": 2 * 131 + 105 * 31 + 100 * 7 + 100 = 4317, which
    // is slot 221 of 512.
    const size_t hash = length * 131 + byte(0) * 31 + byte(length / 2) * 7 + byte(length - 1);
    Slot &slot = table[hash % slotCount];
    if (slot.utf8.size() != length || std::memcmp(slot.utf8.data(), utf8.data(), length) != 0) {
        slot.utf8.assign(utf8);
        slot.key = decodeKey(utf8);
    }
    // Returned by value: the QString shares its data with the slot, and a later takeover of the
    // slot leaves strings already handed out unchanged.
    return slot.key;
}

// The keys of a parsed object's members in their canonical form, in document order; the views
// point into the document or into `normalized`.
std::vector<std::string_view> canonicalMemberKeys(simdjson::dom::object object,
                                                  std::vector<std::string> &normalized)
{
    const size_t size = object.size();
    normalized.clear();
    normalized.reserve(size); // never reallocates, so the views stay valid
    std::vector<std::string_view> keys;
    keys.reserve(size);
    for (simdjson::dom::key_value_pair field : object) {
        // Such a key is viewed straight in the document without a copy, so the result must not
        // outlive the document or `normalized`.
        if (isTriviallyCanonical(field.key)) {
            keys.push_back(field.key);
        } else {
            normalized.push_back(canonicalKey(field.key).toStdString());
            keys.push_back(normalized.back());
        }
    }
    return keys;
}

} // namespace JSONKeys

using JSONKeys::canonicalKey;
using JSONKeys::canonicalMemberKeys;
using JSONKeys::isTriviallyCanonical;

namespace {

// Gives the built-object constructor its invariant that stored keys are NFC, which find() relies
// on. When two spellings fall together, the one later in the container's own order wins, not the
// one inserted later; callers that care about insertion order must normalize before they insert.
JSONValue::Object canonicalKeys(JSONValue::Object members)
{
    const bool allCanonical = std::all_of(members.begin(), members.end(), [](const auto &member) {
        return UnicodeText::isCanonical(member.first);
    });
    if (allCanonical)
        return members;
    JSONValue::Object result;
    for (auto &[key, value] : members)
        result.insert_or_assign(UnicodeText::canonical(key), std::move(value));
    return result;
}

// In UTF-8, every byte of a scalar below U+0300 is below 0xCC: such a key is already NFC.
// Locale-independent strtod over the whole text (the C library's own, in the POSIX locale).
std::optional<double> strtodWhole(const QByteArray &latin)
{
    // Created once and kept for the life of the program. Under the user's locale the decimal
    // separator could be a comma, and "1.5" would then stop at the point.
    static locale_t posix = newlocale(LC_ALL_MASK, "C", nullptr);
    const char *begin = latin.constData();
    char *end = nullptr;
    const double value = strtod_l(begin, &end, posix);
    // The first test catches text with no number in it, the second catches leftovers: "12px" stops
    // after "12" and gives none. A number too large, such as "1e999", is no failure and comes back
    // as infinity.
    if (end == begin || end != begin + latin.size())
        return std::nullopt;
    return value;
}

} // namespace

JSONValue::JSONValue(bool value) : m_payload(value) {}
JSONValue::JSONValue(double value) : m_payload(value) {}
JSONValue::JSONValue(QString value) : m_payload(std::move(value)) {}
// The container is const once shared, so copies of the value can share it without seeing each
// other change.
JSONValue::JSONValue(Array elements)
    : m_payload(std::shared_ptr<const Array>(std::make_shared<Array>(std::move(elements))))
{
}
JSONValue::JSONValue(Object members)
    : m_payload(std::shared_ptr<const Object>(
          std::make_shared<Object>(canonicalKeys(std::move(members)))))
{
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements)
{
    return JSONValue(Array(elements));
}

JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    // In list order, so a repeated key (also one repeated in another NFC spelling) keeps its
    // last value.
    Object map;
    for (const auto &[key, value] : members)
        map.insert_or_assign(UnicodeText::canonical(key), value);
    return JSONValue(std::move(map));
}

// Converts recursively. Every numeric type becomes a double, so integers beyond 2^53 may lose
// their last digits: 9007199254740993 becomes 9007199254740992.
JSONValue JSONValue::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return JSONValue();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return JSONValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // The character types count as small integers here, not as text.
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return JSONValue(value.toDouble());
    case QMetaType::QString:
        return JSONValue(value.toString());
    case QMetaType::QStringList: {
        Array elements;
        for (const QString &text : value.toStringList())
            elements.emplace_back(text);
        return JSONValue(std::move(elements));
    }
    case QMetaType::QVariantList: {
        Array elements;
        for (const QVariant &element : value.toList())
            elements.push_back(fromVariant(element));
        return JSONValue(std::move(elements));
    }
    case QMetaType::QVariantMap: {
        Object members;
        const QVariantMap map = value.toMap();
        // Keys go in as they are spelled; the JSONValue constructor normalizes them afterwards.
        for (auto it = map.begin(); it != map.end(); ++it)
            members.insert_or_assign(it.key(), fromVariant(it.value()));
        return JSONValue(std::move(members));
    }
    case QMetaType::QVariantHash: {
        Object members;
        const QVariantHash map = value.toHash();
        for (auto it = map.begin(); it != map.end(); ++it)
            members.insert_or_assign(it.key(), fromVariant(it.value()));
        return JSONValue(std::move(members));
    }
    // A type without a case, QByteArray for one, turns into null without any error.
    default:
        return JSONValue();
    }
}

// Copies the whole tree, decoding parsed children on the way. Numbers come out as double, even
// those that fromVariant() took from an integer.
QVariant JSONValue::toVariant() const
{
    switch (kind()) {
    case Kind::Null:
        // A variant holding nullptr is valid yet null, so fromVariant() reads it back as null.
        return QVariant::fromValue(nullptr);
    case Kind::Bool:
        return QVariant(std::get<bool>(m_payload));
    case Kind::Number:
        return QVariant(std::get<double>(m_payload));
    case Kind::String:
        return QVariant(std::get<QString>(m_payload));
    case Kind::Array: {
        QVariantList list;
        const Array elements = arrayValue();
        list.reserve(qsizetype(elements.size()));
        for (const JSONValue &element : elements)
            list.append(element.toVariant());
        return list;
    }
    case Kind::Object: {
        QVariantMap map;
        const Object members = objectValue();
        for (const auto &[key, member] : members)
            map.insert(key, member.toVariant());
        return map;
    }
    }
    return {};
}

// Numbers are also given as text, so 42 reads as "42"; booleans, null, arrays and objects give
// none.
std::optional<QString> JSONValue::string() const
{
    if (const auto *text = std::get_if<QString>(&m_payload))
        return *text;
    if (const auto *number = std::get_if<double>(&m_payload))
        return numberText(*number);
    return std::nullopt;
}

// Goes through doubleValue(), so numeric strings count too: "42" gives 42 and 2.9 gives 2, while
// -2.9 gives -2.
std::optional<std::int64_t> JSONValue::intValue() const
{
    const std::optional<double> number = doubleValue();
    if (!number)
        return std::nullopt;
    // Out-of-range and non-finite values clamp instead of overflowing; NaN gives none.
    if (std::isnan(*number))
        return std::nullopt;
    // As a double this literal is exactly 2^63, one more than the largest int64, so the comparison
    // must include equality: casting 2^63 itself would be undefined.
    constexpr double limit = 9.223372036854775807e18;
    if (*number >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (*number <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(*number));
}

std::optional<double> JSONValue::doubleValue() const
{
    if (const auto *number = std::get_if<double>(&m_payload))
        return *number;
    if (const auto *text = std::get_if<QString>(&m_payload))
        return readNumber(*text);
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const
{
    if (const auto *value = std::get_if<bool>(&m_payload))
        return *value;
    return std::nullopt;
}

// A parsed payload is always an array or an object, because JSONDocumentAccess::wrap() turns
// scalars into plain payloads.
JSONValue::Kind JSONValue::kind() const
{
    if (const Parsed *parsed = std::get_if<Parsed>(&m_payload))
        return JSONDocumentAccess::element(*parsed).type() == simdjson::dom::element_type::ARRAY
                   ? Kind::Array
                   : Kind::Object;
    // Depends on the variant's alternatives standing in the same order as the Kind enumerators;
    // reordering either one breaks this cast.
    return Kind(m_payload.index());
}

// Returns a new container, empty for anything that isn't an array. Nested containers stay shared
// or in the document, so the copy is one level deep.
JSONValue::Array JSONValue::arrayValue() const
{
    if (const auto *elements = std::get_if<std::shared_ptr<const Array>>(&m_payload))
        return **elements;
    Array result;
    if (const Parsed *parsed = std::get_if<Parsed>(&m_payload)) {
        simdjson::dom::array array;
        // simdjson's get() returns an error code, where zero is success, hence the negation.
        if (!JSONDocumentAccess::element(*parsed).get_array().get(array)) {
            result.reserve(array.size());
            for (simdjson::dom::element child : array)
                result.push_back(JSONDocumentAccess::wrap(parsed->document, child));
        }
    }
    return result;
}

JSONValue::Object JSONValue::objectValue() const
{
    if (const auto *members = std::get_if<std::shared_ptr<const Object>>(&m_payload))
        return **members;
    Object result;
    if (const Parsed *parsed = std::get_if<Parsed>(&m_payload)) {
        simdjson::dom::object object;
        if (!JSONDocumentAccess::element(*parsed).get_object().get(object)) {
            // Walks in document order and overwrites, which makes the last of repeated keys win:
            // {"a":1,"a":2} yields a = 2.
            for (simdjson::dom::key_value_pair field : object)
                result.insert_or_assign(canonicalKey(field.key),
                                        JSONDocumentAccess::wrap(parsed->document, field.value));
        }
    }
    return result;
}

size_t JSONValue::count() const
{
    if (const auto *elements = std::get_if<std::shared_ptr<const Array>>(&m_payload))
        return (*elements)->size();
    if (const auto *members = std::get_if<std::shared_ptr<const Object>>(&m_payload))
        return (*members)->size();
    if (const Parsed *parsed = std::get_if<Parsed>(&m_payload)) {
        const simdjson::dom::element e = JSONDocumentAccess::element(*parsed);
        simdjson::dom::array array;
        if (!e.get_array().get(array))
            return array.size();
        simdjson::dom::object object;
        if (e.get_object().get(object))
            return 0;
        // Repeated keys count once, as in objectValue().
        const size_t size = object.size();
        // Fewer than two members can't repeat a key, so the sort is skipped.
        if (size < 2)
            return size;
        std::vector<std::string> normalized;
        std::vector<std::string_view> keys = canonicalMemberKeys(object, normalized);
        // std::unique drops only neighbouring duplicates, so equal keys have to be brought
        // together first. With keys a, b, a the size is 3 and the count 2.
        std::sort(keys.begin(), keys.end());
        return size_t(std::unique(keys.begin(), keys.end()) - keys.begin());
    }
    return 0;
}

// None means the key is absent or the value is no object; a member that is present but null comes
// back as a null value.
std::optional<JSONValue> JSONValue::find(const QString &key) const
{
    if (const auto *members = std::get_if<std::shared_ptr<const Object>>(&m_payload)) {
        // Stored keys are already NFC, so the key is tried as given and normalized only when that
        // misses and its characters could change.
        auto found = (*members)->find(key);
        if (found == (*members)->end() && !UnicodeText::isTriviallyCanonical(key))
            found = (*members)->find(UnicodeText::canonical(key));
        if (found == (*members)->end())
            return std::nullopt;
        return found->second;
    }
    const Parsed *parsed = std::get_if<Parsed>(&m_payload);
    simdjson::dom::object object;
    if (!parsed || JSONDocumentAccess::element(*parsed).get_object().get(object))
        return std::nullopt;
    // Every member is looked at: the last of repeated keys wins, and a key may be spelled in
    // another canonically equivalent form, as objectValue() reads it.
    const QString wanted = UnicodeText::canonical(key);
    // ASCII keys, nearly every lookup, are compared from a buffer on the stack.
    char ascii[64];
    // Declared outside the branch because wantedView may point into it, or into `ascii`, for the
    // whole scan below.
    QByteArray wantedUtf8;
    std::string_view wantedView;
    if (wanted.size() <= qsizetype(sizeof ascii) &&
        std::all_of(wanted.begin(), wanted.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        std::transform(wanted.begin(), wanted.end(), ascii,
                       [](QChar c) { return char(c.unicode()); });
        wantedView = std::string_view(ascii, size_t(wanted.size()));
    } else {
        wantedUtf8 = wanted.toUtf8();
        wantedView = std::string_view(wantedUtf8.constData(), size_t(wantedUtf8.size()));
    }
    std::optional<simdjson::dom::element> match;
    for (simdjson::dom::key_value_pair field : object) {
        // Bytes are compared first; only a key that might not be NFC is decoded, and
        // canonicalKey() caches the short ones. The loop must not stop at the first match, or an
        // earlier duplicate would win.
        if (field.key == wantedView ||
            (!isTriviallyCanonical(field.key) && canonicalKey(field.key) == wanted))
            match = field.value;
    }
    if (!match)
        return std::nullopt;
    // Only the winning member is wrapped, so a lookup never builds the values of the others.
    return JSONDocumentAccess::wrap(parsed->document, *match);
}

std::optional<JSONValue> JSONValue::at(std::int64_t index) const
{
    if (index < 0)
        return std::nullopt;
    if (const auto *elements = std::get_if<std::shared_ptr<const Array>>(&m_payload)) {
        if (index >= std::int64_t((*elements)->size()))
            return std::nullopt;
        return (**elements)[size_t(index)];
    }
    const Parsed *parsed = std::get_if<Parsed>(&m_payload);
    simdjson::dom::array array;
    if (!parsed || JSONDocumentAccess::element(*parsed).get_array().get(array))
        return std::nullopt;
    simdjson::dom::element element;
    // simdjson walks from the start to reach an index and reports an error past the end. To read a
    // whole parsed array, arrayValue() costs less than repeated calls here.
    if (array.at(size_t(index)).get(element))
        return std::nullopt;
    return JSONDocumentAccess::wrap(parsed->document, element);
}

// Missing members read as null, so lookups can be chained through absent levels; use find() to
// tell absent from null.
JSONValue JSONValue::operator[](const QString &key) const
{
    return find(key).value_or(JSONValue());
}

JSONValue JSONValue::operator[](int index) const
{
    return at(index).value_or(JSONValue());
}

// A built and a parsed value compare equal when their contents do, as both go through the same
// accessors. Kinds must match: the string "1" differs from the number 1, though string() gives the
// same text for both.
bool JSONValue::operator==(const JSONValue &other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return std::get<bool>(m_payload) == std::get<bool>(other.m_payload);
    case Kind::Number:
        // Plain floating-point comparison, so a value holding NaN is not equal even to itself.
        return std::get<double>(m_payload) == std::get<double>(other.m_payload);
    case Kind::String:
        return UnicodeText::same(std::get<QString>(m_payload), std::get<QString>(other.m_payload));
    case Kind::Array:
        // The counts are compared first so that arrays of different length are not copied out.
        return count() == other.count() && arrayValue() == other.arrayValue();
    case Kind::Object:
        return objectValue() == other.objectValue();
    }
    return false;
}

// Without a precision, to_chars writes the fewest digits that read back as the same double.
// Examples: 42.0 gives "42", 0.1 gives "0.1", 1e15 gives "1e+15" and 0.00001 gives "1e-05".
QString JSONValue::numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    const double magnitude = std::fabs(value);
    char buffer[64];
    std::to_chars_result written;
    // Zero has to be taken here, since it would otherwise fall below 1e-4 into scientific form;
    // -0.0 also becomes "0". The bound keeps the cast well within long long.
    if (value == std::round(value) && magnitude < 1e15) {
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    } else if (magnitude >= 1e-4 && magnitude < 1e15) {
        written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    } else {
        written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                std::chars_format::scientific);
    }
    return QString::fromLatin1(buffer, written.ptr - buffer);
}

std::optional<double> JSONValue::readNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // strtod skips leading whitespace, so " 1" would pass if it weren't refused here. "1 " fails
    // later, because the space is left over.
    switch (text.front().unicode()) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return std::nullopt;
    default:
        break;
    }
    // strtod reads only ASCII; any other character leaves text over and so does not read.
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0x7f)
            return std::nullopt;
    }
    return strtodWhole(text.toLatin1());
}

// JSON has no way to write NaN or infinity, so a single non-finite number at any depth makes the
// whole value unencodable. The walk stops at the first one found.
bool JSONValue::isEncodable() const
{
    switch (kind()) {
    case Kind::Number:
        return std::isfinite(*doubleValue());
    case Kind::Array:
        for (const JSONValue &element : arrayValue()) {
            if (!element.isEncodable())
                return false;
        }
        return true;
    case Kind::Object:
        for (const auto &[key, member] : objectValue()) {
            if (!member.isEncodable())
                return false;
        }
        return true;
    default:
        return true;
    }
}

} // namespace Orvane
