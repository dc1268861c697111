#pragma once

#include "Engine/EngineLocator.h"

#include <QStringList>

#include <cstdint>
#include <optional>

namespace Orvane {

// `OrvaneAgent mcp [--app-id N]`: the MCP server the user's AI clients start. The agent speaks
// no MCP itself; it becomes the engine's MCP server (exec, so the client's standard streams,
// signals and exit status are the engine's own), with the user's credentials and, given an
// app, that app's workspace, and without an approval token.
class McpEntry final {
public:
    McpEntry() = delete;

    // The words after "mcp": none, or "--app-id" and a decimal integer of at least 1 (an
    // optional sign, then digits); any other words are not valid.
    struct Arguments {
        bool valid = false;
        std::optional<std::int64_t> appID;
    };
    static Arguments parse(const QStringList &words);

    // The engine's environment for these arguments.
    static EngineLocator::Environment environment(const Arguments &arguments,
                                                  const EngineLocator::Environment &extra);

    // Replaces this process with the engine and so returns only on failure: 1 without an
    // engine or when it cannot be started, 2 for bad words (the engine is looked for first).
    static int exec(const QStringList &words, const std::optional<EngineLocator> &engine,
                    const EngineLocator::Environment &extra);
};

} // namespace Orvane
