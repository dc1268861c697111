#pragma once

#include "Storage/UserDefaults.h"
#include "Support/JSONValue.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <unistd.h>

namespace Orvane::Testing {

// The built agent in an installed layout of its own: bin/OrvaneAgent (a hard link to the staged
// program, so it finds this layout as its own) beside lib/orvane/ (the staged modules) and
// share/orvane/ holding a fake engine, the project's staged engine, or nothing. The layout has
// its own home, data and settings folders, and its system bus is a dead address unless a test
// gives one.
class AgentLayout {
public:
    enum class Engine { Fake, Real, None };

    explicit AgentLayout(Engine engine = Engine::Fake)
        : m_dir(QStringLiteral(ORVANE_TEST_BINARY_DIR "/agent-layout-XXXXXX"))
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir().mkpath(file("bin"));
        QDir().mkpath(file("home"));
        QDir().mkpath(file("empty"));
        const QByteArray staged = QFile::encodeName(stageDir() + "/bin/OrvaneAgent");
        if (::link(staged.constData(), QFile::encodeName(agent()).constData()) != 0) {
            EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(staged), agent()));
        }
        QDir().mkpath(file("lib"));
        EXPECT_TRUE(QFile::link(stageDir() + "/lib/orvane", file("lib/orvane")));
        if (engine == Engine::Fake) {
            writeFile(file("share/orvane/engine/server.mjs"), "");
            writeFile(file("share/orvane/engine/cli.mjs"), "");
            // $1 is the script, $2 and $3 the command words ("server" for the MCP server).
            writeExecutable(file("share/orvane/node"), R"sh(#!/bin/sh
dir=$(cd "$(dirname "$0")" && pwd)
key=${ASO_WORKSPACE_APP_ID:-shared}
word=${2:-server}
echo "$key $word${3:+ $3}" >> "$dir/runs.log"
env | sort > "$dir/env-$key-$word"
[ "$word" = server ] && cat > "$dir/stdin-$key"
[ -f "$dir/out-$key-$word" ] && cat "$dir/out-$key-$word"
[ -f "$dir/status-$key-$word" ] && exit "$(cat "$dir/status-$key-$word")"
exit 0
)sh");
        } else if (engine == Engine::Real) {
            QDir().mkpath(file("share/orvane"));
            EXPECT_TRUE(QFile::link(stageDir() + "/share/orvane/engine", file("share/orvane/engine")));
            EXPECT_TRUE(QFile::link(QFileInfo(stageDir() + "/share/orvane/node").symLinkTarget(),
                                    file("share/orvane/node")));
        }
    }

    QString root() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    QString agent() const { return m_agent.isEmpty() ? file("bin/OrvaneAgent") : m_agent; }
    // Runs another copy of the agent (one installed elsewhere) with this layout's home, data and
    // settings.
    void useAgent(const QString &program) { m_agent = program; }
    QString data() const { return file("data"); }
    QString log() const { return file("data/logs/agent.log"); }
    QStringList logLines() const { return readLines(log()); }
    // The records' texts without their time stamps (a text's further lines left out).
    QStringList logTexts() const
    {
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\S+Z "));
        QStringList texts;
        for (const QString &line : logLines()) {
            if (stamp.match(line).hasMatch())
                texts.append(line.section(u' ', 1));
        }
        return texts;
    }

    // The fake engine's answers: `word` is "workflows", "sync", "migrate" or "server".
    void answer(const QString &key, const QString &word, const QByteArray &out, int status = 0) const
    {
        writeFile(file("share/orvane/out-" + key + "-" + word), out);
        writeFile(file("share/orvane/status-" + key + "-" + word), QByteArray::number(status));
    }
    // "<key> <word...>" per run of the fake engine.
    QStringList runs() const { return readLines(file("share/orvane/runs.log")); }
    QStringList engineEnvironment(const QString &key, const QString &word) const
    {
        return readLines(file("share/orvane/env-" + key + "-" + word));
    }

    // The application's settings as the installed agent reads them (the development agent
    // reads the suite "Orvane").
    std::shared_ptr<UserDefaults> settings(const QString &suite = UserDefaults::applicationIdentifier()) const
    {
        return UserDefaults::atPath(file("config/Orvane/" + suite + ".json"));
    }
    void saveApps(const QList<std::int64_t> &ids, const QString &suite = UserDefaults::applicationIdentifier()) const
    {
        JSONValue::Array apps;
        for (std::int64_t id : ids)
            apps.push_back(JSONValue::object({{"id", JSONValue(qint64(id))}, {"name", "App"}, {"developer", "Dev"}}));
        ASSERT_TRUE(settings(suite)->set("myApps", JSONValue(std::move(apps))));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert("HOME", file("home"));
        env.insert("ORVANE_DATA_DIR", data());
        env.insert("XDG_CONFIG_HOME", file("config"));
        env.insert("XDG_CACHE_HOME", file("cache"));
        env.insert("PATH", "/usr/bin:/bin");
        // No development engine to fall back on, and no power profiles service.
        env.insert("ORVANE_REPO", file("empty"));
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + file("no-bus"));
        for (const auto &[name, value] : m_extra)
            env.insert(name, value);
        return env;
    }
    void setEnvironment(const QString &name, const QString &value) { m_extra[name] = value; }

    struct Result {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs the agent to its end, keeping the event loop turning (a fake service of the test
    // may have to answer it).
    Result run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(root());
        process.start(agent(), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120000));
        Result result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private:
    QTemporaryDir m_dir;
    QString m_agent;
    std::map<QString, QString> m_extra;
};

} // namespace Orvane::Testing
