#pragma once

#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// A change batch as the engine stages it from the listing editor's proposal, and the rules the
// review sheet and the results panel rely on. Decoding is lenient: parts without their
// required members are left out and the rest is kept.
namespace Orvane::BulkEdit {

struct ChangeRow {
    QString field;
    QString label;
    std::optional<QString> before;
    std::optional<QString> after;
    // "now" or "after_review".
    QString goesLive;
    // Where the change lands, in the engine's words; may end in ", new language".
    QString location;

    static std::optional<ChangeRow> decode(const JSONValue &json);
    bool operator==(const ChangeRow &) const = default;
};

struct FieldResult {
    QString status;
    std::optional<QString> error;

    static std::optional<FieldResult> decode(const JSONValue &json);
    bool operator==(const FieldResult &) const = default;
};

struct Child {
    QString id;
    std::optional<QString> revision;
    QString status;
    QString appID;
    std::optional<QString> appName;
    std::optional<QString> locale;
    std::vector<ChangeRow> rows;
    std::map<QString, FieldResult> fields;
    std::optional<QString> error;
    std::optional<QString> undoError;
    std::optional<QString> retryError;
    QStringList conflicts;

    static std::optional<Child> decode(const JSONValue &json);
    // The status of one field within this child.
    QString statusOf(const QString &field) const;
    std::optional<QString> errorOf(const QString &field) const;
    bool operator==(const Child &) const = default;
};

struct Rejected {
    QString appID;
    std::optional<QString> locale;
    QString error;
    // The item needs a new app version first.
    bool needsVersion = false;

    static std::optional<Rejected> decode(const JSONValue &json);
    bool operator==(const Rejected &) const = default;
};

struct Batch {
    // A block of the review sheet: one app, one place, one go-live timing.
    struct ReviewGroup {
        struct Line {
            QString locale;
            ChangeRow row;
        };
        QString app;
        QString location;
        bool goesLiveNow = false;
        std::vector<Line> lines;

        QString id() const;
        // Same id and the same rows in order; the locales are not compared.
        bool operator==(const ReviewGroup &other) const;
    };

    QString id;
    QString createdAt;
    std::optional<QString> summary;
    QString status;
    std::int64_t itemCount = 0;
    std::map<QString, std::int64_t> counts;
    std::map<QString, std::int64_t> fieldCounts;
    std::vector<Child> changes;
    QString nextStep;
    std::vector<Rejected> rejected;

    // None when the value is not an object or lacks a text "id" or "status".
    static std::optional<Batch> decode(const JSONValue &json);
    // The batch under a tool result's "batch" member.
    static std::optional<Batch> fromToolResult(const JSONValue &result);

    bool canApply() const;
    bool canRetry() const;
    bool canUndo() const;
    std::vector<ReviewGroup> reviewGroups() const;
    QString resultsCSV() const;

    bool operator==(const Batch &) const = default;
};

// The display label of a status word.
QString statusLabel(const QString &status);

} // namespace Orvane::BulkEdit
