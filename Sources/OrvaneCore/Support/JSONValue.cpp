#include "Support/JSONValue.h"

#include "Support/UnicodeText.h"

#include <QDateTime>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Orvane {

namespace {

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
bool isTriviallyCanonical(std::string_view utf8)
{
    return std::all_of(utf8.begin(), utf8.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0xCC; });
}

QString decodeKey(std::string_view utf8)
{
    const QString key = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return isTriviallyCanonical(utf8) ? key : UnicodeText::canonical(key);
}

// Answers repeat a few dozen keys thousands of times: each thread keeps the keys it decoded last
// in a small table, so a member whose key was seen before shares that string and allocates
// nothing for it. A key that collides simply takes the slot over.
QString canonicalKey(std::string_view utf8)
{
    struct Slot {
        std::string utf8;
        QString key;
    };
    constexpr size_t slotCount = 512;
    constexpr size_t longestKept = 48;
    const size_t length = utf8.size();
    if (length == 0 || length > longestKept)
        return decodeKey(utf8);
    thread_local std::vector<Slot> table(slotCount);
    const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(utf8[i])); };
    const size_t hash = length * 131 + byte(0) * 31 + byte(length / 2) * 7 + byte(length - 1);
    Slot &slot = table[hash % slotCount];
    if (slot.utf8.size() != length || std::memcmp(slot.utf8.data(), utf8.data(), length) != 0) {
        slot.utf8.assign(utf8);
        slot.key = decodeKey(utf8);
    }
    return slot.key;
}

// Documents are recycled: a new answer reuses the tape and string buffers of one no longer
// referenced, so a parse does not allocate and fault in fresh pages for them. A few are kept,
// none for answers so large that keeping their buffers would cost more than it saves.
class DocumentPool final {
public:
    static DocumentPool &shared()
    {
        static auto *pool = new DocumentPool; // outlives values destroyed at exit
        return *pool;
    }

    std::shared_ptr<simdjson::dom::document> take()
    {
        std::unique_ptr<simdjson::dom::document> document;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                document = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!document)
            document = std::make_unique<simdjson::dom::document>();
        return {document.release(), [](simdjson::dom::document *done) { shared().give(done); }};
    }

private:
    static constexpr size_t mostKept = 2;
    // A document holds about twelve bytes per byte of JSON (its tape and strings).
    static constexpr size_t largestKept = size_t(4) << 20;

    void give(simdjson::dom::document *done)
    {
        std::unique_ptr<simdjson::dom::document> document(done);
        if (document->capacity() > largestKept)
            return;
        const std::lock_guard lock(m_mutex);
        if (m_free.size() < mostKept)
            m_free.push_back(std::move(document));
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<simdjson::dom::document>> m_free;
};

// Locale-independent strtod over the whole text (the C library's own, in the POSIX locale).
std::optional<double> strtodWhole(const QByteArray &latin)
{
    static locale_t posix = newlocale(LC_ALL_MASK, "C", nullptr);
    const char *begin = latin.constData();
    char *end = nullptr;
    const double value = strtod_l(begin, &end, posix);
    if (end == begin || end != begin + latin.size())
        return std::nullopt;
    return value;
}

} // namespace

// Reads the parser's elements in place. A parsed array or object keeps its document alive;
// scalars are turned into plain values as they are read.
struct JSONDocumentAccess {
    static_assert(sizeof(simdjson::dom::element) <= sizeof(JSONValue::Parsed::element));
    static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);

    static simdjson::dom::element element(const JSONValue::Parsed &parsed)
    {
        simdjson::dom::element e;
        std::memcpy(static_cast<void *>(&e), parsed.element, sizeof e);
        return e;
    }

    static JSONValue wrap(const std::shared_ptr<const void> &document, simdjson::dom::element e)
    {
        JSONValue result;
        switch (e.type()) {
        case simdjson::dom::element_type::NULL_VALUE:
            break;
        case simdjson::dom::element_type::BOOL:
            result.m_payload = bool(e.get_bool().value_unsafe());
            break;
        case simdjson::dom::element_type::INT64:
            result.m_payload = double(e.get_int64().value_unsafe());
            break;
        case simdjson::dom::element_type::UINT64:
            result.m_payload = double(e.get_uint64().value_unsafe());
            break;
        case simdjson::dom::element_type::DOUBLE:
            result.m_payload = e.get_double().value_unsafe();
            break;
        case simdjson::dom::element_type::STRING: {
            const std::string_view text = e.get_string().value_unsafe();
            result.m_payload = QString::fromUtf8(text.data(), qsizetype(text.size()));
            break;
        }
        case simdjson::dom::element_type::ARRAY:
        case simdjson::dom::element_type::OBJECT: {
            JSONValue::Parsed parsed;
            parsed.document = document;
            std::memcpy(parsed.element, static_cast<const void *>(&e), sizeof e);
            result.m_payload = parsed;
            break;
        }
        }
        return result;
    }

    static const JSONValue::Parsed *parsed(const JSONValue &value)
    {
        return std::get_if<JSONValue::Parsed>(&value.m_payload);
    }
};

namespace {

// Builds a tree from the slower parser's events, for the documents simdjson refuses because
// of an integer wider than 64 bits (still JSON, read as a double here). Members are kept by
// their NFC key in document order, so a repeated key keeps its last value as on the fast path.
class TreeBuilder final {
public:
    using json = nlohmann::json;

    bool null() { return add(JSONValue()); }
    bool boolean(bool value) { return add(JSONValue(value)); }
    bool number_integer(json::number_integer_t value) { return add(JSONValue(double(value))); }
    bool number_unsigned(json::number_unsigned_t value) { return add(JSONValue(double(value))); }
    bool number_float(json::number_float_t value, const json::string_t &)
    {
        return add(JSONValue(double(value)));
    }
    bool string(json::string_t &text) { return add(JSONValue(fromUtf8(text))); }
    bool binary(json::binary_t &) { return add(JSONValue()); }
    bool start_object(std::size_t) { return open(true); }
    bool key(json::string_t &text)
    {
        m_stack.back().key = UnicodeText::canonical(fromUtf8(text));
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const json::exception &error)
    {
        m_error = QString::fromUtf8(error.what());
        return false;
    }

    JSONValue take() { return std::move(m_result); }
    const QString &error() const { return m_error; }

private:
    struct Frame {
        bool object = false;
        JSONValue::Array elements;
        JSONValue::Object members;
        QString key;
    };

    static QString fromUtf8(const std::string &text)
    {
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }

    // The fast parser's depth limit; deeper trees would overflow the stack when destroyed.
    bool open(bool object)
    {
        if (m_stack.size() >= simdjson::DEFAULT_MAX_DEPTH) {
            m_error = QString::fromUtf8(simdjson::error_message(simdjson::DEPTH_ERROR));
            return false;
        }
        m_stack.push_back(Frame{object, {}, {}, {}});
        return true;
    }

    bool close()
    {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        return add(frame.object ? JSONValue(std::move(frame.members))
                                : JSONValue(std::move(frame.elements)));
    }

    bool add(JSONValue value)
    {
        if (m_stack.empty()) {
            m_result = std::move(value);
            return true;
        }
        Frame &top = m_stack.back();
        if (top.object)
            top.members.insert_or_assign(top.key, std::move(value));
        else
            top.elements.push_back(std::move(value));
        return true;
    }

    std::vector<Frame> m_stack;
    JSONValue m_result;
    QString m_error;
};

void writeUtf8String(QByteArray &out, const char *data, size_t size)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char *run = data;
    const char *end = data + size;
    for (const char *p = data; p != end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (byte) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
            out.append(escape, sizeof escape);
        }
        }
    }
    out.append(run, end - run);
    out.append('"');
}

void writeString(QByteArray &out, const QString &text)
{
    // toUtf8 replaces unpaired surrogates, so the output is always valid UTF-8.
    const QByteArray utf8 = text.toUtf8();
    writeUtf8String(out, utf8.constData(), size_t(utf8.size()));
}

void writeNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    char buffer[64];
    std::to_chars_result written;
    if (value == std::trunc(value) && std::fabs(value) < 9.007199254740992e15)
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    else if (std::fabs(value) >= 9.223372036854775808e18)
        // Beyond a 64-bit integer the digits written out would be read back by the slower
        // reader, into built values: an exponent keeps the number a double for the fast one.
        written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    else
        written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr - buffer);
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
        if (isTriviallyCanonical(field.key)) {
            keys.push_back(field.key);
        } else {
            normalized.push_back(canonicalKey(field.key).toStdString());
            keys.push_back(normalized.back());
        }
    }
    return keys;
}

// The members of a parsed object that a later member of the same key (in any canonically
// equivalent spelling) replaces, by position; empty when no key repeats. The last one is the
// member, as find() and objectValue() read it, so the writer leaves the others out.
std::vector<bool> replacedMembers(simdjson::dom::object object)
{
    const size_t size = object.size();
    if (size < 2)
        return {};
    std::vector<std::string> normalized;
    const std::vector<std::string_view> keys = canonicalMemberKeys(object, normalized);
    std::vector<std::string_view> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
        return {};
    std::vector<bool> replaced(size, false);
    std::unordered_map<std::string_view, size_t> last;
    for (size_t index = 0; index < size; ++index) {
        const auto [found, inserted] = last.try_emplace(keys[index], index);
        if (!inserted) {
            replaced[found->second] = true;
            found->second = index;
        }
    }
    return replaced;
}

void writeParsed(QByteArray &out, simdjson::dom::element e)
{
    switch (e.type()) {
    case simdjson::dom::element_type::NULL_VALUE:
        out.append("null");
        break;
    case simdjson::dom::element_type::BOOL:
        out.append(e.get_bool().value_unsafe() ? "true" : "false");
        break;
    case simdjson::dom::element_type::INT64:
        writeNumber(out, double(e.get_int64().value_unsafe()));
        break;
    case simdjson::dom::element_type::UINT64:
        writeNumber(out, double(e.get_uint64().value_unsafe()));
        break;
    case simdjson::dom::element_type::DOUBLE:
        writeNumber(out, e.get_double().value_unsafe());
        break;
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = e.get_string().value_unsafe();
        // The parser has validated the UTF-8, so the bytes are written as they are.
        writeUtf8String(out, text.data(), text.size());
        break;
    }
    case simdjson::dom::element_type::ARRAY: {
        out.append('[');
        bool first = true;
        const simdjson::dom::array array = e.get_array().value_unsafe();
        for (simdjson::dom::element child : array) {
            if (!first)
                out.append(',');
            first = false;
            writeParsed(out, child);
        }
        out.append(']');
        break;
    }
    case simdjson::dom::element_type::OBJECT: {
        out.append('{');
        bool first = true;
        const simdjson::dom::object object = e.get_object().value_unsafe();
        const std::vector<bool> replaced = replacedMembers(object);
        size_t index = 0;
        for (simdjson::dom::key_value_pair field : object) {
            if (!replaced.empty() && replaced[index++])
                continue;
            if (!first)
                out.append(',');
            first = false;
            writeUtf8String(out, field.key.data(), field.key.size());
            out.append(':');
            writeParsed(out, field.value);
        }
        out.append('}');
        break;
    }
    }
}

void writeValue(QByteArray &out, const JSONValue &value)
{
    if (const auto *parsed = JSONDocumentAccess::parsed(value)) {
        writeParsed(out, JSONDocumentAccess::element(*parsed));
        return;
    }
    switch (value.kind()) {
    case JSONValue::Kind::Null:
        out.append("null");
        break;
    case JSONValue::Kind::Bool:
        out.append(*value.boolValue() ? "true" : "false");
        break;
    case JSONValue::Kind::Number:
        writeNumber(out, *value.doubleValue());
        break;
    case JSONValue::Kind::String:
        writeString(out, *value.string());
        break;
    case JSONValue::Kind::Array: {
        out.append('[');
        bool first = true;
        const JSONValue::Array elements = value.arrayValue();
        for (const JSONValue &element : elements) {
            if (!first)
                out.append(',');
            first = false;
            writeValue(out, element);
        }
        out.append(']');
        break;
    }
    case JSONValue::Kind::Object: {
        out.append('{');
        bool first = true;
        const JSONValue::Object members = value.objectValue();
        for (const auto &[key, member] : members) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, key);
            out.append(':');
            writeValue(out, member);
        }
        out.append('}');
        break;
    }
    }
}

void writeLaidOut(QByteArray &out, const JSONValue &value, const JSONValue::Layout &layout,
                  int depth)
{
    const auto newLine = [&](int level) {
        out.append('\n');
        out.append(QByteArray(qsizetype(level) * layout.indent, ' '));
    };
    switch (value.kind()) {
    case JSONValue::Kind::Array: {
        const JSONValue::Array elements = value.arrayValue();
        if (elements.empty()) {
            out.append("[]");
            return;
        }
        out.append('[');
        bool first = true;
        for (const JSONValue &element : elements) {
            if (!first)
                out.append(',');
            first = false;
            newLine(depth + 1);
            writeLaidOut(out, element, layout, depth + 1);
        }
        newLine(depth);
        out.append(']');
        return;
    }
    case JSONValue::Kind::Object: {
        const JSONValue::Object members = value.objectValue();
        if (members.empty()) {
            out.append("{}");
            return;
        }
        out.append('{');
        bool first = true;
        for (const auto &[key, member] : members) {
            if (!first)
                out.append(',');
            first = false;
            newLine(depth + 1);
            writeString(out, key);
            out.append(layout.keySeparator);
            writeLaidOut(out, member, layout, depth + 1);
        }
        newLine(depth);
        out.append('}');
        return;
    }
    default:
        writeValue(out, value);
    }
}

} // namespace

JSONValue::JSONValue(bool value) : m_payload(value) {}
JSONValue::JSONValue(double value) : m_payload(value) {}
JSONValue::JSONValue(QString value) : m_payload(std::move(value)) {}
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

namespace {

// The calling thread's parser, or none once the thread's objects are being destroyed. The flag
// has no destructor, so it can still be read then.
class ThreadParser {
public:
    static simdjson::dom::parser *get()
    {
        if (s_gone)
            return nullptr;
        thread_local ThreadParser slot;
        return &slot.m_parser;
    }

private:
    ~ThreadParser() { s_gone = true; }
    simdjson::dom::parser m_parser;
    static thread_local bool s_gone;
};

thread_local bool ThreadParser::s_gone = false;

// The slower reader, into built values: for numbers beyond what simdjson reads, and at exit.
JSONValue parseIntoBuiltValues(const char *data, size_t length)
{
    TreeBuilder builder;
    if (!nlohmann::json::sax_parse(data, data + length, &builder))
        throw JSONParseError(builder.error());
    return builder.take();
}

} // namespace

JSONValue JSONValue::parse(const char *data, size_t length)
{
    // One parser per thread keeps its stage-one buffers between parses; each answer gets a
    // document of its own, which its values share. Once the thread's own objects are destroyed
    // (a parse from an exit handler) the program's statics may be going too, simdjson's among
    // them, so the text is read into built values instead.
    simdjson::dom::parser *parser = ThreadParser::get();
    if (!parser) {
        return parseIntoBuiltValues(data, length);
    }
    const std::shared_ptr<simdjson::dom::document> document = DocumentPool::shared().take();
    simdjson::dom::element root;
    const auto error = parser->parse_into_document(*document, reinterpret_cast<const uint8_t *>(data),
                                                   length, true)
                           .get(root);
    if (error == simdjson::NUMBER_ERROR) {
        return parseIntoBuiltValues(data, length);
    }
    if (error)
        throw JSONParseError(QString::fromUtf8(simdjson::error_message(error)));
    return JSONDocumentAccess::wrap(std::shared_ptr<const void>(document, document.get()), root);
}

JSONValue JSONValue::parse(const QByteArray &utf8)
{
    return parse(utf8.constData(), size_t(utf8.size()));
}

JSONValue JSONValue::parse(const QString &text)
{
    return parse(text.toUtf8());
}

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
    default:
        return JSONValue();
    }
}

QVariant JSONValue::toVariant() const
{
    switch (kind()) {
    case Kind::Null:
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

QByteArray JSONValue::serialize() const
{
    QByteArray out;
    out.reserve(256);
    writeValue(out, *this);
    return out;
}

QByteArray JSONValue::serialize(const Layout &layout) const
{
    QByteArray out;
    out.reserve(256);
    writeLaidOut(out, *this, layout, 0);
    return out;
}

std::optional<QString> JSONValue::string() const
{
    if (const auto *text = std::get_if<QString>(&m_payload))
        return *text;
    if (const auto *number = std::get_if<double>(&m_payload))
        return numberText(*number);
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::intValue() const
{
    const std::optional<double> number = doubleValue();
    if (!number)
        return std::nullopt;
    // Out-of-range and non-finite values clamp instead of overflowing; NaN gives none.
    if (std::isnan(*number))
        return std::nullopt;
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

JSONValue::Kind JSONValue::kind() const
{
    if (const Parsed *parsed = std::get_if<Parsed>(&m_payload))
        return JSONDocumentAccess::element(*parsed).type() == simdjson::dom::element_type::ARRAY
                   ? Kind::Array
                   : Kind::Object;
    return Kind(m_payload.index());
}

JSONValue::Array JSONValue::arrayValue() const
{
    if (const auto *elements = std::get_if<std::shared_ptr<const Array>>(&m_payload))
        return **elements;
    Array result;
    if (const Parsed *parsed = std::get_if<Parsed>(&m_payload)) {
        simdjson::dom::array array;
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
        if (size < 2)
            return size;
        std::vector<std::string> normalized;
        std::vector<std::string_view> keys = canonicalMemberKeys(object, normalized);
        std::sort(keys.begin(), keys.end());
        return size_t(std::unique(keys.begin(), keys.end()) - keys.begin());
    }
    return 0;
}

std::optional<JSONValue> JSONValue::find(const QString &key) const
{
    if (const auto *members = std::get_if<std::shared_ptr<const Object>>(&m_payload)) {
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
        if (field.key == wantedView ||
            (!isTriviallyCanonical(field.key) && canonicalKey(field.key) == wanted))
            match = field.value;
    }
    if (!match)
        return std::nullopt;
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
    if (array.at(size_t(index)).get(element))
        return std::nullopt;
    return JSONDocumentAccess::wrap(parsed->document, element);
}

JSONValue JSONValue::operator[](const QString &key) const
{
    return find(key).value_or(JSONValue());
}

JSONValue JSONValue::operator[](int index) const
{
    return at(index).value_or(JSONValue());
}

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
        return std::get<double>(m_payload) == std::get<double>(other.m_payload);
    case Kind::String:
        return UnicodeText::same(std::get<QString>(m_payload), std::get<QString>(other.m_payload));
    case Kind::Array:
        return count() == other.count() && arrayValue() == other.arrayValue();
    case Kind::Object:
        return objectValue() == other.objectValue();
    }
    return false;
}

QString JSONValue::numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    const double magnitude = std::fabs(value);
    char buffer[64];
    std::to_chars_result written;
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
