#include "Engine/EngineLocator.h"

#include "Secrets/IntegrationCredentialStore.h"
#include "Storage/Paths.h"
#include "Support/BuildInfo.h"
#include "Support/RunningProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace Orvane {

namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool fileExists(const QString &path) { return QFileInfo::exists(path); }

std::optional<EngineLocator> complete(EngineLocator locator)
{
    if (locator.exists())
        return locator;
    return std::nullopt;
}

const QStringList &integrationPrefixes()
{
    static const QStringList prefixes{"ASO_ASC_", "ASO_APPLE_ADS_", "ASO_REVENUECAT_",
                                      "ASO_SUPERWALL_"};
    return prefixes;
}

bool isIntegrationVariable(const QString &name)
{
    // Where App Store Connect or Superwall is reached, not a credential: tests point them at
    // stand-ins.
    if (name == QLatin1String("ASO_ASC_BASE_URL") || name == QLatin1String("ASO_SUPERWALL_BASE_URL"))
        return false;
    for (const QString &prefix : integrationPrefixes()) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

bool EngineLocator::exists() const
{
    return isExecutableFile(node) && fileExists(server) && fileExists(cli);
}

EngineLocator EngineLocator::locate(const std::optional<QString> &bundleResources)
{
    if (auto engine = bundled(bundleResources))
        return *engine;
    if (auto engine = development())
        return *engine;
    throw LocateError(QStringLiteral(
        "no bundled engine and no development build (run `npm run build` in the repo)"));
}

std::optional<EngineLocator> EngineLocator::bundled(const std::optional<QString> &resources)
{
    if (!resources)
        return std::nullopt;
    const QDir root(*resources);
    return complete({root.filePath("node"), root.filePath("engine/server.mjs"),
                     root.filePath("engine/cli.mjs")});
}

std::optional<EngineLocator> EngineLocator::development(const Environment &env,
                                                        const QString &checkoutRoot)
{
    const auto repo = env.find(QStringLiteral("ORVANE_REPO"));
    const QDir root(repo != env.end() ? repo->second : checkoutRoot);

    QStringList candidates;
    if (const auto custom = env.find(QStringLiteral("ORVANE_NODE")); custom != env.end())
        candidates << custom->second;
    // Debian's runtime last, after the usual install folders.
    candidates << "/opt/homebrew/bin/node" << "/usr/local/bin/node" << "/usr/bin/node";
    for (const QString &candidate : candidates) {
        if (isExecutableFile(candidate)) {
            // The first runtime found decides: an incomplete checkout is not rescued by
            // another runtime.
            return complete({candidate, root.filePath("engine/dist/index.js"),
                             root.filePath("engine/dist/cli.js")});
        }
    }
    return std::nullopt;
}

std::optional<EngineLocator> EngineLocator::development()
{
    return development(processEnvironment(), QString::fromUtf8(BuildInfo::sourceRoot));
}

QString EngineLocator::runningExecutable()
{
    return Orvane::runningExecutable();
}

QString EngineLocator::installedResources()
{
    const QFileInfo executable(runningExecutable());
    return QDir::cleanPath(executable.absolutePath() + QStringLiteral("/../share/orvane"));
}

std::optional<QString> EngineLocator::agentHelper()
{
    const QString executable = runningExecutable();
    if (executable.isEmpty())
        return std::nullopt;
    const QString agent = QFileInfo(executable).absoluteDir().filePath("OrvaneAgent");
    if (isExecutableFile(agent))
        return agent;
    return std::nullopt;
}

EngineLocator::Environment EngineLocator::environment(const Environment &extra,
                                                      const CredentialVariables &credentials)
{
    Environment env{
        {"HOME", QDir::homePath()},
        {"ASO_HOME", Paths::dataDirectory()},
        {"ASO_MAX_RESPONSE_CHARS", "2000000"},
        {"PATH", "/usr/bin:/bin"},
    };
    // The engine and the helpers it starts read the same settings and folders as this program.
    for (const auto &[name, value] : Paths::baseFolderVariables())
        env[name] = value;

    // AI keys reach the engine only from the starting program's own environment, an empty
    // value included.
    static const char *const aiKeys[] = {"ANTHROPIC_API_KEY",  "OPENAI_API_KEY",
                                         "GEMINI_API_KEY",     "GOOGLE_API_KEY",
                                         "OPENROUTER_API_KEY", "ASO_COMPATIBLE_API_KEY"};
    for (const char *name : aiKeys) {
        if (qEnvironmentVariableIsSet(name))
            env[QString::fromLatin1(name)] = qEnvironmentVariable(name);
    }

    if (auto agent = agentHelper())
        env["ORVANE_AGENT"] = *agent;
    // An offline run: the store's answers come from a folder of recorded ones.
    if (const QString fixtures = qEnvironmentVariable("ASO_STORE_FIXTURES"); !fixtures.isEmpty())
        env["ASO_STORE_FIXTURES"] = fixtures;

    // Integration credentials come only from the credential store, never from a caller.
    for (const auto &[name, value] : extra) {
        if (!isIntegrationVariable(name))
            env[name] = value;
    }

    env["ASO_CREDENTIAL_STORE"] = "keychain";

    if (credentials) {
        for (const auto &[name, value] : credentials())
            env[name] = value;
    }
    return env;
}

EngineLocator::Environment EngineLocator::environment(const Environment &extra)
{
    return environment(extra, &EngineLocator::integrationCredentialVariables);
}

EngineLocator::Environment EngineLocator::integrationCredentialVariables()
{
    // The one place where the shared integration credential store hands its variables to
    // every engine process.
    return IntegrationCredentialStore::shared().environment();
}

EngineLocator::Environment EngineLocator::processEnvironment()
{
    Environment env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &name : system.keys())
        env[name] = system.value(name);
    return env;
}

} // namespace Orvane
