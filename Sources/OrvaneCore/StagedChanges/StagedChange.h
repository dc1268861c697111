#pragma once

#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

// The application's read-only copy of one proposal the engine holds: new values for fields of
// one app's listing in one locale, or a reply to a review. The engine creates, stores and writes
// every change; the application decodes them from answers and asks the engine to act on them.
struct StagedChange {
    struct Row {
        QString field;
        QString label;
        std::optional<QString> before;
        std::optional<QString> after;
        // Counted as BulkEdit::measure counts the field.
        std::optional<std::int64_t> max;
        // "now", "after_review" or "after_processing".
        QString goesLive;
        QString where;

        const QString &id() const { return field; }
        bool operator==(const Row &) const = default;
    };

    struct Review {
        QString id;
        std::optional<std::int64_t> rating;
        std::optional<QString> title;
        std::optional<QString> body;
        std::optional<QString> author;
        bool operator==(const Review &) const = default;
    };

    // A field whose live value is no longer the one the proposal was based on.
    struct Conflict {
        QString field;
        std::optional<QString> label;
        std::optional<QString> expected;
        std::optional<QString> actual;
        bool operator==(const Conflict &) const = default;
    };

    // The outcome of the last apply, retry or undo.
    struct Outcome {
        std::optional<QString> error;
        std::optional<QString> undoError;
        // Whether App Store Connect read back what was written.
        std::optional<bool> verified;
        std::optional<std::vector<Conflict>> conflicts;
        std::optional<QString> revertedAt;
        bool operator==(const Outcome &) const = default;
    };

    QString id;
    // Sent back as "expected_revision", so the engine refuses a write to a proposal that moved on.
    std::optional<QString> revision;
    // "listing" or "review_reply".
    QString kind;
    // Set only by the engine; an unknown value is kept as it comes.
    QString status;
    QString appId;
    std::optional<QString> appName;
    std::optional<QString> locale;
    std::optional<QString> localeName;
    std::optional<QString> summary;
    std::vector<Row> rows;
    QStringList warnings;
    std::optional<Review> review;
    std::optional<QString> appliedAt;
    std::optional<Outcome> result;
    QString nextStep;

    // The one decoding rule of every reader: keys converted from snake_case, strict types
    // (texts are strings, `max` and `rating` integers, `verified` a boolean; optional members
    // may be missing or null), unknown keys ignored. None when the value is not such an object.
    static std::optional<StagedChange> decode(const JSONValue &json);
    // The change an action answer carries under "change".
    static std::optional<StagedChange> fromAnswer(const JSONValue &answer);
    // The changes of a "changes" list that decode, in order.
    static std::vector<StagedChange> listFromAnswer(const JSONValue &answer);
    // "app_id" → "appId"; a key without underscores stays as it is.
    static QString camelCase(const QString &snake);

    // Where in App Store Connect to look at a listing change by hand; none for other kinds or
    // when no row has a known place.
    std::optional<QString> ascDirections() const;
    // The app's page on the App Store Connect web site; invalid when the id cannot form one.
    QUrl ascURL() const;

    const Row *row(const QString &field) const;
    bool operator==(const StagedChange &) const = default;
};

} // namespace Orvane
