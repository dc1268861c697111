#include "Support/BuildInfo.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

void printUsage(FILE *stream)
{
    std::fprintf(stream,
                 "usage: OrvaneAgent [workflows | mcp [--app-id N] | ai-selection | ai-complete | "
                 "analyze-reviews | workflow-ai | --verify-integration-storage <arg>]\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("OrvaneAgent %s (%s)\n", Orvane::BuildInfo::version, Orvane::BuildInfo::buildNumber);
        return 0;
    }
    // The scheduled run and the command words arrive with the background agent.
    std::fprintf(stderr, "OrvaneAgent: unknown command%s%s\n", argc >= 2 ? " " : "",
                 argc >= 2 ? argv[1] : "");
    printUsage(stderr);
    return 2;
}
