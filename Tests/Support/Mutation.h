#pragma once

#include "Support/JSONValue.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <ostream>

namespace Orvane::Testing {

// One change to a valid fixture, for a table of decoder cases that each name the member that
// must fail: the member at `pointer` (a JSON Pointer) is removed, or replaced by `replacement`
// when that is given as JSON text.
struct Mutation {
    const char *pointer;
    const char *replacement; // nullptr: remove the member
    const char *failingPath; // the member the decode error must name
};

inline void PrintTo(const Mutation &mutation, std::ostream *out)
{
    *out << mutation.pointer << " -> "
         << (mutation.replacement ? mutation.replacement : "(removed)");
}

inline JSONValue mutated(const char *fixture, const Mutation &mutation)
{
    nlohmann::json document = nlohmann::json::parse(fixture);
    const nlohmann::json::json_pointer pointer(mutation.pointer);
    if (mutation.replacement)
        document[pointer] = nlohmann::json::parse(mutation.replacement);
    else
        document[pointer.parent_pointer()].erase(pointer.back());
    return JSONValue::parse(QByteArray::fromStdString(document.dump()));
}

} // namespace Orvane::Testing
