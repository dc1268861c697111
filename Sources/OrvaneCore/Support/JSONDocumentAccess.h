#pragma once

// The insides of JSONValue that its reader, its writer and the value itself share; nothing else
// includes this.
#include "Support/JSONValue.h"

#include <simdjson.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Orvane {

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

    // A built array's or object's own elements, read in place; none for any other payload.
    static const JSONValue::Array *builtArray(const JSONValue &value)
    {
        const auto *elements = std::get_if<std::shared_ptr<const JSONValue::Array>>(&value.m_payload);
        return elements ? elements->get() : nullptr;
    }
    static const JSONValue::Object *builtObject(const JSONValue &value)
    {
        const auto *members = std::get_if<std::shared_ptr<const JSONValue::Object>>(&value.m_payload);
        return members ? members->get() : nullptr;
    }
};

namespace JSONKeys {

// True when the UTF-8 text has no byte that could start a character NFC changes.
bool isTriviallyCanonical(std::string_view utf8);
// The key in its canonical form (NFC), shared with earlier decodings of the same key.
QString canonicalKey(std::string_view utf8);
// The keys of a parsed object's members in their canonical form, in document order; the views
// point into the document or into `normalized`.
std::vector<std::string_view> canonicalMemberKeys(simdjson::dom::object object,
                                                  std::vector<std::string> &normalized);

} // namespace JSONKeys

} // namespace Orvane
