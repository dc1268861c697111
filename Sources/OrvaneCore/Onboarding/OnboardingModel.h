#pragma once

#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane {

// The app lookup behind every "find an app" field: the first-run picker and the competitors'
// search both read typed text the same way.
class OnboardingModel final {
public:
    // One engine tool call, given by the caller (its own gateway).
    using Call = std::function<QCoro::Task<JSONValue>(QString, JSONValue::Object)>;

    // An App Store id in the text: from a pasted store link, or from text of six or more
    // characters that are all digits. Never calls anything.
    static std::optional<std::int64_t> appID(const QString &text);

    // One call: the app's details when the text names an id, else a name search of at most 6
    // results. Gives the answer's app objects in the engine's order (the caller reads them as
    // rows and skips those without an id); the call's failure passes through unchanged.
    static QCoro::Task<QList<JSONValue>> matches(QString text, QString storefront, Call call);
};

} // namespace Orvane
