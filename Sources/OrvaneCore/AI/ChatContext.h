#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <vector>

namespace Orvane {

// Bounds the history sent to an HTTP provider on each request of the in-app tool loop: the
// newest user turn whole, then older turns as text blocks only, newest first while they fit the
// byte budget, after a notice that earlier context was compacted. The stored conversation is
// left untouched.
namespace ChatContext {

inline constexpr int historyByteBudget = 48000;

QString omissionNotice();

std::vector<JSONValue> messages(const std::vector<JSONValue> &conversation, int budget);

} // namespace ChatContext

} // namespace Orvane
