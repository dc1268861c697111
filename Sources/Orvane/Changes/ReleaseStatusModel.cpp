/*
 * Merges each engine status into the model without losing input that still applies. apply()
 * compares the old and new next version first, as that decides whether typed notes and the staged
 * proposal survive, then replaces the engine's fields, and last re-checks the chosen build against
 * the new lists. The queries below it derive from those fields and store nothing.
 */
#include "Changes/ReleaseStatusModel.h"

namespace Orvane {

void ReleaseStatusModel::apply(const ReleaseAPI::ReleaseStatus &status)
{
    // Taken before next is overwritten below. Two absent versions compare equal, so edits also
    // survive while there is no next version.
    const std::optional<QString> previousNext = next ? std::optional(next->id) : std::nullopt;
    step = status.step;
    nextStep = status.nextStep;
    live = status.live;
    next = status.next;
    const std::optional<QString> newNext = next ? std::optional(next->id) : std::nullopt;
    const bool sameVersion = previousNext == newNext;
    if (!sameVersion)
        staged.reset();

    // A note the user changed since the last read keeps the user's text, while the version stays.
    std::map<QString, QString> old;
    for (const ReleaseNote &note : releaseNotes)
        old.insert_or_assign(note.locale, note.text);
    QList<ReleaseNote> merged;
    std::map<QString, QString> fresh;
    for (const ReleaseNote &note : status.releaseNotes) {
        QString text = note.text;
        const auto typed = old.find(note.locale);
        if (sameVersion && typed != old.end()) {
            const auto saved = savedReleaseNotes.find(note.locale);
            // Example: the engine gave "Fixes" and the user typed "Fixes and speed", so the typed
            // text stays. Had the user left "Fixes", a new engine text "Bug fixes" would replace
            // it.
            if (saved == savedReleaseNotes.end() || saved->second != typed->second)
                text = typed->second;
        }
        merged.append({note.locale, text});
        // Stores the engine's text and not the merged one; otherwise an edit would look saved and
        // be lost at the next read.
        fresh.insert_or_assign(note.locale, note.text);
    }
    releaseNotes = std::move(merged);
    savedReleaseNotes = std::move(fresh);

    blockers = status.blockers;
    builds = status.builds;
    otherBuilds = status.otherBuilds;

    // step is already the new one here. A typed number lasts while a version is still to be
    // created; an emptied field is filled again with the suggestion.
    if (newVersion.isEmpty() || step != QLatin1String("create_version"))
        newVersion = status.suggestedVersion;

    // Has to follow the assignments of next and builds, which allBuilds() reads.
    const QList<Build> offered = allBuilds();
    const bool stillOffered =
        buildID && std::any_of(offered.begin(), offered.end(),
                               [this](const Build &build) { return build.id == *buildID; });
    // A choice that is still offered stays. Otherwise the next version's own build comes first,
    // then the first listed build, then no choice.
    if (!stillOffered) {
        if (next && next->build)
            buildID = next->build->id;
        else if (!builds.isEmpty())
            buildID = builds.front().id;
        else
            buildID.reset();
    }
}

QList<ReleaseStatusModel::Build> ReleaseStatusModel::allBuilds() const
{
    QList<Build> out = builds;
    if (next && next->build) {
        const QString id = next->build->id;
        if (std::none_of(builds.begin(), builds.end(),
                         [&id](const Build &build) { return build.id == id; }))
            out.prepend(*next->build);
    }
    return out;
}

std::optional<ReleaseStatusModel::Build> ReleaseStatusModel::selectedBuild() const
{
    if (!buildID)
        return std::nullopt;
    // The lookup covers what allBuilds() offers, so an id found only in otherBuilds gives no
    // selection.
    for (const Build &build : allBuilds())
        if (build.id == *buildID)
            return build;
    return std::nullopt;
}

int ReleaseStatusModel::stepPosition() const
{
    static const char *const steps[] = {"create_version", "upload_build", "submit", "in_review",
                                        "awaiting_release"};
    for (int i = 0; i < 5; ++i)
        if (step == QLatin1String(steps[i]))
            return i;
    return 0;
}

} // namespace Orvane
