#pragma once

#include "Support/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace Orvane {

// One proposed edit of a listing field, with its reasons, evidence and the user's decision.
struct AuditSuggestion {
    enum class Decision { Pending, Accepted, Rejected };

    // The field key; one suggestion per field.
    QString id;
    // As the engine names it ("title", "subtitle", "keywords", ...).
    QString field;
    QString before;
    QString why;
    QStringList evidence;
    // The proposed text, as the user left it.
    QString after;
    Decision decision = Decision::Pending;

    bool operator==(const AuditSuggestion &) const = default;

    static QString rawValue(Decision decision);
    JSONValue encode() const;
    // None unless all seven members are there and the decision is one of its words.
    static std::optional<AuditSuggestion> decode(const JSONValue &json);
};

// What the audit keeps on disk between launches.
struct SavedAuditDraft {
    std::optional<QString> source;
    QStringList notes;
    QList<AuditSuggestion> suggestions;

    bool operator==(const SavedAuditDraft &) const = default;

    JSONValue encode() const;
    static std::optional<SavedAuditDraft> decode(const JSONValue &json);
};

// The pure parts of the audit: reading the research answer, the draft it checks and stages.
namespace AuditModel {

inline constexpr const char *privateKeywordNote =
    "The App Store keyword field is private and unavailable. No private keyword was inferred or proposed.";
inline constexpr const char *rankingsNote = "Keyword rankings are not assessed here; no ranking is inferred.";
inline constexpr const char *noVolumeNote = "No search-volume estimate is available for these recommendations.";
inline constexpr const char *noCompetitorsNote =
    "No competitor listings were available; recommendations rely only on listing health checks and saved research.";
inline constexpr const char *stageSummary = "Portfolio ASO Audit: user-reviewed listing recommendations.";

// The saved draft's settings key for an app, storefront and listing locale.
QString draftKey(std::int64_t appID, const QString &storefront, const QString &locale);

// The evidence lines of a candidate: competitor listings, then the volume of each term.
QStringList evidenceLines(const JSONValue &candidate);
// The suggestion a recommendation yields from its first candidate; none without one.
std::optional<AuditSuggestion> suggestion(const JSONValue &recommendation, const JSONValue &context);

// What a finished run read from the research answer.
struct Reading {
    std::optional<QString> source;
    std::optional<JSONValue> listingFields;
    QString listingLocale;
    QStringList notes;
    QList<AuditSuggestion> suggestions;
};
// `healthNote` is the note on the listing check, placed after the engine's own notes.
Reading read(const JSONValue &answer, const QString &storefrontLocale, const QString &healthNote,
             bool noCompetitors);

// The listing that staging would leave: the current field texts overlaid by each accepted
// suggestion's text, app name under "title". This is what the draft check looks at.
std::map<QString, QString> checkedDraft(const std::optional<JSONValue> &listingFields,
                                        const QList<AuditSuggestion> &suggestions);

// The fields a staging sends ("title" as "name"), or why it can't: two accepted suggestions
// that change the same field.
struct Staging {
    std::map<QString, QString> fields;
    std::optional<QString> clash;
};
Staging staging(const QList<AuditSuggestion> &suggestions);

QList<AuditSuggestion> accepted(const QList<AuditSuggestion> &suggestions);
// "Stage 1 accepted change", "Stage 3 accepted changes", or the listing-draft wording.
QString stageTitle(int accepted, bool toDraft);
// The accepted suggestions as pretty-printed JSON, keys sorted.
QByteArray copyExport(const QList<AuditSuggestion> &suggestions);

} // namespace AuditModel

} // namespace Orvane
