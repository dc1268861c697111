#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace Orvane {

// What a launch of the windowed app does, decided from its arguments and environment once the
// application object exists: a credential self-check, a developer capture or the onboarding
// walk end the process; anything else is the ordinary start with the window.
struct LaunchMode {
    enum class Kind {
        VerifyIntegrationStorage,
        CleanupIntegrationVerification,
        Capture,
        OnboardingWalk,
        Ordinary,
    };

    Kind kind = Kind::Ordinary;
    // The self-check's token, or the capture's variable.
    QString value;

    bool operator==(const LaunchMode &) const = default;

    // The capture variables in the order they are asked.
    static const QStringList &captureVariables();
    // Arguments include the program at index 0. A flag without a following value is ignored;
    // the self-check wins over the clean-up, both over every capture, a capture over the walk.
    static LaunchMode decide(const QStringList &arguments, const QProcessEnvironment &environment);

    // Whether the window opens: only on the ordinary start.
    bool opensWindow() const { return kind == Kind::Ordinary; }
};

} // namespace Orvane
