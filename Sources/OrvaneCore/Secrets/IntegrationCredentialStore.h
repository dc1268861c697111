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

// The integrations' credentials in the secret file, one field map per integration, handed to
// every engine process as environment variables. Every map it reads or writes is registered
// with IntegrationSecrets, so its values are redacted from then on. A value type (copies share
// the file), callable from any thread; synchronous, unless made with savingLater().
class IntegrationCredentialStore final {
public:
    // Secret-file account operations; each may throw.
    using Read = std::function<std::optional<QByteArray>(const QString &account)>;
    using Write = std::function<void(const QByteArray &data, const QString &account)>;
    using Remove = std::function<void(const QString &account)>;
    // Receives outcome lines, never credential values.
    using Log = std::function<void(const QString &text)>;
    using Environment = std::map<QString, QString>;
    // Told, on the secrets' writer thread, that a save or removal which had returned didn't
    // reach the file; the description never holds a stored value.
    using LateFailure = std::function<void(const QString &description)>;

    IntegrationCredentialStore(Read read, Write write, Remove remove);

    // On secrets.json in the data directory.
    static const IntegrationCredentialStore &shared();
    static IntegrationCredentialStore onSecretStore(const SecretStore &store);
    // The same file, with saves and removals that return at once: every read of this process
    // sees them from then on, while the secrets' writer waits for the file's lock and writes. A
    // write that fails goes to the LateFailure given with it, and reads show the file again.
    static IntegrationCredentialStore savingLater(const SecretStore &store);

    // Throws SecretStoreError (Damaged) when the stored value is not a JSON object of texts.
    std::optional<IntegrationFieldMap> load(IntegrationProvider provider) const;
    // Checks, writes and reads back; throws IntegrationError::keychain() on a mismatch. A store
    // saving later doesn't read back: a write that fails goes to `lateFailure`.
    void save(const IntegrationFieldMap &values, IntegrationProvider provider,
              LateFailure lateFailure = {}) const;
    // Throws IntegrationError::keychain() when the map is still there afterwards (a store saving
    // later tells `lateFailure` instead).
    void disconnect(IntegrationProvider provider, LateFailure lateFailure = {}) const;
    // Returns once what was saved later is written or has failed (at once for a synchronous
    // store).
    void flush() const;

    // Leaves out (and logs) any integration that fails to load or check; never throws. An
    // empty `log` means the credentials log, here and in migrate().
    Environment environment(const Log &log = {}) const;

    // Moves a legacy credentials.json into the secret file, then wipes and removes it, only
    // once what it wrote is on file and reads back the same. Returns the user's message on
    // failure; never throws.
    std::optional<QString> migrate(const QString &file, const Log &log = {}) const;

    // Appends to logs/credentials.log (created 0600); failures are ignored.
    static void log(const QString &text);
    static Log fileLog(const QString &path);

    // Throws IntegrationError (accountMismatch, superwallMapping or invalid). Values are
    // checked and stored as given, never trimmed.
    static void check(const IntegrationFieldMap &values, IntegrationProvider provider);

    static QString migrationFailedText();
    static QString migrationCleanupText();
    static QString migrationSucceededText();

private:
    using WriteReporting =
        std::function<void(const QByteArray &data, const QString &account, LateFailure)>;
    using RemoveReporting = std::function<void(const QString &account, LateFailure)>;
    using Flush = std::function<void()>;

    IntegrationCredentialStore(Read read, WriteReporting write, RemoveReporting remove, Flush flush);

    Read m_read;
    WriteReporting m_write;
    RemoveReporting m_remove;
    Flush m_flush; // none: writes are synchronous
};

} // namespace Orvane
