#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// How every "find an app" field reads typed text: the first-run picker and the competitors'
// search both take an id from it the same way (StoreDataAPI::findApps looks it up).
class OnboardingModel final {
public:
    // An App Store id in the text: from a pasted store link, or from text of six or more
    // characters that are all digits. Never calls anything.
    static std::optional<std::int64_t> appID(const QString &text);
};

} // namespace Orvane
