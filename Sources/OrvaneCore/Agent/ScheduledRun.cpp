/*
 * Carries one background run from its guards through the upgrade to the work on each saved app.
 * Lock, power and engine are checked in that order, and each can end the run early with a log
 * line. The apps are then handled one at a time, each with an environment layered from the extra
 * entries, its workspace and the background flags. Options supplies the engine, clock, power check
 * and delivery, while the lock path and data directory are looked up directly. One app's failure
 * is remembered for the exit status but does not stop the next app.
 */
#include "Agent/ScheduledRun.h"

#include "Agent/AgentHost.h"
#include "Agent/LowPowerMode.h"
#include "Engine/EngineClient.h"
#include "Engine/WorkflowAgent.h"
#include "EngineAPI/EngineAnswer.h"
#include "Workflows/WorkflowNotifications.h"
#include "Secrets/Redactor.h"
#include "Storage/AgentRunLock.h"
#include "Storage/AppWorkspace.h"
#include "Storage/Paths.h"
#include "Support/ChildProcess.h"
#include "Support/FileLock.h"
#include "Support/RegularFile.h"
#include "Upgrade/AppUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <charconv>
#include <cmath>

namespace Orvane {

namespace {

const QString savedAppsKey = QStringLiteral("myApps");

// On a name clash the second argument wins, so the order of nested calls sets the priority.
EngineLocator::Environment withEntries(EngineLocator::Environment base,
                                       const EngineLocator::Environment &entries)
{
    for (const auto &[name, value] : entries)
        base[name] = value;
    return base;
}

// Without a precision, to_chars writes the shortest digits that read back as the same double, with
// no exponent and independent of locale: 1700000000.25 becomes "1700000000.25".
QString stampText(double seconds)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

std::optional<std::int64_t> integralID(const JSONValue &element)
{
    const std::optional<JSONValue> id = element.find(QStringLiteral("id"));
    if (!id || !id->isNumber())
        return std::nullopt;
    const double value = *id->doubleValue();
    // JSON numbers arrive as doubles. The bound lies just under 2^53 (about 9.007e15), where whole
    // numbers are still exact, so the cast loses nothing: 12.0 gives 12, while 12.5 and 1e16 are
    // refused.
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > 9.0e15)
        return std::nullopt;
    return std::int64_t(value);
}

std::optional<std::int64_t> decimalInteger(const QString &text)
{
    // Eighteen digits always fit in 64 bits, so the conversion below needs no overflow check.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

// QSaveFile replaces the old stamp only on commit, so an interrupted write cannot leave half a
// number. If writing fails, the earlier stamp stays.
void writeStamp(const QString &path, double seconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return; // the next run syncs again
    file.write(stampText(seconds).toUtf8());
    file.commit();
}

} // namespace

ScheduledRun::Options ScheduledRun::standard(bool workflowsOnly)
{
    Options options;
    options.workflowsOnly = workflowsOnly;
    options.engine = AgentHost::engine();
    options.installed = AgentHost::runsInstalled();
    options.version = AppVersion::current();
    options.settings = AgentHost::settings();
    if (qEnvironmentVariableIsSet("ASO_WORKSPACE_APP_ID"))
        options.requestedApp = qEnvironmentVariable("ASO_WORKSPACE_APP_ID");
    options.extraEnvironment = AgentHost::developerVariables();
    options.lowPowerMode = [] { return LowPowerMode::isOn(); };
    options.now = [] { return QDateTime::currentDateTimeUtc(); };
    options.deliver = [](QPointer<EngineClient> engine) {
        return WorkflowNotifications::deliver(EngineAnswer::clientCaller(engine));
    };
    options.keys = AIKeyStore::shared();
    return options;
}

std::vector<std::int64_t> ScheduledRun::appIDs(const std::optional<JSONValue> &savedApps,
                                               const std::optional<QString> &requestedApp)
{
    // The stored list is a JSON array; a text holding one is read as well.
    JSONValue list = savedApps.value_or(JSONValue());
    // A text that does not parse counts as no saved apps, so the run does no app work and still
    // returns 0.
    if (list.isString()) {
        try {
            list = JSONValue::parse(*list.string());
        } catch (const JSONParseError &) {
            return {};
        }
    }
    if (!list.isArray())
        return {};
    const JSONValue::Array elements = list.arrayValue();
    for (const JSONValue &element : elements) {
        if (!element.isObject())
            return {}; // not a list of saved apps at all
    }
    // A requested text that is no decimal integer filters nothing, just like no request.
    const std::optional<std::int64_t> requested =
        requestedApp ? decimalInteger(*requestedApp) : std::nullopt;
    std::vector<std::int64_t> ids;
    for (const JSONValue &element : elements) {
        const std::optional<std::int64_t> id = integralID(element);
        // An object with an unusable id is skipped alone, unlike a non-object element, which
        // empties the whole list. For saved ids 7, 12, 0, 12 and a request of "12", the result is
        // 12, 12.
        if (!id || *id <= 0 || (requested && *id != *requested))
            continue;
        ids.push_back(*id);
    }
    return ids;
}

double ScheduledRun::readStamp(const QString &path)
{
    // A stamp is a number; anything longer is not one.
    const RegularFile::Contents file = RegularFile::read(path, 4096, RegularFile::Links::Follow);
    if (!file.isRead())
        return 0;
    bool ok = false;
    const double seconds = QString::fromUtf8(file.bytes).trimmed().toDouble(&ok);
    return ok && std::isfinite(seconds) ? seconds : 0;
}

QString ScheduledRun::syncLogText(const QByteArray &output)
{
    // Redacted before it is cut, so no secret is ever logged in part.
    QString text = Redactor::redact(QString::fromUtf8(output));
    // The cut counts UTF-16 units. If unit 300 is the first half of a surrogate pair, that half is
    // dropped too, leaving 299 units instead of a broken character.
    text.truncate(300);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

// Options is taken by value so that it lives in the coroutine frame; log and the values read after
// each co_await depend on that.
QCoro::Task<int> ScheduledRun::run(Options options)
{
    options.keys.registerKeys();
    const AgentLog &log = options.log;
    // Keeps milliseconds as a fraction: 1700000000250 ms becomes 1700000000.25.
    const auto seconds = [clock = options.now] {
        const QDateTime now = clock ? clock() : QDateTime::currentDateTimeUtc();
        return double(now.toMSecsSinceEpoch()) / 1000.0;
    };

    // 1. The lock lives as long as the run.
    std::optional<FileLock> lock;
    try {
        // A zero duration means no waiting for another run. A FileLockError leaves the lock empty
        // too, so both cases are logged alike and return 0.
        lock = FileLock::tryLock(AgentRunLock::path(), FileLock::Duration(0));
    } catch (const FileLockError &) {
    }
    if (!lock) {
        log.record(QStringLiteral("skipped: another sync is running"));
        co_return 0;
    }

    // 2. Power.
    if (options.lowPowerMode && options.lowPowerMode()) {
        log.record(QStringLiteral("skipped: Low Power Mode is on"));
        co_return 0;
    }

    // 3. Engine.
    if (!options.engine) {
        log.record(QStringLiteral("failed: engine not found"));
        co_return 1;
    }
    const EngineLocator engine = *options.engine;

    // 4. Base environment.
    const EngineLocator::Environment background{{QStringLiteral("ASO_LOG"), QStringLiteral("silent")},
                                                {QStringLiteral("ASO_BACKGROUND"), QStringLiteral("1")}};
    // Used for the upgrade's migration; each app gets its own environment in the loop below.
    const EngineLocator::Environment environment =
        EngineLocator::environment(withEntries(options.extraEnvironment, background));

    // 5. Upgrade, for the installed program only.
    if (options.installed && options.version) {
        // Comes before the loop because the engines there work on the data this step brings up to
        // date. An error of either kind ends the run with 1 before any app is touched.
        try {
            const AppUpgrade upgrade(Paths::dataDirectory(), *options.version,
                                     AppUpgrade::engineMigrate(engine, environment), 3);
            const AppUpgrade::Outcome outcome = upgrade.run();
            if (outcome.change.needsUpgradeSteps()) {
                const QString backup =
                    outcome.backup ? QFileInfo(*outcome.backup).fileName() : QStringLiteral("none");
                log.record(QStringLiteral("upgrade to %1: backup=%2 migrated")
                               .arg(options.version->label(), backup));
            }
        } catch (const OrvaneError &error) {
            log.record(QStringLiteral("skipped: ") + error.description());
            co_return 1;
        } catch (const std::exception &error) {
            log.record(QStringLiteral("skipped: ") + QString::fromUtf8(error.what()));
            co_return 1;
        }
    }

    // 6, 7. The saved apps.
    const std::optional<JSONValue> savedApps =
        options.settings ? options.settings->value(savedAppsKey) : std::nullopt;
    const std::vector<std::int64_t> ids = appIDs(savedApps, options.requestedApp);

    // 8. App after app.
    bool failed = false;
    for (const std::int64_t id : ids) {
        const AppWorkspace workspace(id, Paths::dataDirectory(), AppWorkspace::standardDefaultsPrefix());
        const QString app = QStringLiteral("app=") + QString::number(id);
        // The background flags go on last, so neither the extra entries nor the workspace can
        // override them.
        const EngineLocator::Environment perApp = EngineLocator::environment(
            withEntries(withEntries(options.extraEnvironment, workspace.environment()), background));

        std::optional<WorkflowAgent::Result> tick;
        try {
            auto ticking = WorkflowAgent::tick(engine, perApp);
            tick = co_await ticking;
        } catch (const OrvaneError &error) {
            log.record(app + QStringLiteral(" failed to start workflows: ") + error.description());
        }
        // Empty only after the tick threw. That app gets no sync or delivery, whereas a tick that
        // ran and exited nonzero marks the run failed but lets both go ahead.
        if (!tick) {
            failed = true;
            continue;
        }
        if (tick->status != 0)
            failed = true;
        log.record(app + QStringLiteral(" workflows exit=") + QString::number(tick->status)
                   + QLatin1Char(' ') + WorkflowAgent::logText(tick->output));

        if (!options.workflowsOnly) {
            const QString stamp = workspace.directory() + QStringLiteral("/agent-last-sync");
            // With a stamp of 1000000, the sync is due from 1021600 on, the limit included. A
            // missing stamp reads as 0 and so is due at once.
            if (seconds() - readStamp(stamp) >= syncInterval) {
                ChildProcess sync;
                sync.setProgram(engine.node, {engine.cli, QStringLiteral("sync")});
                sync.setEnvironment(perApp);
                sync.setInput(ChildProcess::Input::Closed);
                // Error output joins the captured standard output, so the log line below shows the
                // sync's error messages as well.
                sync.setErrorOutput(ChildProcess::ErrorOutput::Merged);
                sync.setCapture(ChildProcess::Capture::Whole);
                sync.start();
                const ChildProcess::Exit exit = co_await sync.finished();
                // Sync failures are logged but leave the exit status alone, which depends on the
                // ticks.
                if (exit.outcome == ChildProcess::Outcome::FailedToStart) {
                    log.record(app + QStringLiteral(" sync failed: ") + exit.errorText);
                } else {
                    log.record(app + QStringLiteral(" sync exit=") + QString::number(exit.status())
                               + QLatin1Char(' ') + syncLogText(exit.standardOutput));
                    // The stamp is written only after success, so a failed sync is tried again on
                    // the next run. The clock is read anew, so the interval counts from the end of
                    // the sync.
                    if (exit.status() == 0 && exit.outcome == ChildProcess::Outcome::Success)
                        writeStamp(stamp, seconds());
                }
            }
        }

        if (options.installed && options.deliver) {
            // Built without the background flags, unlike perApp, and with the app channel entry
            // added for the client used in delivery.
            const EngineLocator::Environment channel = withEntries(
                withEntries(options.extraEnvironment, workspace.environment()),
                {{QStringLiteral("ASO_APP_CHANNEL"), QStringLiteral("1")}});
            // The client is local to this iteration and delivery holds only a QPointer to it, so
            // delivery must be awaited before the client is stopped and destroyed.
            EngineClient client(engine, 240, [channel] { return channel; });
            auto delivering = options.deliver(QPointer<EngineClient>(&client));
            co_await delivering;
            client.stop();
        }
    }
    co_return failed ? 1 : 0;
}

} // namespace Orvane
