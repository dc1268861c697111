#pragma once

#include "Support/JSONValue.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

// The one redactor: registered credential values, registered AI keys and key- or token-shaped
// text are hidden wherever text is shown, logged, stored or sent to a model. Safe on any thread.
namespace Orvane::Redactor {

// Adds secret values for the life of the process, all at once; a PEM private key also adds
// each of its body lines, so a key quoted line by line is still hidden. Empty values are ignored.
void registerValues(const QStringList &values);
void registerValue(const QString &value);
// How many distinct credential values are registered (AI keys not counted).
std::size_t registeredCount();

// Adds AI keys for the life of the process: `redact` hides them as "[key]", `redactCredentials`
// as "[REDACTED]". Values are trimmed; one shorter than `minimumKeyLength` is ignored, since
// endpoints that need no key are given placeholders ("none", "ollama") that are ordinary words.
constexpr qsizetype minimumKeyLength = 8;
void registerKeys(const QStringList &keys);
// Whether the key (trimmed) is registered.
bool isRegisteredKey(const QString &key);

// Registered values and keys (longest first), then the credential shapes of the shared
// secret-shape table (PEM private-key blocks, compact JSON Web Tokens, "sk_" keys) become
// "[REDACTED]".
QString redactCredentials(const QString &text);
// The same for every string of the value at any depth; member names and scalars are kept.
JSONValue redactCredentials(const JSONValue &value);

// `redactCredentials` of the credential values, then the key in use (when longer than 3
// characters), every registered key and the table's key shapes ("sk-" keys, Google API keys,
// bearer tokens, the key after "API key provided:") become "[key]". The result is not trimmed.
QString redact(const QString &text, const std::optional<QString> &key = std::nullopt);

} // namespace Orvane::Redactor
