#pragma once

#include "Secrets/Redactor.h"
#include "Support/JSONValue.h"

#include <QString>

#include <cstddef>
#include <map>

namespace Orvane {

// One integration's credentials: field key ("issuer_id", "private_key_pem", ...) to value.
using IntegrationFieldMap = std::map<QString, QString>;

// The credential side of the Redactor: registers the secret fields of integration credentials
// and hides them, and every key- or token-shaped credential, as "[REDACTED]". Any thread.
class IntegrationSecrets final {
public:
    IntegrationSecrets() = delete;

    static QString replacement() { return QStringLiteral("[REDACTED]"); }

    // Registers every non-empty value except the public identifiers ("organization_id",
    // "application_id", "app_id", "connection_id"), which messages need to stay readable.
    static void registerValues(const IntegrationFieldMap &fields);
    static void registerValue(const QString &value) { Redactor::registerValue(value); }

    static QString redact(const QString &text) { return Redactor::redactCredentials(text); }
    static QString redact(const char *utf8) { return redact(QString::fromUtf8(utf8)); }
    static JSONValue redact(const JSONValue &value) { return Redactor::redactCredentials(value); }

    static std::size_t registeredCount() { return Redactor::registeredCount(); }
};

} // namespace Orvane
