/*
 * Reduces the command line and the environment to one launch decision, returning at the first
 * match, so the order of the tests is the order of precedence.
 */
#include "Shell/LaunchMode.h"

namespace Orvane {

namespace {

// The argument after the first exact `flag`, when one follows it.
std::optional<QString> valueAfter(const QStringList &arguments, const QString &flag)
{
    const qsizetype index = arguments.indexOf(flag);
    // A flag in last place counts as absent: for two arguments with the flag at index 1, 1 + 1 >=
    // 2 holds and nothing is returned.
    if (index < 0 || index + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(index + 1);
}

} // namespace

const QStringList &LaunchMode::captureVariables()
{
    static const QStringList variables{
        QStringLiteral("ORVANE_CAPTURE_PAYWALLS"),
        QStringLiteral("ORVANE_CAPTURE_CONVERSION"),
        QStringLiteral("ORVANE_CAPTURE_BULK_EDIT"),
        QStringLiteral("ORVANE_CAPTURE_MCP_SETUP"),
        QStringLiteral("ORVANE_CAPTURE_WORKFLOWS"),
        QStringLiteral("ORVANE_CAPTURE_COMPETITOR_TIMELINE"),
        QStringLiteral("ORVANE_CAPTURE_LISTING_HISTORY"),
        QStringLiteral("ORVANE_CAPTURE_LISTING_LINT"),
        QStringLiteral("ORVANE_CAPTURE_NEW_COMPETITORS"),
        QStringLiteral("ORVANE_CAPTURE_ONBOARDING"),
    };
    return variables;
}

LaunchMode LaunchMode::decide(const QStringList &arguments, const QProcessEnvironment &environment)
{
    if (auto token = valueAfter(arguments, QStringLiteral("--verify-integration-storage")))
        return {Kind::VerifyIntegrationStorage, *token};
    if (auto token = valueAfter(arguments, QStringLiteral("--cleanup-integration-verification")))
        return {Kind::CleanupIntegrationVerification, *token};
    for (const QString &variable : captureVariables()) {
        // Presence alone decides, so a variable set to an empty value still counts. The result
        // carries the variable's name, not its contents, which the caller has to read from the
        // environment. With several set, the one listed first wins.
        if (environment.contains(variable))
            return {Kind::Capture, variable};
    }
    if (environment.contains(QStringLiteral("ORVANE_ONBOARDING_WALK")))
        return {Kind::OnboardingWalk, {}};
    return {};
}

} // namespace Orvane
