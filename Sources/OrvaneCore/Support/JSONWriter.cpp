// Writing values as JSON text: compact, or laid out for people to read.
#include "Support/JSONValue.h"

#include "Support/JSONDocumentAccess.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace Orvane {

using JSONKeys::canonicalMemberKeys;

namespace {

// Copies clean stretches in one append each: `run` marks the first byte not yet written, and only
// a byte that needs escaping ends a stretch. For the bytes a"b it writes a, then \", then b. Bytes
// from 0x80 up pass unchanged, so the caller must hand in valid UTF-8.
void writeUtf8String(QByteArray &out, const char *data, size_t size)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char *run = data;
    const char *end = data + size;
    for (const char *p = data; p != end; ++p) {
        // Where char is signed, a byte of a multi-byte character would be negative, fail the 0x20
        // test and be escaped as a control character.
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
    // The stretch after the last escape, or the whole text when nothing was escaped, is still
    // unwritten here.
    out.append(run, end - run);
    out.append('"');
}

void writeString(QByteArray &out, const QString &text)
{
    // Printable ASCII with nothing to escape (keys, ids, tokens, most texts) is copied straight
    // from the string; anything else goes the long way.
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    const qsizetype at = out.size();
    // Room for one byte per UTF-16 unit plus the two quotes, which is exact as long as every unit
    // is ASCII. The write pointer is taken only afterwards, because resizing may move the buffer.
    out.resize(at + size + 2);
    char *into = out.data() + at;
    *into++ = '"';
    for (qsizetype index = 0; index < size; ++index) {
        const char16_t unit = units[index];
        if (unit >= 0x80 || unit < 0x20 || unit == u'"' || unit == u'\\') {
            // Drops the opening quote and the characters copied so far, since writeUtf8String
            // writes the whole string again with its own quotes.
            out.resize(at);
            // toUtf8 replaces unpaired surrogates, so the output is always valid UTF-8.
            const QByteArray utf8 = text.toUtf8();
            writeUtf8String(out, utf8.constData(), size_t(utf8.size()));
            return;
        }
        *into++ = char(unit);
    }
    *into = '"';
}

void writeNumber(QByteArray &out, double value)
{
    // to_chars would spell these values as inf or nan, which JSON readers reject.
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    // The shortest round-trip form of a double takes at most 24 characters, so no branch can
    // overrun the buffer and `written.ec` needs no check.
    char buffer[64];
    std::to_chars_result written;
    // Below 2^53 the cast to long long is exact, and 3.0 comes out as 3. Negative zero also takes
    // this branch and is written as 0.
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
    // Sorting happens on a copy because `keys` must stay in document order: its indexes are the
    // member positions reported to the caller.
    std::vector<std::string_view> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // Equal keys are neighbours once sorted, so an object without repeats returns here and never
    // builds the map.
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
        return {};
    std::vector<bool> replaced(size, false);
    std::unordered_map<std::string_view, size_t> last;
    // `last` holds the latest position seen for each key. With keys a, b, a, index 2 finds
    // position 0, marks it replaced and takes its place, giving true, false, false; a further a
    // would then mark position 2.
    for (size_t index = 0; index < size; ++index) {
        const auto [found, inserted] = last.try_emplace(keys[index], index);
        if (!inserted) {
            replaced[found->second] = true;
            found->second = index;
        }
    }
    return replaced;
}

// Walks the parser's own tree, so no JSONValue is built for the members. The value_unsafe() calls
// rely on the switch: each getter is used only under its matching type.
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
        // Integers go through double like built numbers, so both print alike. Beyond 2^53 this
        // rounds: 9007199254740993 is written as 9007199254740992.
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
            // `index` advances once per member whenever the list is not empty, which keeps it in
            // step with the loop. {"a":1,"b":2,"a":3} is written as {"b":2,"a":3}.
            if (!replaced.empty() && replaced[index++])
                continue;
            // `first` is cleared only by a member that is written, so skipping the leading ones
            // leaves no stray comma.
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
    // Comes before the switch because a parsed container also reports Array or Object as its kind.
    // Built containers may hold parsed ones, so the check is repeated at every level of the
    // recursion.
    if (const auto *parsed = JSONDocumentAccess::parsed(value)) {
        writeParsed(out, JSONDocumentAccess::element(*parsed));
        return;
    }
    switch (value.kind()) {
    case JSONValue::Kind::Null:
        out.append("null");
        break;
    case JSONValue::Kind::Bool:
        // The kind has just been checked, so the optional holds a value; the number and string
        // cases dereference theirs on the same ground.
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
        // Built containers are written in place, not copied first.
        static const JSONValue::Array noElements;
        const JSONValue::Array *elements = JSONDocumentAccess::builtArray(value);
        // Both arms are const lvalues, so the loop binds a reference; a temporary as the fallback
        // would make the conditional copy the array. A null pointer is written as [].
        for (const JSONValue &element : elements ? *elements : noElements) {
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
        static const JSONValue::Object noMembers;
        const JSONValue::Object *members = JSONDocumentAccess::builtObject(value);
        for (const auto &[key, member] : members ? *members : noMembers) {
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

// `depth` is the level of the line that holds the opening bracket; children go one level deeper
// and the closing bracket returns to it. With the default layout, {"a":[1]} takes five lines,
// indented by 0, 2, 4, 2 and 0 spaces.
void writeLaidOut(QByteArray &out, const JSONValue &value, const JSONValue::Layout &layout,
                  int depth)
{
    // The line feed comes before the indentation and after any comma, so lines have no trailing
    // spaces and the text does not end in a line feed.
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
        // Reading through the map is what sorts a parsed object's members and leaves one value per
        // key, so replacedMembers is not needed here.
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
            // Appended as it stands, so the separator has to contain the colon itself.
            out.append(layout.keySeparator);
            writeLaidOut(out, member, layout, depth + 1);
        }
        newLine(depth);
        out.append('}');
        return;
    }
    // Only scalars get here; they take one line and need no depth.
    default:
        writeValue(out, value);
    }
}

} // namespace

QByteArray JSONValue::serialize() const
{
    QByteArray out;
    // A starting capacity only; the buffer grows when the text is longer.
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

} // namespace Orvane
