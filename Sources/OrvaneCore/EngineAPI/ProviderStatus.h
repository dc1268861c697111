#pragma once

#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Orvane {

// One data source as the engine reports it ("get_data_capabilities").
struct ProviderStatus {
    QString id;
    QString name;
    bool requiresCredentials = false;
    bool configured = false;
    QString authStatus;
    // What is missing without this source.
    QStringList unlocks;
    QStringList limitations;

    bool operator==(const ProviderStatus &) const = default;

    // None without a readable "id"; list elements that are not text or numbers are dropped.
    static std::optional<ProviderStatus> fromJSON(const JSONValue &json);
};

} // namespace Orvane
