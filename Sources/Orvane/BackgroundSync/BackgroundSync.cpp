/*
 * Writes a systemd user service and timer for the agent and drives them through systemctl --user.
 * setEnabled() runs registerAgent() or unregisterAgent() and afterwards stores or drops a
 * fingerprint of what was registered. reRegisterAfterUpgrade() compares that fingerprint with a
 * fresh one and, when they differ, unregisters and registers again. The systemctl calls go through
 * run(), and runChecked() adds the mapping from a failed result to an exception type. The order
 * matters on both ways: units are written before systemd reloads, and the timer is disabled before
 * its file goes.
 */
#include "BackgroundSync/BackgroundSync.h"

#include "Engine/EngineLocator.h"
#include "Storage/Paths.h"
#include "Support/ChildProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <exception>

namespace Orvane {

namespace {

// A value inside double quotes of a unit file: escapes for the quote parser, and "%" doubled
// so systemd expands no specifier in it. "$" stays: neither the executable's path nor an
// Environment= value is searched for variables.
QString quoted(const QString &value)
{
    // The value 50% "x" comes out as "50%% \"x\"", outer quotes included.
    QString escaped;
    for (QChar c : value) {
        if (c == u'\\' || c == u'"')
            escaped += u'\\';
        else if (c == u'%')
            escaped += u'%';
        // A raw line break would end the directive in the middle of its value, so it is written as
        // the two characters of its escape.
        if (c == u'\n') {
            escaped += QStringLiteral("\\n");
            continue;
        }
        escaped += c;
    }
    return u'"' + escaped + u'"';
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed open,
// write or commit leaves an earlier unit as it was. A short write counts as a failure.
void writeUnit(const QString &path, const QString &text)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw BackgroundSyncError(
            QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
}

// A file that is already gone counts as removed, so unregistering can be repeated.
void removeUnit(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw BackgroundSyncError(
            QStringLiteral("Couldn't remove %1: %2").arg(path, file.errorString()));
}

// What a unit file held before a registration wrote it; none when there was no file.
std::optional<QByteArray> unitBefore(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Puts a unit file back as it was; a registration that failed leaves nothing of its own behind.
void restoreUnit(const QString &path, const std::optional<QByteArray> &before)
{
    // Nothing is thrown from here, so registerAgent() can go on with its rollback and rethrow the
    // failure that started it.
    if (!before) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(*before) == before->size())
        file.commit();
}

// The folders mkpath would make for `path`, deepest first: those that don't exist yet.
QStringList missingFolders(const QString &path)
{
    // With only /home/u/.config present, /home/u/.config/systemd/user gives the "user" folder and
    // then "systemd". rmdir takes only empty folders, so the rollback needs this order. The list
    // has to be made before mkpath, after which nothing is missing.
    QStringList missing;
    QString folder = QDir::cleanPath(path);
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        missing.append(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        // A root folder is its own parent, and without this stop the loop would never end on it.
        if (parent == folder)
            break;
        folder = parent;
    }
    return missing;
}

// What systemctl says when it finds no user manager: no session bus, or no systemd at all.
bool noUserManager(const QString &output)
{
    // The bus failure is matched with and without "user scope". The pattern is static, so it is
    // built once.
    static const QRegularExpression words(
        QStringLiteral("Failed to connect to (user scope )?bus|System has not been booted with systemd"));
    return words.match(output).hasMatch();
}

} // namespace

BackgroundSync::BackgroundSync(std::optional<Layout> layout, QString unitDirectory,
                               std::shared_ptr<UserDefaults> defaults, Runner runner,
                               std::map<QString, QString> environment)
    : m_layout(std::move(layout)),
      m_unitDirectory(std::move(unitDirectory)),
      m_defaults(std::move(defaults)),
      m_runner(std::move(runner)),
      m_environment(std::move(environment))
{
}

BackgroundSync &BackgroundSync::shared()
{
    // The instance is never deleted, so static destruction at exit cannot take it from a coroutine
    // that still waits. The variables are read once, at the first call.
    static BackgroundSync *const instance = [] {
        std::map<QString, QString> environment;
        for (const char *name : {"ORVANE_DATA_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME"}) {
            const QString value = qEnvironmentVariable(name);
            // Unset and empty variables are left out, so the service gets no Environment= line
            // with an empty value for them.
            if (!value.isEmpty())
                environment.emplace(QString::fromLatin1(name), value);
        }
        return new BackgroundSync(installedLayout(), userUnitDirectory(), UserDefaults::standard(),
                                  systemctl(), std::move(environment));
    }();
    return *instance;
}

std::optional<BackgroundSync::Layout> BackgroundSync::installedLayout()
{
    const QString resources = EngineLocator::installedResources();
    if (!EngineLocator::bundled(resources))
        return std::nullopt;
    // For a program at /opt/orvane/bin/app the root is /opt/orvane and the agent is
    // /opt/orvane/bin/OrvaneAgent. The agent's existence is not checked here; status() does that.
    const QString application = EngineLocator::runningExecutable();
    const QDir bin = QFileInfo(application).absoluteDir();
    return Layout{QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(".."))), application,
                  bin.absoluteFilePath(QStringLiteral("OrvaneAgent"))};
}

QString BackgroundSync::userUnitDirectory()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one, because the base directory rules
    // accept absolute paths only.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/systemd/user"));
}

BackgroundSync::Runner BackgroundSync::systemctl()
{
    // The lambda captures nothing, so a call under way does not depend on the Runner object that
    // started it.
    return [](QStringList arguments) -> QCoro::Task<CommandResult> {
        ChildProcess process;
        process.setProgram(QStringLiteral("systemctl"),
                           QStringList{QStringLiteral("--user")} + arguments);
        // It finds the user's manager through this program's session variables.
        process.setEnvironment(QProcessEnvironment::systemEnvironment());
        // Error messages have to arrive in the same output, because runChecked() quotes it and
        // noUserManager() searches it.
        process.setErrorOutput(ChildProcess::ErrorOutput::Merged);
        process.setCapture(ChildProcess::Capture::Whole);
        process.setDeadline(20000);
        process.start();
        QCoro::Task<ChildProcess::Exit> finishing = process.finished();
        const ChildProcess::Exit exit = co_await finishing;
        const QString output = QString::fromUtf8(exit.standardOutput).trimmed();
        // Checked before the outcome, so a run ended by the deadline gives this message and not
        // whatever partial output it left.
        if (exit.timedOut)
            co_return CommandResult{-1, QStringLiteral("systemctl did not answer in time.")};
        // An ordinary non-zero exit keeps its code, since that is an answer from systemctl. The
        // value -1 is kept for runs that gave none, and runChecked() picks its exception by it.
        switch (exit.outcome) {
        case ChildProcess::Outcome::Success:
        case ChildProcess::Outcome::ErrorExit:
            co_return CommandResult{exit.exitCode, output};
        case ChildProcess::Outcome::FailedToStart:
            co_return CommandResult{-1, exit.errorText};
        case ChildProcess::Outcome::Signalled:
        case ChildProcess::Outcome::Cancelled:
            break;
        }
        co_return CommandResult{-1, output};
    };
}

QString BackgroundSync::unitName()
{
    return UserDefaults::applicationIdentifier() + QStringLiteral(".agent");
}

QString BackgroundSync::serviceFile() const
{
    return m_unitDirectory + u'/' + serviceName();
}

QString BackgroundSync::timerFile() const
{
    return m_unitDirectory + u'/' + timerName();
}

QString BackgroundSync::serviceUnit() const
{
    QString text = QStringLiteral("[Unit]\n"
                                  "Description=Orvane background agent: scheduled tasks, syncs "
                                  "and notifications\n"
                                  "\n"
                                  "[Service]\n"
                                  "Type=oneshot\n"
                                  // One run, ticks and syncs of every app included, ends
                                  // within this: a stuck engine is killed with the run, so it
                                  // can never hold agent.lock for good.
                                  "TimeoutStartSec=3h\n");
    const QString agent = m_layout ? m_layout->agent : QString();
    // A path such as /opt/a"b/OrvaneAgent fails this test and takes the shell form:
    // ExecStart=/bin/sh -c "exec \"$$0\"" "/opt/a\"b/OrvaneAgent". The shell takes the first
    // argument after the script as $0, and exec replaces the shell with the agent, so systemd
    // watches the agent itself.
    const bool plainPath = std::none_of(agent.cbegin(), agent.cend(), [](QChar c) {
        return c == u'"' || c == u'\'' || c == u'\\' || c.category() == QChar::Other_Control;
    });
    if (plainPath) {
        text += QStringLiteral("ExecStart=%1\n").arg(quoted(agent));
    } else {
        // systemd takes no quote or backslash in a program's path, so the shell runs it from an
        // argument, where anything goes ("$$" reaches the shell as "$").
        text += QStringLiteral("ExecStart=/bin/sh -c %1 %2\n")
                    .arg(quoted(QStringLiteral("exec \"$$0\"")), quoted(agent));
    }
    // The map iterates in key order, so the same variables give the same text each time. The
    // fingerprint hashes this text and relies on that.
    for (const auto &[name, value] : m_environment)
        text += QStringLiteral("Environment=%1\n").arg(quoted(name + u'=' + value));
    text += QStringLiteral("Nice=10\n");
    return text;
}

// OnUnitActiveSec counts from the service's last activation, so OnStartupSec is there to bring
// about the first run after the user manager starts.
QString BackgroundSync::timerUnit() const
{
    // Ticks every five minutes; the agent itself decides when an app is due for a sync.
    return QStringLiteral("[Unit]\n"
                          "Description=Run Orvane's background agent on a schedule\n"
                          "\n"
                          "[Timer]\n"
                          "OnStartupSec=2min\n"
                          "OnUnitActiveSec=5min\n"
                          "AccuracySec=1min\n"
                          "Unit=%1\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n")
        .arg(serviceName());
}

// A missing runner gives the same -1 as a systemctl that could not start, so callers have one case
// to handle.
QCoro::Task<BackgroundSync::CommandResult> BackgroundSync::run(QStringList arguments) const
{
    if (!m_runner)
        co_return CommandResult{-1, QStringLiteral("no systemctl")};
    // Named tasks and lists: a temporary inside a co_await trips the compiler we build with.
    QCoro::Task<CommandResult> running = m_runner(std::move(arguments));
    co_return co_await running;
}

QCoro::Task<> BackgroundSync::runChecked(QStringList arguments) const
{
    // The arguments are passed as a copy, because the error text below still needs them after the
    // await.
    QCoro::Task<CommandResult> running = run(arguments);
    const CommandResult result = co_await running;
    if (result.exitCode == 0)
        co_return;
    const QString command = QStringLiteral("systemctl --user ") + arguments.join(u' ');
    const QString reason = result.output.isEmpty()
                               ? QStringLiteral("exit code %1").arg(result.exitCode)
                               : result.output;
    // This test comes first because with -1 the output need not be systemctl's own words. Only
    // when systemctl did run is its output searched for a missing user manager.
    if (result.exitCode == -1)
        throw SystemctlUnavailableError(QStringLiteral("%1 failed: %2").arg(command, reason));
    if (noUserManager(result.output))
        throw UserManagerUnavailableError(
            QStringLiteral("Background tasks need the per-user service manager (systemd --user), "
                           "which isn't running in this session. %1 said: %2")
                .arg(command, reason));
    throw BackgroundSyncError(QStringLiteral("%1 failed: %2").arg(command, reason));
}

QCoro::Task<BackgroundSync::Status> BackgroundSync::status() const
{
    // The checks on disk come first, so systemctl is asked only when the agent can be run and a
    // timer file is there.
    if (!m_layout || !QFileInfo(m_layout->agent).isExecutable())
        co_return Status::NotFound;
    if (!QFileInfo::exists(timerFile()))
        co_return Status::NotRegistered;
    QCoro::Task<CommandResult> running = run({QStringLiteral("is-enabled"), timerName()});
    const CommandResult result = co_await running;
    // is-enabled also exits with 0 for other states, such as "static", so the word is compared
    // too. A query that fails reads as not registered and is not thrown.
    if (result.exitCode == 0 && result.output.trimmed() == QStringLiteral("enabled"))
        co_return Status::Enabled;
    co_return Status::NotRegistered;
}

QCoro::Task<bool> BackgroundSync::isEnabled() const
{
    if (!isAvailable())
        co_return false;
    // Awaited in a statement of its own: inside && the compiler resumes a broken frame.
    QCoro::Task<Status> checking = status();
    const Status current = co_await checking;
    co_return current == Status::Enabled;
}

// The missing folders and the old unit contents are recorded before anything is written, because
// the rollback works from those records alone. Registering over an existing registration is
// allowed, and a failure then brings the earlier files back.
QCoro::Task<> BackgroundSync::registerAgent()
{
    // The folders made here go again with the units when the registration fails.
    const QStringList madeFolders = missingFolders(m_unitDirectory);
    if (!QDir().mkpath(m_unitDirectory))
        throw BackgroundSyncError(
            QStringLiteral("Couldn't create the folder %1.").arg(m_unitDirectory));
    // On systemd the unit files are part of the registration: when it fails they go again.
    const std::optional<QByteArray> serviceBefore = unitBefore(serviceFile());
    const std::optional<QByteArray> timerBefore = unitBefore(timerFile());
    bool reloaded = false;
    std::exception_ptr failure;
    try {
        writeUnit(serviceFile(), serviceUnit());
        writeUnit(timerFile(), timerUnit());
        // systemd must load the new files before the timer is enabled and started, or it would
        // work from what it read earlier.
        QCoro::Task<> reloading = runChecked({QStringLiteral("daemon-reload")});
        co_await reloading;
        reloaded = true;
        QCoro::Task<> enabling = runChecked({QStringLiteral("enable"), QStringLiteral("--now"), timerName()});
        co_await enabling;
    } catch (...) {
        // C++ allows no co_await inside a handler, so the exception is kept and the rollback,
        // which awaits a reload, runs after the try block.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    restoreUnit(serviceFile(), serviceBefore);
    restoreUnit(timerFile(), timerBefore);
    // Deepest first; a folder something else wrote into meanwhile is not empty and stays.
    for (const QString &folder : madeFolders)
        QDir().rmdir(folder);
    if (reloaded) {
        // systemd read the new units; it reads the old ones back, as far as it still answers.
        QCoro::Task<CommandResult> reloading = run({QStringLiteral("daemon-reload")});
        // This uses run() and not runChecked(), since a second failure must not replace the one
        // rethrown below.
        co_await reloading;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> BackgroundSync::unregisterAgent()
{
    // Disabling needs the unit file and so comes before its removal. When it fails, the exception
    // leaves both files in place and the call can be repeated. Without a timer file there is
    // nothing to disable, and the step is skipped.
    if (QFileInfo::exists(timerFile())) {
        QCoro::Task<> disabling =
            runChecked({QStringLiteral("disable"), QStringLiteral("--now"), timerName()});
        co_await disabling;
    }
    removeUnit(timerFile());
    removeUnit(serviceFile());
    QCoro::Task<> reloading = runChecked({QStringLiteral("daemon-reload")});
    co_await reloading;
}

// The fingerprint changes only after systemd has accepted the change, because a throw from either
// coroutine skips the line that stores or removes it. The wish key stays as it is even when
// turning off, and reRegisterAfterUpgrade() registers again for as long as that key holds true.
QCoro::Task<> BackgroundSync::setEnabled(bool enabled)
{
    if (enabled) {
        QCoro::Task<> registering = registerAgent();
        co_await registering;
        std::optional<JSONValue> fingerprint;
        if (std::optional<QString> text = registrationFingerprint())
            fingerprint = JSONValue(*text);
        m_defaults->set(fingerprintKey(), fingerprint);
    } else {
        QCoro::Task<> unregistering = unregisterAgent();
        co_await unregistering;
        m_defaults->remove(fingerprintKey());
    }
}

QCoro::Task<std::optional<QString>> BackgroundSync::reRegisterAfterUpgrade()
{
    if (!isAvailable())
        co_return std::nullopt;
    QCoro::Task<Status> checking = status();
    const Status current = co_await checking;
    // A registration found enabled is recorded as wanted. If the code below unregisters it and
    // then fails to register, the status at the next start is no longer Enabled, and only this
    // wish makes that start try again.
    if (current == Status::Enabled)
        m_defaults->set(wishKey(), JSONValue(true));
    if (m_defaults->value(wishKey()) != JSONValue(true) || current == Status::RequiresApproval)
        co_return std::nullopt;
    const std::optional<QString> fingerprint = registrationFingerprint();
    std::optional<QString> problem;
    try {
        if (current == Status::Enabled) {
            // A match means systemd already runs what is installed, and nothing is touched. An
            // unreadable executable gives no fingerprint and so never matches.
            if (fingerprint && m_defaults->value(fingerprintKey()) == JSONValue(*fingerprint))
                co_return std::nullopt;
            QCoro::Task<> unregistering = unregisterAgent();
            co_await unregistering;
        }
        QCoro::Task<> registering = setEnabled(true);
        co_await registering;
    } catch (const OrvaneError &error) {
        // Errors of this program's own type become a returned message, so the caller gets text to
        // show and not an exception. Other exception types pass through.
        problem = QStringLiteral("Background sync couldn't restart after the app changed: ")
                  + error.description()
                  + QStringLiteral(". Turn it off and on in Settings → Sync.");
    }
    co_return problem;
}

// The unit texts are part of the hash, so a changed environment variable or an edit to
// serviceUnit() or timerUnit() makes an enabled agent register again at the next check, even with
// identical executables.
std::optional<QString> BackgroundSync::registrationFingerprint() const
{
    if (!m_layout)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_layout->root.toUtf8());
    for (const QString &path : {m_layout->application, m_layout->agent}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        hash.addData(file.readAll());
    }
    hash.addData(serviceUnit().toUtf8());
    hash.addData(timerUnit().toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<QString> BackgroundSync::statusText() const
{
    if (!isAvailable())
        co_return QStringLiteral("Available in the installed app (not in development builds).");
    QCoro::Task<Status> checking = status();
    const Status current = co_await checking;
    switch (current) {
    case Status::NotRegistered:
        co_return QStringLiteral("Off.");
    case Status::Enabled:
        co_return QStringLiteral("On. Scheduled tasks run while your computer is awake; tracked "
                                 "items sync every 6 hours.");
    case Status::RequiresApproval:
        co_return QStringLiteral("Needs approval in the desktop's settings.");
    case Status::NotFound:
        co_return QStringLiteral("Agent missing from the installed app.");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new status lacks its text.
    co_return QStringLiteral("Unknown.");
}

} // namespace Orvane
