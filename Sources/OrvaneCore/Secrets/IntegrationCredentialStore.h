#pragma once

#include "Secrets/IntegrationProvider.h"
#include "Secrets/IntegrationSecrets.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace Orvane {

class SecretStore;

// Keeps one field map per integration in the secret file, format-checks it, hands the stored
// credentials to every engine process as environment variables and moves the legacy
// credentials.json into the secret file once. Every map it loads, saves, exports or migrates
// is registered with IntegrationSecrets, so its values are redacted from then on.
//
// The engine's environment builder calls:
//     const auto variables = IntegrationCredentialStore::shared().environment();
//     // e.g. {"ASO_ASC_ISSUER_ID": "...", "ASO_ASC_KEY_ID": "...", "ASO_ASC_PRIVATE_KEY": "..."}
// and merges the map over everything else; it never throws.
//
// A value type: copies share the same file. Every operation is synchronous and may be called
// from any thread.
class IntegrationCredentialStore final {
public:
    // The three operations on secret-file accounts; each may throw.
    using Read = std::function<std::optional<QByteArray>(const QString &account)>;
    using Write = std::function<void(const QByteArray &data, const QString &account)>;
    using Remove = std::function<void(const QString &account)>;
    // A sink for outcome lines (never credential values).
    using Log = std::function<void(const QString &text)>;
    // Engine variable name to value.
    using Environment = std::map<QString, QString>;

    IntegrationCredentialStore(Read read, Write write, Remove remove);

    // The process-wide store on secrets.json in the data directory, passing every failure on.
    static const IntegrationCredentialStore &shared();
    // A store on the secret file of the given SecretStore (another folder, for instance).
    static IntegrationCredentialStore onSecretStore(const SecretStore &store);

    // The stored map, or none. Throws the read failure or SecretStoreError (Damaged) when the
    // stored bytes are not a JSON object of texts.
    std::optional<IntegrationFieldMap> load(IntegrationProvider provider) const;
    // Checks, writes and reads back the map. Throws IntegrationError from the check, or
    // IntegrationError::keychain() when the read-back differs, or the write/read failure.
    void save(const IntegrationFieldMap &values, IntegrationProvider provider) const;
    // Removes the provider's map; throws IntegrationError::keychain() when it is still there.
    void disconnect(IntegrationProvider provider) const;

    // The engine variables of every connected integration that reads, decodes and passes its
    // check; any other is left out and logged as skipped. Never throws. An empty `log` means
    // the credentials log.
    Environment environment(const Log &log = {}) const;

    // Moves a legacy credentials.json into the secret file once, then wipes and removes it.
    // Returns none on success (or when there is no file), else the message for the user.
    // Never throws. An empty `log` means the credentials log.
    std::optional<QString> migrate(const QString &file, const Log &log = {}) const;

    // Appends one line to logs/credentials.log in the data directory (created 0600); failures
    // are ignored.
    static void log(const QString &text);
    // A sink that appends lines to the given file the same way.
    static Log fileLog(const QString &path);

    // The format check of one map; throws IntegrationError (accountMismatch, superwallMapping
    // or invalid). Never changes the map; values are stored untrimmed.
    static void check(const IntegrationFieldMap &values, IntegrationProvider provider);

    static QString migrationFailedText();
    static QString migrationCleanupText();
    static QString migrationSucceededText();

private:
    Read m_read;
    Write m_write;
    Remove m_remove;
};

} // namespace Orvane
