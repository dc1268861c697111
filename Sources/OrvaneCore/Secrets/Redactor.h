#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace Orvane {

// Removes API keys and registered credentials from any provider text before it is shown,
// logged or stored.
namespace Redactor {

// The key-shaped texts replaced by "[key]": OpenAI-style secret keys, Google API keys and
// bearer tokens, in this order.
const std::vector<QRegularExpression> &patterns();

// Registered credentials become "[REDACTED]"; the key in use (when longer than 3 characters)
// and every key-shaped text become "[key]", and so does the key after "API key provided:".
// The result is not trimmed.
QString redact(const QString &text, const std::optional<QString> &key = std::nullopt);

} // namespace Redactor

} // namespace Orvane
