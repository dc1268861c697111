/*
 * Turns the command words into an engine environment and then replaces the process image with the
 * engine's server script. The words are parsed first, the workspace entries are laid over the
 * caller's, and the result becomes the argument and environment arrays for execve.
 */
#include "Agent/McpEntry.h"

#include "Storage/AppWorkspace.h"
#include "Storage/Paths.h"

#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace Orvane {

McpEntry::Arguments McpEntry::parse(const QStringList &words)
{
    if (words.isEmpty())
        return {true, std::nullopt};
    if (words.size() != 2 || words[0] != QStringLiteral("--app-id"))
        return {};
    // The pattern is needed because toLongLong would also accept surrounding spaces. "+7" gives 7,
    // "-3" matches but fails the lower bound, and 9223372036854775808 matches but overflows, which
    // clears ok.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(words[1]).hasMatch())
        return {};
    bool ok = false;
    const qlonglong id = words[1].toLongLong(&ok);
    if (!ok || id < 1)
        return {};
    return {true, std::int64_t(id)};
}

EngineLocator::Environment McpEntry::environment(const Arguments &arguments,
                                                 const EngineLocator::Environment &extra)
{
    EngineLocator::Environment entries = extra;
    if (arguments.appID) {
        const AppWorkspace workspace(*arguments.appID, Paths::dataDirectory(),
                                     AppWorkspace::standardDefaultsPrefix());
        // Workspace entries replace those in extra that have the same name.
        for (const auto &[name, value] : workspace.environment())
            entries[name] = value;
    }
    // No application channel: an engine started for an AI client gets no approval token.
    return EngineLocator::environment(entries);
}

int McpEntry::exec(const QStringList &words, const std::optional<EngineLocator> &engine,
                   const EngineLocator::Environment &extra)
{
    if (!engine)
        return 1;
    const Arguments arguments = parse(words);
    if (!arguments.valid)
        return 2;

    const EngineLocator::Environment variables = environment(arguments, extra);
    // Owns the NAME=value bytes that envp points into, so it must stay alive and unchanged until
    // execve.
    std::vector<QByteArray> storage;
    storage.reserve(variables.size() + 2);
    const QByteArray program = QFile::encodeName(engine->node);
    const QByteArray script = QFile::encodeName(engine->server);
    std::vector<char *> argv{const_cast<char *>(program.constData()),
                             const_cast<char *>(script.constData()), nullptr};
    std::vector<char *> envp;
    for (const auto &[name, value] : variables) {
        storage.push_back((name + QLatin1Char('=') + value).toLocal8Bit());
        envp.push_back(storage.back().data());
    }
    envp.push_back(nullptr);

    // A successful execve discards unwritten stdio buffers, so pending output must go out first.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execve(program.constData(), argv.data(), envp.data());
    return 1; // the engine could not be started
}

} // namespace Orvane
