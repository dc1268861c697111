#pragma once

#include "Shell/AppUpdater.h"
#include "State/AppState.h"
#include "State/BackgroundSync.h"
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

// systemctl as the registration sees it: remembers every command and whether the timer is
// enabled; a command can be made to fail.
struct FakeSystemctl {
    QStringList commands;
    bool enabled = false;
    // A command that starts with this text fails with exit code 1 and this output.
    std::map<QString, QString> failures;

    BackgroundSync::Runner runner()
    {
        return [this](const QStringList &arguments) {
            const QString command = arguments.join(u' ');
            commands.append(command);
            for (const auto &[prefix, output] : failures) {
                if (command.startsWith(prefix))
                    return BackgroundSync::CommandResult{1, output};
            }
            if (arguments.value(0) == QStringLiteral("is-enabled"))
                return enabled ? BackgroundSync::CommandResult{0, QStringLiteral("enabled")}
                               : BackgroundSync::CommandResult{1, QStringLiteral("disabled")};
            if (arguments.value(0) == QStringLiteral("enable"))
                enabled = true;
            if (arguments.value(0) == QStringLiteral("disable"))
                enabled = false;
            return BackgroundSync::CommandResult{0, QString()};
        };
    }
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
