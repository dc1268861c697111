#pragma once

#include "Secrets/IntegrationProvider.h"
#include "Secrets/IntegrationSecrets.h"
#include "Support/Completion.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace Orvane {

class SecretStore;

// The integrations' credentials in the secret file, one field map per integration, handed to
// every engine process as environment variables. Every map it reads or writes is registered
// with IntegrationSecrets, so its values are redacted from then on. A value type (copies share
// the file), callable from any thread; synchronous, unless made with savingLater(). The main
// thread awaits saving() and disconnecting(), which never wait on the file there.
class IntegrationCredentialStore final {
public:
    // Secret-file account operations; each may throw.
    using Read = std::function<std::optional<QByteArray>(const QString &account)>;
    using Write = std::function<void(const QByteArray &data, const QString &account)>;
    using Remove = std::function<void(const QString &account)>;
    // Receives outcome lines, never credential values.
    using Log = std::function<void(const QString &text)>;
    using Environment = std::map<QString, QString>;
    // Told, on the secrets' writer thread, how a save or removal that returned at once ended:
    // no failure once it is on file.
    using Ended = std::function<void(const std::exception_ptr &failure)>;

    IntegrationCredentialStore(Read read, Write write, Remove remove);

    // On secrets.json in the data directory.
    static const IntegrationCredentialStore &shared();
    static IntegrationCredentialStore onSecretStore(const SecretStore &store);
    // The same file, with saves and removals that return at once: every read of this process
    // sees them from then on, while the secrets' writer waits for the file's lock and writes. A
    // write that fails is told to the Ended given with it and logged (the program may be ending:
    // no one else hears it then), and reads show the file again.
    static IntegrationCredentialStore savingLater(const SecretStore &store);

    // Throws SecretStoreError (Damaged) when the stored value is not a JSON object of texts.
    std::optional<IntegrationFieldMap> load(IntegrationProvider provider) const;
    // Checks, writes and reads back; throws IntegrationError::keychain() on a mismatch. A store
    // saving later returns before the write and doesn't read back: `ended` hears how it ended.
    void save(const IntegrationFieldMap &values, IntegrationProvider provider, Ended ended = {}) const;
    // Throws IntegrationError::keychain() when the map is still there afterwards (a store saving
    // later tells `ended` instead).
    void disconnect(IntegrationProvider provider, Ended ended = {}) const;
    // save() and disconnect() as tasks of the main thread's event loop: each ends once the change
    // is on file (and a save reads back the same), throwing what they would or what kept a write
    // of a store saving later from the file. The thread never waits on the file meanwhile.
    QCoro::Task<> saving(IntegrationFieldMap values, IntegrationProvider provider) const;
    QCoro::Task<> disconnecting(IntegrationProvider provider) const;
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
    using WriteReporting = std::function<void(const QByteArray &data, const QString &account, Ended)>;
    using RemoveReporting = std::function<void(const QString &account, Ended)>;
    using Flush = std::function<void()>;

    IntegrationCredentialStore(Read read, WriteReporting write, RemoveReporting remove, Flush flush);
    // `ended`, after a failure is logged.
    static Ended loggingFailure(IntegrationProvider provider, bool removal, Ended ended);
    // Settles `completion` from the event loop of the main thread.
    static Ended onMainThread(Completion<> completion);

    Read m_read;
    WriteReporting m_write;
    RemoveReporting m_remove;
    Flush m_flush; // none: writes are synchronous
};

} // namespace Orvane
