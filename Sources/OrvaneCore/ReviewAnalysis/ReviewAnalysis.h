#pragma once

#include "Support/JSONValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

// One store review as the reviews screen and the agent hand it to the analysis.
struct ReviewInput {
    QString id;
    int rating = 0;
    QString title;
    QString text;
    std::optional<QString> version;
    std::optional<QString> date; // the store's text, never parsed here

    // Keys "id", "rating", "title", "text", "version", "date"; absent optionals left out.
    JSONValue encode() const;
    // Strict; throws DecodingError.
    static ReviewInput decode(const JSONValue &json);

    bool operator==(const ReviewInput &other) const;
};

enum class FindingType { Complaint, Request, Praise, Bug };
enum class SentimentLabel { Positive, Mixed, Negative, Neutral };

namespace ReviewEnums {
// In declaration order.
const std::vector<FindingType> &findingTypes();
const std::vector<SentimentLabel> &sentimentLabels();
QString rawValue(FindingType type);
QString rawValue(SentimentLabel label);
// Exact, case-sensitive.
std::optional<FindingType> findingType(const QString &raw);
std::optional<SentimentLabel> sentimentLabel(const QString &raw);
} // namespace ReviewEnums

// Texts of these records compare by canonical equivalence, so a title read back from a file in
// another normal form is still the same finding.
struct ReviewFinding {
    QString title;
    FindingType type = FindingType::Complaint;
    QString topic;
    int count = 0;
    int severity = 1;
    QStringList reviewIDs;
    QString quote;

    // "<type>|<title>".
    QString identity() const;
    bool operator==(const ReviewFinding &other) const;
};

struct ReviewTopic {
    QString name;
    SentimentLabel sentiment = SentimentLabel::Mixed;
    QStringList reviewIDs;

    QString identity() const { return name; }
    bool operator==(const ReviewTopic &other) const;
};

struct VersionChange {
    QString fromVersion;
    QString toVersion;
    QString summary;
    QStringList reviewIDs;

    // "<from>→<to>".
    QString identity() const;
    bool operator==(const VersionChange &other) const;
};

struct OverallSentiment {
    SentimentLabel label = SentimentLabel::Mixed;
    double score = 0;
    QString summary;

    bool operator==(const OverallSentiment &other) const;
};

// An item of an AI answer that validation removed, and why.
struct DroppedItem {
    QString kind; // "topic", "finding" or "version_change"
    QString title;
    QString reason;

    bool operator==(const DroppedItem &other) const;
};

// The validated result of one analysis of one app in one storefront: what the cache file holds
// and what the agent prints.
struct ReviewAnalysis {
    // The version of the prompt and answer schema this build sends.
    static constexpr int currentPromptVersion = 2;

    std::int64_t appID = 0;
    QString country;
    std::optional<QString> appName;
    QDateTime createdAt;
    QString provider;
    std::optional<QString> model;
    int promptVersion = currentPromptVersion;
    QString fingerprint;
    int reviewCount = 0;
    int chunkCount = 0;
    OverallSentiment sentiment;
    std::vector<ReviewTopic> topics;
    std::vector<ReviewFinding> findings;
    std::vector<VersionChange> versionChanges;
    std::vector<DroppedItem> dropped;

    std::vector<ReviewFinding> findingsOf(FindingType type) const;

    // Snake-case keys, dates in UTC with whole seconds, pretty-printed with sorted keys, absent
    // optionals left out.
    QByteArray encode() const;
    JSONValue toJSON() const;
    // Strict: keys are read after snake-case conversion, every field but the two optionals is
    // required, unknown keys are ignored. Throws DecodingError (or JSONParseError for bytes).
    static ReviewAnalysis decode(const JSONValue &json);
    static ReviewAnalysis decode(const QByteArray &bytes);

    bool operator==(const ReviewAnalysis &other) const;
};

namespace ReviewJSON {
// "app_id" → "appId", "review_ids" → "reviewIds"; a key without an inner underscore is kept,
// and leading and trailing underscores stay.
QString fromSnakeCase(const QString &key);
// Two-space indents, one member per line, members in key order.
QByteArray pretty(const JSONValue &value);
// "2025-03-09T10:00:00Z".
QString dateText(const QDateTime &date);
// ISO-8601 date-time with a zone ("Z" or "+02:00"), optional fraction; none otherwise.
std::optional<QDateTime> readDate(const QString &text);
} // namespace ReviewJSON

} // namespace Orvane
