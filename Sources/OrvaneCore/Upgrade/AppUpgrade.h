#pragma once

#include "Storage/AppVersion.h"
#include "Support/OrvaneError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace Orvane {

struct EngineLocator;

// Once per application version: back up every database, let the engine migrate them, then
// record the version the data now belongs to. The application and the agent both run it; the
// lock file "upgrade.lock" makes their runs take turns, and the stamp file
// "last-app-version.json" makes every later run for the same version a no-op.
class AppUpgrade final {
public:
    // Runs the engine's migrations; throws on failure (engineMigrate() builds the standard one).
    using Migrate = std::function<void()>;
    using Environment = std::map<QString, QString>;

    struct Outcome {
        AppVersionChange change;
        std::optional<QString> backup;   // the shared database's backup, when one was made
        bool migrated = false;
        QStringList workspaceBackups;    // per-app backups, in workspace order

        bool operator==(const Outcome &) const = default;
    };

    // The two ways a run fails, each with its user text.
    class Failure final : public OrvaneError {
    public:
        enum class Kind { Migration, Backup };

        static Failure migration(const QString &message, const std::optional<QString> &backup);
        static Failure backup(const QString &message);

        Kind kind() const { return m_kind; }
        const QString &message() const { return m_message; }
        const std::optional<QString> &backupPath() const { return m_backup; }

    private:
        Failure(Kind kind, QString message, std::optional<QString> backup, QString description);

        Kind m_kind;
        QString m_message;
        std::optional<QString> m_backup;
    };

    // A failed engine migration run: domain "Orvane.migrate", the engine's exit status as code,
    // and "Shared data: " or "App <id>: " followed by the engine's reason as description.
    class MigrateError final : public OrvaneError {
    public:
        MigrateError(int code, QString description)
            : OrvaneError(std::move(description)), m_code(code)
        {
        }
        static QString domain() { return QStringLiteral("Orvane.migrate"); }
        int code() const { return m_code; }

    private:
        int m_code;
    };

    AppUpgrade(QString dataDirectory, AppVersion current, Migrate migrate, int keepBackups = 3);

    const QString &dataDirectory() const { return m_dataDirectory; }
    const AppVersion &current() const { return m_current; }
    int keepBackups() const { return m_keepBackups; }

    QString stampPath() const;
    QString database() const;
    QString backups() const;

    // The version in the stamp file, or none when it is missing, unreadable or malformed.
    std::optional<AppVersion> recorded() const;

    // Takes the upgrade lock (waiting for another holder), then backs up, migrates and writes
    // the stamp when the version changed. Throws Failure, or the file error of writing the
    // stamp after a successful migration. The lock is released before it returns.
    Outcome run() const;

    // Per-app workspaces under a data directory: entries of "apps" named by a numeric app id
    // without leading zero that are real folders (not links) holding an "aso.db", sorted by
    // name as text ("10" before "9"). Throws FileSystemError when "apps" cannot be listed.
    static QStringList workspaceDirectories(const QString &dataDirectory);

    // The standard migration: the engine's command-line script run with "migrate", once for
    // the shared data and then once per workspace (ASO_WORKSPACE_APP_ID added), one after the
    // other, each with exactly its environment. When `environment` already names a workspace,
    // only that one is migrated. The workspaces are listed under ASO_HOME, else ASO_DATA_DIR,
    // else the data directory, each time the operation runs. The first failing run ends it
    // with a MigrateError; an engine that cannot be started throws EngineProcessError.
    static Migrate engineMigrate(const EngineLocator &engine, Environment environment);

private:
    QString m_dataDirectory;
    AppVersion m_current;
    Migrate m_migrate;
    int m_keepBackups;
};

} // namespace Orvane
