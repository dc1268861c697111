/*
 * Keeps the credentials of each integration provider as one JSON object of text fields, stored
 * under that provider's account. Storage is reached through injected callables, and the presence
 * of a flush callable sets the mode: without one, a change is done on return and is read back at
 * once; with one, it is queued and its outcome arrives through an Ended callback. saving() and
 * disconnecting() offer both modes as one awaitable. environment() turns stored fields into
 * variables, and migrate() moves a legacy file into the store, wiping it only after each moved
 * entry has been read back.
 */
#include "Secrets/IntegrationCredentialStore.h"

#include "Secrets/IntegrationError.h"
#include "Secrets/SecretStore.h"
#include "Storage/BackgroundWriter.h"
#include "Storage/Paths.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Orvane {

namespace {

// A failed step of the migration; never leaves this file.
struct MigrationFailure {};

// A missing field and an empty one are treated alike, so an optional field left blank skips its
// format check.
bool isPresent(const IntegrationFieldMap &values, const QString &key)
{
    const auto found = values.find(key);
    return found != values.end() && !found->second.isEmpty();
}

bool matches(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

// One to fifteen digits without a leading zero: "42" passes, "0" and "042" do not. Each thread has
// its own pattern object.
const QRegularExpression &numericID()
{
    thread_local const QRegularExpression pattern(QStringLiteral("^[1-9]\\d{0,14}$"));
    return pattern;
}

// The members of a JSON object whose every member is text, or none.
std::optional<IntegrationFieldMap> textMembers(const JSONValue &object)
{
    if (!object.isObject())
        return std::nullopt;
    IntegrationFieldMap fields;
    for (const auto &[key, value] : object.objectValue()) {
        if (!value.isString())
            return std::nullopt;
        fields.emplace(key, *value.string());
    }
    return fields;
}

// Bytes that do not parse and JSON of the wrong form end in the same error, which names the
// provider and none of the content.
IntegrationFieldMap decodeFields(const QByteArray &bytes, IntegrationProvider provider)
{
    const auto damaged = [&] {
        return SecretStoreError(
            SecretStoreError::Kind::Damaged,
            QStringLiteral("The saved %1 credentials are damaged.").arg(provider.name()));
    };
    JSONValue root;
    try {
        root = JSONValue::parse(bytes);
    } catch (const JSONParseError &) {
        throw damaged();
    }
    std::optional<IntegrationFieldMap> fields = textMembers(root);
    if (!fields)
        throw damaged();
    return std::move(*fields);
}

// Writes only text members, the one form that decodeFields() accepts back.
QByteArray encodeFields(const IntegrationFieldMap &fields)
{
    JSONValue::Object members;
    for (const auto &[key, value] : fields)
        members.emplace(key, JSONValue(value));
    return JSONValue(std::move(members)).serialize();
}

QString expandHome(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // Dropping just the tilde keeps the slash: "~/keys/a" becomes the home path followed by
    // "/keys/a". A form such as "~name/a" is returned untouched.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// The whole file; MigrationFailure when it cannot be read.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MigrationFailure{};
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so without this test a partial file would
    // pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        throw MigrationFailure{};
    return bytes;
}

// The whole file as UTF-8 text; MigrationFailure when it cannot be read or is not UTF-8.
QString readUTF8File(const QString &path)
{
    const QByteArray bytes = readBytes(path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // The decoder replaces invalid bytes instead of stopping, so an altered key would otherwise go
    // on unnoticed.
    if (decoder.hasError())
        throw MigrationFailure{};
    return text;
}

// Provider id to its field map, or MigrationFailure when the file is not of that form.
std::map<QString, IntegrationFieldMap> decodeLegacy(const QByteArray &bytes)
{
    JSONValue root;
    try {
        root = JSONValue::parse(bytes);
    } catch (const JSONParseError &) {
        throw MigrationFailure{};
    }
    if (!root.isObject())
        throw MigrationFailure{};
    std::map<QString, IntegrationFieldMap> providers;
    for (const auto &[id, object] : root.objectValue()) {
        std::optional<IntegrationFieldMap> fields = textMembers(object);
        // One unknown provider or one field that is not text rejects the whole file. Skipping the
        // entry instead would let the later wipe destroy the only copy of it.
        if (!fields || !IntegrationProvider::fromRawValue(id))
            throw MigrationFailure{};
        providers.emplace(id, std::move(*fields));
    }
    return providers;
}

// Overwrites the file's first `size` bytes with zeros, flushes them to storage and removes it.
bool wipe(const QString &path, qint64 size)
{
    const QByteArray name = QFile::encodeName(path);
    // Opened without O_TRUNC, because truncating could release the old blocks before the zeros are
    // written over them.
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool ok = true;
    // The buffer is at most 64 KiB and is reused: 150000 bytes go out as 65536, 65536 and 18928
    // when no write falls short.
    const QByteArray zeros(qsizetype(std::min<qint64>(size, 65536)), '\0');
    for (qint64 left = size; ok && left > 0;) {
        const ssize_t written =
            ::write(descriptor, zeros.constData(), size_t(std::min<qint64>(left, zeros.size())));
        // An interrupted write has written nothing, so it is repeated with `left` unchanged.
        if (written < 0 && errno == EINTR)
            continue;
        // A short write is fine, as only the bytes written are subtracted. Zero or an error ends
        // the loop, and the file is then kept.
        ok = written > 0;
        left -= written;
    }
    // The flush has to come before the unlink; once the file is gone, the system need not write
    // the zeros out at all.
    ok = ok && ::fsync(descriptor) == 0;
    ::close(descriptor); // a close failure is ignored
    return ok && ::unlink(name.constData()) == 0;
}

} // namespace

// Adapts plain callables to the reporting form. The Ended argument is dropped, so in this mode a
// failure shows as an exception or in the read-back, and the empty flush marks the mode.
IntegrationCredentialStore::IntegrationCredentialStore(Read read, Write write, Remove remove)
    : IntegrationCredentialStore(
          std::move(read),
          [write = std::move(write)](const QByteArray &data, const QString &account, Ended) {
              write(data, account);
          },
          [remove = std::move(remove)](const QString &account, Ended) { remove(account); },
          {})
{
}

IntegrationCredentialStore::IntegrationCredentialStore(Read read, WriteReporting write,
                                                       RemoveReporting remove, Flush flush)
    : m_read(std::move(read)), m_write(std::move(write)), m_remove(std::move(remove)),
      m_flush(std::move(flush))
{
}

// Each callable holds its own copy of the secret store, so the result does not depend on the
// lifetime of the argument.
IntegrationCredentialStore IntegrationCredentialStore::onSecretStore(const SecretStore &store)
{
    return IntegrationCredentialStore(
        [store](const QString &account) { return store.readWithoutInteraction(account); },
        [store](const QByteArray &data, const QString &account) {
            store.writeIntegration(data, account);
        },
        [store](const QString &account) { store.deleteIntegration(account); });
}

// Passing a flush callable is what switches save() and disconnect() to queued behaviour.
IntegrationCredentialStore IntegrationCredentialStore::savingLater(const SecretStore &store)
{
    // A failure without a listener of its own would reach SecretSaveFailures, whose words are
    // for AI keys: every change names one.
    const auto listener = [](Ended ended) { return ended ? ended : Ended([](const std::exception_ptr &) {}); };
    return IntegrationCredentialStore(
        [store](const QString &account) { return store.readWithoutInteraction(account); },
        [store, listener](const QByteArray &data, const QString &account, Ended ended) {
            store.writeLater(data, account, listener(std::move(ended)));
        },
        [store, listener](const QString &account, Ended ended) {
            store.removeLater(account, listener(std::move(ended)));
        },
        [store] { store.flush(); });
}

// Uses the direct mode, so changes made through it are read back before the call returns.
const IntegrationCredentialStore &IntegrationCredentialStore::shared()
{
    static const IntegrationCredentialStore instance = onSecretStore(SecretStore());
    return instance;
}

QString IntegrationCredentialStore::migrationFailedText()
{
    return QStringLiteral("Credential migration failed. credentials.json was kept. Restart "
                          "Orvane; if it persists, check the legacy file for invalid or "
                          "conflicting credentials.");
}

QString IntegrationCredentialStore::migrationCleanupText()
{
    return QStringLiteral("Credentials were verified locally, but legacy file cleanup failed. "
                          "Check and remove credentials.json manually.");
}

QString IntegrationCredentialStore::migrationSucceededText()
{
    return QStringLiteral("Migrated integration credentials to the local secret file and removed "
                          "credentials.json.");
}

void IntegrationCredentialStore::check(const IntegrationFieldMap &values,
                                       IntegrationProvider provider)
{
    const auto value = [&](const QString &key) {
        const auto found = values.find(key);
        return found == values.end() ? QString() : found->second;
    };
    // Format checks run before the check for required fields, so a malformed value is reported
    // even when another field is missing.
    switch (provider.value()) {
    case IntegrationProvider::asc:
        if (isPresent(values, "vendor_number") && !matches(numericID(), value("vendor_number")))
            throw IntegrationError::accountMismatch(
                QStringLiteral("Vendor number must be a positive numeric value."));
        break;
    case IntegrationProvider::apple_ads:
        for (const char *key : {"ad_account_id", "org_id"}) {
            // The message is built from the key: "org_id" reads as "Apple Ads org id must be a
            // positive numeric ID."
            if (isPresent(values, key) && !matches(numericID(), value(key))) {
                throw IntegrationError::accountMismatch(
                    QStringLiteral("Apple Ads ") + QString::fromLatin1(key).replace('_', ' ') +
                    QStringLiteral(" must be a positive numeric ID."));
            }
        }
        break;
    case IntegrationProvider::revenuecat: {
        thread_local const QRegularExpression projectID(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
        if (isPresent(values, "project_id") && !matches(projectID, value("project_id")))
            throw IntegrationError::accountMismatch(
                QStringLiteral("RevenueCat project ID must contain only letters, numbers, "
                               "underscores or hyphens."));
        break;
    }
    case IntegrationProvider::superwall:
        for (const char *key : {"organization_id", "app_id", "application_id"}) {
            if (isPresent(values, key) && !matches(numericID(), value(key)))
                throw IntegrationError::superwallMapping();
        }
        // The two application ids belong together: both or neither may be present.
        if (isPresent(values, "app_id") != isPresent(values, "application_id"))
            throw IntegrationError::superwallMapping();
        break;
    }
    for (const QString &key : provider.requiredFields()) {
        // Trimming makes a required field of nothing but spaces count as empty, although
        // isPresent() would accept it.
        if (value(key).trimmed().isEmpty())
            throw IntegrationError::invalid();
    }
}

std::optional<IntegrationFieldMap>
IntegrationCredentialStore::load(IntegrationProvider provider) const
{
    // No entry gives nullopt, whereas an entry that cannot be decoded throws, so a caller can tell
    // "not connected" from "damaged".
    const std::optional<QByteArray> bytes = m_read(provider.account());
    if (!bytes)
        return std::nullopt;
    IntegrationFieldMap fields = decodeFields(*bytes, provider);
    IntegrationSecrets::registerValues(fields);
    return fields;
}

void IntegrationCredentialStore::save(const IntegrationFieldMap &values,
                                      IntegrationProvider provider, Ended ended) const
{
    // Checked first, so a rejected map leaves the stored entry as it was.
    check(values, provider);
    m_write(encodeFields(values), provider.account(), loggingFailure(provider, false, std::move(ended)));
    if (m_flush) {
        // Reads here see the change until the writer is done; reading back now would only race
        // the write.
        IntegrationSecrets::registerValues(values);
        return;
    }
    // load() also registers the values, which is why this path has no call of its own. A store
    // that dropped or altered a field shows up here as a difference.
    const std::optional<IntegrationFieldMap> stored = load(provider);
    if (!stored || *stored != values)
        throw IntegrationError::keychain();
}

void IntegrationCredentialStore::disconnect(IntegrationProvider provider, Ended ended) const
{
    m_remove(provider.account(), loggingFailure(provider, true, std::move(ended)));
    // Reads the raw bytes instead of calling load(), so a damaged entry that is still there counts
    // as not removed. In queued mode the outcome comes through `ended`.
    if (!m_flush && m_read(provider.account()))
        throw IntegrationError::keychain();
}

// Wraps the caller's listener, which may be empty: a failure is logged first and then passed on,
// and a success is passed on without a log entry.
IntegrationCredentialStore::Ended IntegrationCredentialStore::loggingFailure(IntegrationProvider provider,
                                                                             bool removal, Ended ended)
{
    return [provider, removal, ended = std::move(ended)](const std::exception_ptr &failure) {
        if (failure) {
            log(QStringLiteral("The ") + provider.name() +
                (removal ? QStringLiteral(" credentials weren't removed. ")
                         : QStringLiteral(" credentials weren't saved. ")) +
                SecretStore::describe(failure));
        }
        if (ended)
            ended(failure);
    };
}

QCoro::Task<> IntegrationCredentialStore::saving(IntegrationFieldMap values, IntegrationProvider provider) const
{
    // The frame's own copy: the caller's may be gone when the write ends.
    const IntegrationCredentialStore store = *this;
    // In direct mode save() has already read the entry back, so there is nothing to wait for.
    if (!store.m_flush) {
        store.save(values, provider);
        co_return;
    }
    Completion<> written;
    // A failed check throws from this call, before anything is queued or awaited.
    store.save(values, provider, onMainThread(written));
    co_await written;
    // The read-back of save(): a change of the same account made meanwhile is no success.
    const std::optional<IntegrationFieldMap> stored = store.load(provider);
    if (!stored || *stored != values)
        throw IntegrationError::keychain();
}

QCoro::Task<> IntegrationCredentialStore::disconnecting(IntegrationProvider provider) const
{
    const IntegrationCredentialStore store = *this;
    if (!store.m_flush) {
        store.disconnect(provider);
        co_return;
    }
    Completion<> removed;
    store.disconnect(provider, onMainThread(removed));
    co_await removed;
    // As in disconnect(), the bytes are read undecoded, so a damaged leftover is reported as a
    // failed removal.
    if (store.m_read(provider.account()))
        throw IntegrationError::keychain();
}

// The returned callback may run on the writer's thread, so it only posts to the application's
// event loop. The completion is settled there, on the application's thread.
IntegrationCredentialStore::Ended IntegrationCredentialStore::onMainThread(Completion<> completion)
{
    return [completion](const std::exception_ptr &failure) {
        // Once the program has left its event loop for good no one waits any more; the failure
        // is in the log.
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || BackgroundWriter::programEnding())
            return;
        // The queued connection posts even when the callback already runs on that thread, so the
        // completion is never settled from inside the write call.
        QMetaObject::invokeMethod(
            application,
            [completion, failure]() mutable {
                if (failure)
                    completion.fail(failure);
                else
                    completion.resolve();
            },
            Qt::QueuedConnection);
    };
}

void IntegrationCredentialStore::flush() const
{
    // Does nothing in direct mode, where no change is pending after a call returns.
    if (m_flush)
        m_flush();
}

// Each provider stands by itself: one that fails is logged and skipped, and the rest still supply
// their variables. A provider without an entry is passed over silently.
IntegrationCredentialStore::Environment
IntegrationCredentialStore::environment(const Log &log) const
{
    const Log sink = log ? log : Log(&IntegrationCredentialStore::log);
    const QString unavailable = QStringLiteral("secret file unavailable.");
    Environment result;
    for (IntegrationProvider provider : IntegrationProvider::allCases()) {
        IntegrationFieldMap fields;
        // What went wrong, in words that never hold a stored value.
        QString failure;
        // Any exception ends in the same fixed words, so its own text does not reach the log.
        try {
            const std::optional<QByteArray> bytes = m_read(provider.account());
            if (!bytes)
                continue;
            fields = decodeFields(*bytes, provider);
            IntegrationSecrets::registerValues(fields);
        } catch (...) {
            failure = unavailable;
        }
        if (failure.isEmpty()) {
            // The entry was read: a failed check is a field, named by the check's own words.
            try {
                check(fields, provider);
            } catch (const IntegrationError &error) {
                // check() reports an empty required field with the kind `invalid`; its other
                // errors carry a description that is logged as it stands.
                failure = error.kind() == IntegrationError::Kind::invalid
                              ? QStringLiteral("a required field is empty.")
                              : QStringLiteral("a stored field failed its format check: ") +
                                    error.description();
            } catch (...) {
                failure = unavailable;
            }
        }
        if (!failure.isEmpty()) {
            sink(QStringLiteral("Skipped ") + provider.name() + QStringLiteral(": ") + failure);
            continue;
        }
        // Fields that have no variable name are not exported, and empty ones are left out rather
        // than set to an empty text. If two providers named the same variable, the later one would
        // win.
        for (const auto &[field, variable] : provider.environmentNames()) {
            const auto found = fields.find(field);
            if (found != fields.end() && !found->second.isEmpty())
                result.insert_or_assign(variable, found->second);
        }
    }
    return result;
}

// Returns nullopt both when there is no legacy file and after a complete migration; otherwise the
// text to show. A failed run keeps the legacy file and whatever was already stored, and the next
// run accepts those entries when they equal the legacy ones.
std::optional<QString> IntegrationCredentialStore::migrate(const QString &file,
                                                           const Log &log) const
{
    const Log sink = log ? log : Log(&IntegrationCredentialStore::log);
    if (!QFileInfo::exists(file))
        return std::nullopt;

    qint64 legacySize = 0;
    // The maps expected in the store, collected for the comparison after the flush.
    std::vector<std::pair<IntegrationProvider, IntegrationFieldMap>> migrated;
    // Why a write didn't reach the file, told from the writer's thread.
    struct Refusal {
        std::mutex mutex;
        std::optional<QString> reason;
    };
    // Shared ownership, because a queued write may report after an early failure has already ended
    // this call.
    const auto refusal = std::make_shared<Refusal>();
    const Ended refused = [refusal](const std::exception_ptr &failure) {
        const std::lock_guard guard(refusal->mutex);
        // The first failure is kept; later ones do not replace it.
        if (failure && !refusal->reason)
            refusal->reason = SecretStore::describe(failure);
    };
    try {
        const QByteArray bytes = readBytes(file);
        // The size is kept outside the try block because wipe() needs it to know how much to
        // overwrite.
        legacySize = bytes.size();
        const std::map<QString, IntegrationFieldMap> providers = decodeLegacy(bytes);

        for (IntegrationProvider provider : IntegrationProvider::allCases()) {
            const auto member = providers.find(provider.id());
            if (member == providers.end())
                continue;
            IntegrationFieldMap fields = member->second;
            const auto keyPath = fields.find(QStringLiteral("private_key_path"));
            // Key text in the file takes precedence over a path. Given only a path, the key file's
            // content is taken in, and the path is erased below, so the stored map no longer
            // depends on that file. This has to precede the comparison with the stored map, which
            // holds the same form.
            if (!fields.contains(QStringLiteral("private_key_pem")) && keyPath != fields.end())
                fields[QStringLiteral("private_key_pem")] =
                    readUTF8File(expandHome(keyPath->second));
            fields.erase(QStringLiteral("private_key_path"));

            const std::optional<QByteArray> storedBytes = m_read(provider.account());
            if (storedBytes) {
                // The secret file wins: a different stored map is never overwritten.
                const IntegrationFieldMap stored = decodeFields(*storedBytes, provider);
                IntegrationSecrets::registerValues(stored);
                // An equal map is what an interrupted earlier run leaves behind, so it counts as
                // migrated without a second write.
                if (stored != fields)
                    throw MigrationFailure{};
                migrated.emplace_back(provider, stored);
                continue;
            }
            check(fields, provider);
            m_write(encodeFields(fields), provider.account(), refused);
            migrated.emplace_back(provider, fields);
        }

        // A save that returned before reaching the disk may still fail: the legacy file is the
        // only copy until the writes are on file. A failed write is forgotten, so the reads
        // below (the read-back of every write) find what the file holds.
        flush();
        {
            // The listener may run on the writer's thread, hence the lock around the reason.
            const std::lock_guard guard(refusal->mutex);
            if (refusal->reason) {
                sink(QStringLiteral("The secret file wasn't written: ") + *refusal->reason);
                throw MigrationFailure{};
            }
        }
        for (const auto &[provider, fields] : migrated) {
            // Entries that were already stored skipped the check in the loop above, so they get it
            // here, before the legacy copy is given up.
            check(fields, provider);
            const std::optional<IntegrationFieldMap> loaded = load(provider);
            if (!loaded || *loaded != fields)
                throw MigrationFailure{};
        }
    } catch (...) {
        // All failures share one text; what was thrown is not written out, and the legacy file is
        // untouched at this point.
        sink(migrationFailedText());
        return migrationFailedText();
    }

    // Reached only when each migrated entry has been read back, so a failure here concerns the
    // leftover file and not the credentials.
    if (!wipe(file, legacySize)) {
        sink(migrationCleanupText());
        return migrationCleanupText();
    }
    sink(migrationSucceededText());
    return std::nullopt;
}

IntegrationCredentialStore::Log IntegrationCredentialStore::fileLog(const QString &path)
{
    return [path](const QString &text) {
        // The file is opened anew for each entry, created if needed with access for its owner
        // alone, and written at its end. If it cannot be opened, the entry is dropped silently, so
        // logging never disturbs the caller.
        const int descriptor = ::open(QFile::encodeName(path).constData(),
                                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor < 0)
            return;
        const QByteArray line = text.toUtf8() + '\n';
        // One short write per entry; a failure loses the entry and nothing else.
        [[maybe_unused]] const ssize_t written =
            ::write(descriptor, line.constData(), size_t(line.size()));
        ::close(descriptor);
    };
}

// The default sink, used by environment() and migrate() when the caller passes no log of its own.
void IntegrationCredentialStore::log(const QString &text)
{
    fileLog(Paths::logsDirectory() + QStringLiteral("/credentials.log"))(text);
}

} // namespace Orvane
