#pragma once

#include "EngineAPI/EngineCall.h"
#include "Rules/LocalizationRules.h"
#include "StagedChanges/StagedChange.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The typed calls of the localisation workspace: the locale matrix, the saved drafts, drafting
// one locale, edits, staging and the glossary. The records are what the workspace shows.
namespace Orvane::LocalizationAPI {

using Field = LocalizationRules::Field;
// Always holds all six fields; a missing or non-text value reads as "".
using Fields = std::map<Field, QString>;

// All six fields read from a "fields"-shaped object (none or non-object gives six empty texts).
Fields fieldsOf(const std::optional<JSONValue> &json);
JSONValue::Object fieldsJSON(const Fields &fields);

struct DraftKeyword {
    QString keyword;
    std::optional<int> difficulty;
    // "—" for an unknown band, else the band in words; none without a volume.
    std::optional<QString> volume;
    bool operator==(const DraftKeyword &) const = default;
};

// One locale's draft; identified by its locale.
struct LocDraftRow {
    QString locale;
    QString status = QStringLiteral("draft");
    Fields fields = fieldsOf(std::nullopt);
    // What the App Store shows in this locale, when the engine knows it.
    std::optional<Fields> live;
    std::optional<QString> sourceLocale;
    std::map<Field, QStringList> engineIssues;
    QStringList notes;
    std::optional<QString> error;
    std::optional<QString> changeID;
    std::vector<DraftKeyword> keywords;
    bool operator==(const LocDraftRow &) const = default;

    const QString &id() const { return locale; }
    // None when the object has no text "locale".
    static std::optional<LocDraftRow> decode(const JSONValue &json);

    QString value(Field field) const;
    // The local rule messages, then the engine's translation and glossary messages.
    QStringList issues(Field field) const;
    // A draft or staged row without an issue in any field.
    bool canCopy() const;
    // Label, line break and value per field, blocks separated by an empty line.
    QString copyText() const;
};

// One row of the locale matrix.
struct LocaleInfo {
    QString code;
    QString name;
    QString storefront;
    QString status = QStringLiteral("missing");
    int reachCount = 0;
    QStringList reach;
    // Two-letter storefront codes of the countries reached.
    QStringList flags;
    bool operator==(const LocaleInfo &) const = default;

    static std::optional<LocaleInfo> decode(const JSONValue &json);
};

struct GlossaryTerm {
    QString source;
    std::map<QString, QString> translations;
    bool operator==(const GlossaryTerm &) const = default;
};

struct Glossary {
    QStringList doNotTranslate;
    std::vector<GlossaryTerm> terms;
    bool operator==(const Glossary &) const = default;

    static Glossary decode(const JSONValue &json);
    // Terms with an empty source are left out (a source of spaces is kept).
    JSONValue toJSON() const;
};

// MARK: list_localizations

struct MatrixRequest {
    static inline const QString tool = QStringLiteral("list_localizations");
    std::int64_t appID = 0;
    QString country;
    bool operator==(const MatrixRequest &) const = default;
};

struct Matrix {
    QString source;
    bool accountListingAvailable = false;
    QString primaryLocale = QStringLiteral("en-US");
    std::map<QString, Fields> listingFields;
    std::vector<LocaleInfo> locales;
    bool operator==(const Matrix &) const = default;
};

QCoro::Task<Matrix> listMatrix(EngineCaller engine, MatrixRequest request, CancellationToken cancellation = {});
JSONValue::Object arguments(const MatrixRequest &request);
Matrix decodeMatrix(const JSONValue &answer);

// MARK: get_localization_drafts

struct Drafts {
    std::vector<LocDraftRow> rows;
    std::optional<QString> aiProvider;
    Glossary glossary;
    bool operator==(const Drafts &) const = default;
};

struct DraftsRequest {
    static inline const QString tool = QStringLiteral("get_localization_drafts");
    std::int64_t appID = 0;
    bool operator==(const DraftsRequest &) const = default;
};

QCoro::Task<Drafts> getDrafts(EngineCaller engine, std::int64_t appID, CancellationToken cancellation = {});
JSONValue::Object arguments(const DraftsRequest &request);
Drafts decodeDrafts(const JSONValue &answer);

// MARK: localize_metadata

struct LocalizeRequest {
    static inline const QString tool = QStringLiteral("localize_metadata");
    std::int64_t appID = 0;
    QString locale;
    QString country;
    // Sent only when not empty.
    std::map<QString, QString> storefronts;
    bool operator==(const LocalizeRequest &) const = default;
};

// How drafting one locale ended, from the first outcome of the answer.
struct Outcome {
    enum class Kind { Done, Cancelled, Failed };
    Kind kind = Kind::Failed;
    QString failure;
    bool operator==(const Outcome &) const = default;
};

// Researching and drafting one locale takes the engine's AI up to nine minutes, well past the
// client's usual time-out, so the call waits ten.
inline constexpr double localizeTimeout = 600;

QCoro::Task<Outcome> localize(EngineCaller engine, LocalizeRequest request, CancellationToken cancellation = {});
JSONValue::Object arguments(const LocalizeRequest &request);
Outcome decodeOutcome(const JSONValue &answer);

// MARK: update_localization_draft

struct UpdateRequest {
    static inline const QString tool = QStringLiteral("update_localization_draft");
    std::int64_t appID = 0;
    QString locale;
    // One field's new text, or a new status.
    std::optional<std::pair<Field, QString>> field;
    std::optional<QString> status;
    bool operator==(const UpdateRequest &) const = default;
};

// The saved draft; none when the answer's "draft" does not decode.
QCoro::Task<std::optional<LocDraftRow>> updateDraft(EngineCaller engine, UpdateRequest request,
                                                    CancellationToken cancellation = {});
JSONValue::Object arguments(const UpdateRequest &request);

// MARK: stage_localizations

struct StageResult {
    std::optional<QString> locale;
    std::optional<StagedChange> change;
    std::optional<QString> error;
    bool operator==(const StageResult &) const = default;
};

struct StageRequest {
    static inline const QString tool = QStringLiteral("stage_localizations");
    std::int64_t appID = 0;
    QStringList locales;
    bool operator==(const StageRequest &) const = default;
};

QCoro::Task<std::vector<StageResult>> stage(EngineCaller engine, std::int64_t appID, QStringList locales,
                                            CancellationToken cancellation = {});
JSONValue::Object arguments(const StageRequest &request);
std::vector<StageResult> decodeStage(const JSONValue &answer);

// MARK: set_localization_glossary

struct GlossaryRequest {
    static inline const QString tool = QStringLiteral("set_localization_glossary");
    std::int64_t appID = 0;
    Glossary glossary;
    bool operator==(const GlossaryRequest &) const = default;
};

// The answer is not read.
QCoro::Task<> setGlossary(EngineCaller engine, std::int64_t appID, Glossary glossary,
                          CancellationToken cancellation = {});
JSONValue::Object arguments(const GlossaryRequest &request);

} // namespace Orvane::LocalizationAPI
