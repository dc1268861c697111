#pragma once

#include <QString>

namespace Orvane {

// The specialist agents a message can tag with @Handle; the model is told about all of them in
// every turn.
namespace ChatAgent {

// The rules block of the system prompt: one intro line, then one line per agent, no line feed
// after the last.
QString promptRules();

} // namespace ChatAgent

} // namespace Orvane
