/*
 * Gives tests a Qt application, a way to finish coroutine tasks from plain code, and fake
 * command-line tools in a temporary home. To run a task, a collecting coroutine awaits it and
 * stores its outcome while the event loop spins until a flag is set. The fake tools are reached
 * through environment variables that point into the temporary folder: a test writes a scenario,
 * lets a tool start and then reads the log back.
 */
#pragma once

#include "Support/JSONValue.h"
#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Orvane::CLITesting {

// Qt allows one application object per process, so an existing one is reused.
inline QCoreApplication &application()
{
    if (QCoreApplication *existing = QCoreApplication::instance())
        return *existing;
    // QCoreApplication keeps a reference to argc and uses argv later, so both must live as long as
    // it does; statics do. The application is never deleted, which keeps it out of the teardown of
    // static objects.
    static int argc = 1;
    static char name[] = "AICLITests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

// Spins the event loop until `done` holds or the time is up; false on time-out.
template <typename Predicate> bool spinUntil(Predicate done, int timeoutMs = 30000)
{
    application();
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of 0.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Events are handled in short slices so that the condition and the clock are looked at
        // again. A running handler is not interrupted, so a long one can overrun the time-out.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

namespace Detail {
// The flag is set last, after the value or the error, so whoever sees it true finds the outcome in
// place. Catching everything here lets a failed task set the flag as well, instead of looking like
// a time-out.
template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error,
                          bool *done)
{
    try {
        value->emplace(co_await task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace Detail

// Runs the task on the event loop and gives its result or rethrows its error.
template <typename T> T run(QCoro::Task<T> task, int timeoutMs = 30000)
{
    auto value = std::make_shared<std::optional<T>>();
    auto error = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<bool>(false);
    QCoro::Task<void> running =
        Detail::collect(std::move(task), value.get(), error.get(), done.get());
    if (!spinUntil([&] { return *done; }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (*error)
        std::rethrow_exception(*error);
    // With the flag set and no error, the value must have been stored, so the optional can be
    // dereferenced. T has to be movable and can't be void, as std::optional<void> is not allowed.
    return std::move(**value);
}

// A home folder holding the fake "claude" and "codex" in .local/bin, steered by a scenario file,
// with a log of every start (arguments, working folder, environment, input) and its own data
// directory.
class FakeTools {
public:
    FakeTools()
        : m_home("HOME", m_dir.path().toUtf8()),
          m_data("ORVANE_DATA_DIR", m_dir.file("data").toUtf8()),
          m_scenario("FAKE_CLI_SCENARIO", m_dir.file("scenario.json").toUtf8()),
          m_log("FAKE_CLI_LOG", m_dir.file("log.jsonl").toUtf8())
    {
        const QString source = Testing::sourceRoot() + "/Tests/AICLI/fixtures/fake-cli.js";
        QDir().mkpath(m_dir.file(".local/bin"));
        for (const QString &tool : {QStringLiteral("claude"), QStringLiteral("codex")}) {
            const QString target = m_dir.file(".local/bin/" + tool);
            if (!QFile::copy(source, target))
                throw std::runtime_error("cannot copy the fake tool");
            // The copy must be executable by its owner to be started as a program.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // An empty list of steps is written at once, so the scenario file exists even if a test
        // starts a tool without setting one.
        setSteps(JSONValue::array({}));
    }

    QString home() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.file(relative); }
    QString claude() const { return m_dir.file(".local/bin/claude"); }
    QString codex() const { return m_dir.file(".local/bin/codex"); }

    void setScenario(const JSONValue &scenario) const
    {
        m_dir.write("scenario.json", scenario.serialize());
    }
    // The scenario built here holds nothing but the steps; use setScenario when other keys are
    // needed.
    void setSteps(const JSONValue &steps) const
    {
        setScenario(JSONValue::object({{"steps", steps}}));
    }

    // One record per start of a fake, oldest first.
    std::vector<JSONValue> starts() const
    {
        QFile log(m_dir.file("log.jsonl"));
        std::vector<JSONValue> records;
        // A log that can't be opened, such as one not yet created, reads as no starts.
        if (!log.open(QIODevice::ReadOnly))
            return records;
        // Splitting text that ends in a newline leaves an empty last piece, which is no JSON
        // record and is skipped.
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (!line.isEmpty())
                records.push_back(JSONValue::parse(line));
        }
        return records;
    }
    static QStringList argv(const JSONValue &start)
    {
        QStringList args;
        for (const JSONValue &arg : start["argv"].arrayValue())
            args.append(*arg.string());
        return args;
    }

private:
    // Declared first because the variables below take their paths from it during construction.
    // Members are destroyed in reverse order, so the folder also outlasts them.
    Testing::TempDir m_dir;
    Testing::ScopedEnv m_home;
    Testing::ScopedEnv m_data;
    Testing::ScopedEnv m_scenario;
    Testing::ScopedEnv m_log;
};

} // namespace Orvane::CLITesting
