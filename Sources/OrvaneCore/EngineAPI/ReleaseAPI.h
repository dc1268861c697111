#pragma once

#include "EngineAPI/EngineCall.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The typed calls of a release: where the next App Store version stands, creating it and
// submitting it for review. Every call answers the same status object.
namespace Orvane::ReleaseAPI {

struct Build {
    QString id;
    std::optional<QString> number;
    // The version number the build was uploaded for.
    std::optional<QString> version;
    // As the engine gives it, a date text.
    std::optional<QString> uploaded;
    bool operator==(const Build &) const = default;
};

struct Version {
    QString id;
    // "?" when the status gives none.
    QString version = QStringLiteral("?");
    QString state;
    std::optional<Build> build;
    bool operator==(const Version &) const = default;
};

struct ReleaseNote {
    QString locale;
    QString text;
    bool operator==(const ReleaseNote &) const = default;
};

// Every member takes its fallback when missing or of another kind: empty texts and lists, no
// version. Elements without what identifies them (a build's id, a note's locale) are skipped.
struct ReleaseStatus {
    QString step;
    QString nextStep;
    std::optional<Version> live;
    std::optional<Version> next;
    QList<ReleaseNote> releaseNotes;
    QStringList blockers;
    QList<Build> builds;
    QList<Build> otherBuilds;
    QString suggestedVersion;
    bool operator==(const ReleaseStatus &) const = default;
};

struct StatusRequest {
    static inline const QString tool = QStringLiteral("get_release_status");
    std::int64_t appID = 0;
    bool operator==(const StatusRequest &) const = default;
};

struct CreateVersionRequest {
    static inline const QString tool = QStringLiteral("create_app_version");
    std::int64_t appID = 0;
    // Sent with spaces and tabs trimmed from both ends.
    QString version;
    bool operator==(const CreateVersionRequest &) const = default;
};

struct SubmitRequest {
    static inline const QString tool = QStringLiteral("submit_for_review");
    std::int64_t appID = 0;
    QString versionID;
    QString buildID;
    bool operator==(const SubmitRequest &) const = default;
};

// Each gives the answer's status, or none when the answer holds none.
// "get_release_status": reads App Store Connect.
QCoro::Task<std::optional<ReleaseStatus>> getReleaseStatus(EngineCaller engine, StatusRequest request,
                                                           CancellationToken cancellation = {});
// "create_app_version": an approval tool, only the user's action calls it.
QCoro::Task<std::optional<ReleaseStatus>> createAppVersion(EngineCaller engine,
                                                           CreateVersionRequest request,
                                                           CancellationToken cancellation = {});
// "submit_for_review": an approval tool, only the user's action calls it.
QCoro::Task<std::optional<ReleaseStatus>> submitForReview(EngineCaller engine, SubmitRequest request,
                                                          CancellationToken cancellation = {});

JSONValue::Object arguments(const StatusRequest &request);
JSONValue::Object arguments(const CreateVersionRequest &request);
JSONValue::Object arguments(const SubmitRequest &request);
std::optional<ReleaseStatus> decodeStatus(const JSONValue &answer);

// The text with spaces and tabs (only) trimmed from both ends.
QString trimmedVersion(const QString &text);

} // namespace Orvane::ReleaseAPI
