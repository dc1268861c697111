#pragma once

#include "EngineAPI/ReleaseAPI.h"
#include "StagedChanges/StagedChange.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace Orvane {

// Where one app's next App Store version stands, as the release panel shows it: the engine's
// last status merged with what the user typed (a version number, release notes, the chosen
// build), which survives re-reads for as long as it still fits. Main thread only.
struct ReleaseStatusModel {
    using Build = ReleaseAPI::Build;
    using Version = ReleaseAPI::Version;
    using ReleaseNote = ReleaseAPI::ReleaseNote;

    std::int64_t appID = 0;
    QString step;
    QString nextStep;
    std::optional<Version> live;
    std::optional<Version> next;
    QList<Build> builds;
    QList<Build> otherBuilds;
    QString newVersion;
    std::optional<QString> buildID;
    QList<ReleaseNote> releaseNotes;
    // The notes as the last status gave them, to tell the user's edits from the engine's text.
    std::map<QString, QString> savedReleaseNotes;
    QStringList blockers;
    // The release-notes proposal last made here; it belongs to the next version.
    std::optional<StagedChange> staged;

    // Reads one status into the model; the user's typing survives as described above.
    void apply(const ReleaseAPI::ReleaseStatus &status);

    // The builds that may be submitted: the next version's own build first when not listed.
    QList<Build> allBuilds() const;
    std::optional<Build> selectedBuild() const;
    // 0 create, 1 upload, 2 submit, 3 in review, 4 awaiting release; anything else 0.
    int stepPosition() const;

    bool operator==(const ReleaseStatusModel &) const = default;
};

} // namespace Orvane
