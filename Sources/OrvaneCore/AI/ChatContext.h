#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <vector>

namespace Orvane {

// Bounds the history an HTTP provider receives before each request of the in-app tool loop:
// the newest user turn goes whole, older turns only as their text blocks and only while they fit
// the byte budget, newest first, after a notice that earlier context was compacted. The stored
// conversation never changes; this shapes only what is sent.
namespace ChatContext {

inline constexpr int historyByteBudget = 48000;

QString omissionNotice();

// Pure; never fails.
std::vector<JSONValue> messages(const std::vector<JSONValue> &conversation, int budget);

} // namespace ChatContext

} // namespace Orvane
