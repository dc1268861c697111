#pragma once

#include "Storage/UserDefaults.h"
#include "Support/OrvaneError.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Orvane {

// A failure to register or unregister the background agent; the description says which step
// failed and why.
class BackgroundSyncError : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// systemctl itself could not run (none on this desktop, no user manager, no answer in time):
// background runs cannot be set up here at all.
class SystemctlUnavailableError final : public BackgroundSyncError {
public:
    using BackgroundSyncError::BackgroundSyncError;
};

// systemctl ran but found no per-user service manager to talk to (no `systemd --user` with its
// bus in this session): background runs cannot be set up until there is one. The description
// says so and gives systemctl's own words after it.
class UserManagerUnavailableError final : public BackgroundSyncError {
public:
    using BackgroundSyncError::BackgroundSyncError;
};

// Registers OrvaneAgent's scheduled run as a systemd user service with a timer, so scheduled
// tasks, syncs and notifications happen while the application is closed, and registers it
// again when the installed programs changed (an update, a move, a rebuild). The registration
// itself is systemd's; this keeps only the user's wish and the fingerprint of what was
// registered. systemctl is reached through an injected runner whose calls are awaited.
class BackgroundSync final {
public:
    enum class Status { NotRegistered = 0, Enabled = 1, RequiresApproval = 2, NotFound = 3 };

    // One run of `systemctl --user <arguments>`; an exit code of -1 means it could not run.
    struct CommandResult {
        int exitCode = -1;
        QString output;
    };
    using Runner = std::function<QCoro::Task<CommandResult>(QStringList arguments)>;

    // The installed layout the program runs from.
    struct Layout {
        // The folder holding bin/ and share/orvane/.
        QString root;
        QString application;
        QString agent;
    };

    // `environment` is written into the service, so the agent works on this run's folders.
    BackgroundSync(std::optional<Layout> layout, QString unitDirectory,
                   std::shared_ptr<UserDefaults> defaults, Runner runner,
                   std::map<QString, QString> environment = {});

    // For the running program: its installed layout, the user's unit folder, the standard
    // defaults, the real systemctl, and the data and settings folders this run uses.
    static BackgroundSync &shared();
    // The layout when the program runs as the installed one (the staged build counts).
    static std::optional<Layout> installedLayout();
    // $XDG_CONFIG_HOME/systemd/user.
    static QString userUnitDirectory();
    // Runs systemctl (found on PATH) as a child process, bounded by a time-out.
    static Runner systemctl();

    static QString unitName();
    static QString serviceName() { return unitName() + QStringLiteral(".service"); }
    static QString timerName() { return unitName() + QStringLiteral(".timer"); }
    static QString fingerprintKey() { return QStringLiteral("backgroundRegistrationFingerprint"); }
    static QString wishKey() { return QStringLiteral("backgroundSyncWanted"); }

    QString serviceFile() const;
    QString timerFile() const;
    // The unit files' contents as a registration writes them.
    QString serviceUnit() const;
    QString timerUnit() const;

    // Only the installed programs can be registered; a development build cannot.
    bool isAvailable() const { return m_layout.has_value(); }
    // The coroutines need this object until they end.
    QCoro::Task<Status> status() const;
    QCoro::Task<bool> isEnabled() const;
    // Registers (writes the units, reloads, enables the timer) or unregisters; throws
    // BackgroundSyncError and then stores nothing: a registration that fails leaves no unit file
    // and no folder of its own behind. Does not touch the user's wish.
    QCoro::Task<> setEnabled(bool enabled);
    // At start-up after a successful upgrade: registers again when the agent is wanted and what
    // was registered no longer matches the installed programs. Gives the user's message when
    // that fails, else none.
    QCoro::Task<std::optional<QString>> reRegisterAfterUpgrade();
    // SHA-256 of the layout's path, both executables and the unit files; none when an
    // executable cannot be read.
    std::optional<QString> registrationFingerprint() const;
    QCoro::Task<QString> statusText() const;

private:
    QCoro::Task<CommandResult> run(QStringList arguments) const;
    QCoro::Task<> runChecked(QStringList arguments) const;
    QCoro::Task<> registerAgent();
    QCoro::Task<> unregisterAgent();

    std::optional<Layout> m_layout;
    QString m_unitDirectory;
    std::shared_ptr<UserDefaults> m_defaults;
    Runner m_runner;
    std::map<QString, QString> m_environment;
};

} // namespace Orvane
