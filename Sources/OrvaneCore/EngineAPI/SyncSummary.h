#pragma once

#include "Support/JSONValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Orvane {

// One change that a sync found.
struct SyncEventItem {
    QUuid id = QUuid::createUuid();
    QString type;
    QString country;
    QString subject;
    QString detail;

    bool operator==(const SyncEventItem &) const = default;

    JSONValue encode() const;
    static std::optional<SyncEventItem> decode(const JSONValue &value);
};

// The outcome of the last sync, kept under "lastSync" in the app's suite.
struct SyncSummary {
    QDateTime date;
    std::int64_t appsChecked = 0;
    std::int64_t keywordsChecked = 0;
    std::int64_t failures = 0;
    QList<SyncEventItem> events;

    bool operator==(const SyncSummary &) const = default;

    JSONValue encode() const;
    static std::optional<SyncSummary> decode(const JSONValue &value);
};

} // namespace Orvane
