#pragma once

#include "BackgroundSync/BackgroundSync.h"
#include "Shell/AppUpdater.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace Orvane::Testing {

// systemctl as the registration sees it: an executable first on PATH, run through the
// registration's own runner, that records every command it got (after "--user") and whether
// the timer is enabled; a command can be made to fail.
struct FakeSystemctl {
    QStringList commands;
    bool enabled = false;
    // A command that starts with this text fails with exit code 1 and this output.
    std::map<QString, QString> failures;

    FakeSystemctl()
    {
        writeExecutable(m_dir.file("bin/systemctl"), R"(#!/bin/sh
here=$(dirname "$0")
if [ "$1" != --user ]; then echo "not for the user's manager: $*"; exit 2; fi
shift
echo "$*" >> "$here/commands"
while IFS='	' read -r prefix output; do
  case "$*" in "$prefix"*) [ -n "$output" ] && echo "$output"; exit 1;; esac
done < "$here/failures"
case "$1" in
  is-enabled) if [ -e "$here/enabled" ]; then echo enabled; else echo disabled; exit 1; fi;;
  enable) touch "$here/enabled";;
  disable) rm -f "$here/enabled";;
esac
)");
    }

    BackgroundSync::Runner runner()
    {
        return [this](QStringList arguments) -> QCoro::Task<BackgroundSync::CommandResult> {
            QByteArray failing;
            for (const auto &[prefix, output] : failures)
                failing += prefix.toUtf8() + '\t' + output.toUtf8() + '\n';
            m_dir.write("bin/failures", failing);
            if (enabled)
                m_dir.write("bin/enabled", "");
            else
                QFile::remove(m_dir.file("bin/enabled"));
            QFile::remove(m_dir.file("bin/commands"));

            const BackgroundSync::Runner systemctl = BackgroundSync::systemctl();
            QCoro::Task<BackgroundSync::CommandResult> running = systemctl(std::move(arguments));
            const BackgroundSync::CommandResult result = co_await running;
            for (const QByteArray &line : m_dir.read("bin/commands").split('\n'))
                if (!line.isEmpty())
                    commands.append(QString::fromUtf8(line));
            enabled = QFileInfo::exists(m_dir.file("bin/enabled"));
            co_return result;
        };
    }

private:
    TempDir m_dir;
    ScopedEnv m_path{"PATH", m_dir.file("bin").toUtf8() + ':' + qgetenv("PATH")};
};

// An installed layout in a temporary folder: bin/Orvane and bin/OrvaneAgent (small scripts),
// and share/orvane/ with a link to the Node.js runtime and an engine whose command-line script
// answers "migrate" with `migrateExit`.
inline QString makeLayout(const TempDir &dir, int migrateExit, const QString &name = "layout")
{
    const QString root = dir.file(name);
    writeExecutable(root + "/bin/Orvane", "#!/bin/sh\necho app\n");
    writeExecutable(root + "/bin/OrvaneAgent", "#!/bin/sh\necho agent\n");
    QDir().mkpath(root + "/share/orvane/engine");
    QFile::link("/usr/bin/node", root + "/share/orvane/node");
    dir.write(name + "/share/orvane/engine/server.mjs", "process.exit(3);\n");
    dir.write(name + "/share/orvane/engine/cli.mjs",
              QStringLiteral("if (process.argv[2] === 'migrate') {\n"
                             "  if (%1 !== 0) process.stdout.write('{\"error\":\"schema is damaged\"}\\n');\n"
                             "  process.exit(%1);\n"
                             "}\n")
                  .arg(migrateExit)
                  .toUtf8());
    return root;
}

// share/orvane/ of an installed layout whose engine is the scripted fake of the engine client's
// tests ("echo", "env", "slow", "never" ...).
inline QString makeFakeEngineResources(const TempDir &dir)
{
    const QString resources = dir.file("fake/share/orvane");
    QDir().mkpath(resources + "/engine");
    QFile::link("/usr/bin/node", resources + "/node");
    QFile::copy(sourceRoot() + "/Tests/Engine/fixtures/fake-engine.mjs",
                resources + "/engine/server.mjs");
    dir.write("fake/share/orvane/engine/cli.mjs", "process.exit(0);\n");
    return resources;
}

inline BackgroundSync::Layout layoutOf(const QString &root)
{
    return {root, root + "/bin/Orvane", root + "/bin/OrvaneAgent"};
}

// Every test gets its own data directory and settings folder, and states that find the
// project's engine with the recorded store answers.
class StateTest : public testing::Test {
protected:
    QString stagedResources() const { return stageDir() + "/share/orvane"; }

    AppState::Host host()
    {
        AppState::Host host;
        if (QFileInfo::exists(stagedResources() + "/engine/server.mjs"))
            host.bundleResources = stagedResources();
        host.engineExtras = {{"ASO_STORE_FIXTURES", sourceRoot() + "/engine/test/fixtures/store"}};
        host.backgroundSync = &m_background;
        host.updater = &m_updater;
        return host;
    }

    std::shared_ptr<UserDefaults> standard() { return UserDefaults::standard(); }

    std::unique_ptr<AppState> makeRoot(bool startEngine = false,
                                       std::optional<AppState::Host> chosen = std::nullopt,
                                       AppState::Demo demo = {})
    {
        return std::make_unique<AppState>(nullptr, std::nullopt, standard(), m_data.path(),
                                          "test.orvane.workspace", startEngine, std::move(demo),
                                          chosen ? *chosen : host());
    }

    // A state whose engine calls all go to `standIn` in place of an engine process, counted
    // by its gateway as the engine's.
    std::unique_ptr<AppState> makeStandInRoot(EngineGateway::StandIn standIn)
    {
        AppState::Host chosen = host();
        chosen.engineStandIn = std::move(standIn);
        return makeRoot(false, chosen);
    }

    // Stores the list the way the state keeps it.
    void storeApps(std::initializer_list<std::int64_t> ids)
    {
        JSONValue::Array apps;
        for (std::int64_t id : ids)
            apps.push_back(SavedApp{id, QString("App %1").arg(id), "Dev", std::nullopt,
                                    std::nullopt}
                               .encode());
        standard()->set("myApps", JSONValue(std::move(apps)));
    }

    std::shared_ptr<UserDefaults> suite(std::int64_t id)
    {
        return UserDefaults::suite(QString("test.orvane.workspace.%1").arg(id));
    }

    TempDir m_data;
    TempDir m_config;
    ScopedEnv m_dataEnv{"ORVANE_DATA_DIR", m_data.path().toUtf8()};
    ScopedEnv m_configEnv{"XDG_CONFIG_HOME", m_config.path().toUtf8()};
    FakeSystemctl m_systemctl;
    BackgroundSync m_background{std::nullopt, m_config.file("systemd/user"),
                                UserDefaults::atPath(m_config.file("background.json")),
                                m_systemctl.runner()};
    AppUpdater m_updater{m_data.file("agent.lock"), 1};
};

} // namespace Orvane::Testing
