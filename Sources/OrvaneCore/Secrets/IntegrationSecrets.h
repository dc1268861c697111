#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <cstddef>
#include <map>

namespace Orvane {

// One integration's credentials: field key ("issuer_id", "private_key_pem", ...) to value.
using IntegrationFieldMap = std::map<QString, QString>;

// The process-wide registry of credential values, and the redaction that hides them (and any
// key- or token-shaped text) wherever text is shown, stored or sent to an AI model.
//
// Usage:
//     IntegrationSecrets::registerValues(fields);       // the credential store does this
//     label->setText(IntegrationSecrets::redact(error)); // before showing/storing/sending
//
// Every function is static and safe to call from any thread at the same time. Values are only
// ever added; nothing is persisted.
class IntegrationSecrets final {
public:
    IntegrationSecrets() = delete;

    // The text that stands in for every hidden part.
    static QString replacement() { return QStringLiteral("[REDACTED]"); }

    // Registers the secret values of one field map. Empty values and the public identifiers
    // ("organization_id", "application_id", "app_id", "connection_id") are skipped. A value
    // holding "PRIVATE KEY" also registers each of its PEM body lines, so a key quoted line by
    // line is still hidden.
    static void registerValues(const IntegrationFieldMap &fields);

    // Registers one secret value outside a field map (an API key, say), with the same rules for
    // PEM keys. An empty value is ignored.
    static void registerValue(const QString &value);

    // The text with every registered value (longest first), every PEM private-key block, every
    // compact JSON Web Token and every RevenueCat-style secret key ("sk_...") replaced by
    // "[REDACTED]". Never fails.
    static QString redact(const QString &text);
    static QString redact(const char *utf8) { return redact(QString::fromUtf8(utf8)); }

    // The same value with every string inside it, at any depth, redacted as above; object
    // member names, numbers, booleans and null are kept as they are.
    static JSONValue redact(const JSONValue &value);

    // How many distinct values are registered (for diagnostics and tests).
    static std::size_t registeredCount();
};

} // namespace Orvane
