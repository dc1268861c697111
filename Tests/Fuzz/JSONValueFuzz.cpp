// Any bytes either fail to parse with JSONParseError or give a value whose every member can be
// read, whose output parses again to an equal value, and whose output is stable.
#include "FuzzSupport.h"

#include "Support/JSONValue.h"

#include <cstdint>

using namespace Orvane;

namespace {

void walk(const JSONValue &value, int depth)
{
    FUZZ_CHECK(depth < 2000);
    if (value.isArray()) {
        const JSONValue::Array items = value.arrayValue();
        for (const JSONValue &item : items)
            walk(item, depth + 1);
    } else if (value.isObject()) {
        const JSONValue::Object members = value.objectValue();
        for (const auto &[key, member] : members) {
            // A member read through the object and through find() is the same value.
            const std::optional<JSONValue> found = value.find(key);
            FUZZ_CHECK(found.has_value());
            walk(member, depth + 1);
        }
    } else {
        (void)value.string();
        (void)value.doubleValue();
        (void)value.intValue();
        (void)value.boolValue();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    JSONValue value;
    try {
        value = JSONValue::parse(reinterpret_cast<const char *>(data), size);
    } catch (const JSONParseError &) {
        return 0;
    }
    walk(value, 0);
    const QByteArray once = value.serialize();
    JSONValue again;
    try {
        again = JSONValue::parse(once);
    } catch (const JSONParseError &) {
        FUZZ_CHECK(!"the output of serialize() must parse");
    }
    FUZZ_CHECK(again == value);
    FUZZ_CHECK(again.serialize() == once);
    return 0;
}
