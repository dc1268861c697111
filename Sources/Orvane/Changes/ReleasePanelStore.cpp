/*
 * Keeps one app's release state by funnelling engine answers and typed input through a single
 * status model. load() starts a read tagged with a key of app, revision and error handling; the
 * answer is applied to the model, or hides the panel when App Store Connect isn't connected.
 * Create, submit and note proposals share one action runner, and working() keeps them from
 * overlapping. A successful create or submit, or a proposal seen as applied, raises the App Store
 * Connect revision, which makes the last read's key stale so that refresh() reads again. A failed
 * create or submit starts a read that keeps the failure's message.
 */
#include "Changes/ReleasePanelStore.h"

#include "Changes/ConnectFailure.h"
#include "Engine/EngineError.h"
#include "EngineAPI/ChangesAPI.h"
#include "Errors/UserFacingError.h"
#include "Support/Format.h"

#include <QLocale>
#include "State/AppState.h"

namespace Orvane {

ReleasePanelStore::ReleasePanelStore(AppState *state, std::int64_t appID, QObject *parent)
    : QObject(parent), m_state(state), m_changes(state, ErrorToastCenter::shared(), this)
{
    // Without a state no sender is made, engine() hands out a default reference, and load(), run()
    // and proposeNotes() return before using it.
    if (state)
        m_engine.emplace(state->requests());
    m_model.appID = appID;
    if (state) {
        connect(&state->connections(), &Connections::changed, this, [this] {
            if (!m_state)
                return;
            // Hidden for want of App Store Connect: read again once it is connected.
            if (m_hidden && m_state->connections().ascConnected() == true) {
                // Calls load() and not refresh(): the read that hid the panel may have used the
                // current revision, and refresh() would then skip it as already done.
                load();
                return;
            }
            refresh();
        });
    }
    connect(&m_changes, &ChangeStore::changed, this, &ReleasePanelStore::watchProposal);
}

ReleasePanelStore::Key ReleasePanelStore::key() const
{
    // With the state gone the revision falls back to 0. The last field starts false and load()
    // sets it, so refresh() can compare just the app and the revision.
    return {m_model.appID, m_state ? m_state->connections().ascRevision() : 0, false};
}

bool ReleasePanelStore::working() const
{
    // An ordinary read doesn't count as working, so the actions that check only this stay
    // available during it; a read with keepsError set does count, because it is the tail of a
    // failed action.
    const std::optional<Key> &reading = m_loader.key();
    return m_actions.busy() || (m_loader.loading() && reading && reading->keepsError);
}

std::optional<ScreenError> ReleasePanelStore::error() const
{
    const std::optional<ScreenError> &read = m_loader.error();
    const std::optional<ScreenError> &acted = m_actions.error();
    // With at most one error present, that one is returned, or nothing when there is neither. With
    // both, the higher occurrence wins: a read failure at 7 hides an action failure at 5.
    if (!read || !acted)
        return read ? read : acted;
    return read->occurrence > acted->occurrence ? read : acted;
}

void ReleasePanelStore::setNewVersion(QString text)
{
    // Writing back the text already held notifies nobody, so a listener that copies the model into
    // its field starts no further round.
    if (text == m_model.newVersion)
        return;
    m_model.newVersion = std::move(text);
    m_notifier.notify();
}

void ReleasePanelStore::setBuildID(QString id)
{
    m_model.buildID = std::move(id);
    m_notifier.notify();
}

void ReleasePanelStore::setNoteText(const QString &locale, QString text)
{
    // A locale that isn't in the model changes nothing: notes can be edited just for the languages
    // the last status listed.
    for (ReleaseStatusModel::ReleaseNote &note : m_model.releaseNotes) {
        if (note.locale == locale && note.text != text) {
            note.text = std::move(text);
            m_notifier.notify();
            return;
        }
    }
}

void ReleasePanelStore::refresh()
{
    if (!m_state)
        return;
    // The read after a failed action counts as a read of its app and revision.
    const std::optional<Key> &last = m_loader.key();
    // keepsError is left out of the comparison, otherwise the read after a failed action would
    // look like a different key and be repeated. Example: last read app 12 at revision 3, now app
    // 12 at revision 3, nothing is read; at revision 4 it is.
    const Key now = key();
    if (last && last->appID == now.appID && last->revision == now.revision)
        return;
    load();
}

Completion<> ReleasePanelStore::load(bool preserveError)
{
    if (!m_state)
        return Completion<>::done();
    Key reading = key();
    reading.keepsError = preserveError;
    // The appID is captured by value, so the request doesn't reach back into the model while it is
    // suspended.
    return m_loader.run(
        reading,
        [caller = engine(), appID = m_model.appID](Key, CancellationToken token) -> QCoro::Task<Read> {
            Read read;
            try {
                QCoro::Task<std::optional<ReleaseAPI::ReleaseStatus>> asking =
                    caller.call(ReleaseAPI::getReleaseStatus, {appID}, token);
                read.status = co_await asking;
            } catch (const CancellationError &) {
                // Must stay ahead of the general handler: a cancelled read has to leave as a
                // cancellation and not be examined as a failed request.
                throw;
            } catch (...) {
                // Not a failure to show: the panel hides until App Store Connect is connected.
                if (!needsConnect(std::current_exception()))
                    throw;
                read.needsConnect = true;
            }
            co_return read;
        },
        [this, preserveError](Read read) {
            // The model is left as it was, so typed text is still there when the panel comes back.
            if (read.needsConnect) {
                m_hidden = true;
                m_notifier.notify();
                return;
            }
            // A successful ordinary read makes an older action failure outdated. The read after a
            // failed action passes preserveError, as clearing here would wipe the message the user
            // has yet to see.
            if (!preserveError)
                m_actions.clearError();
            m_hidden = false;
            // An answer without a status unhides the panel but keeps the model's previous
            // contents.
            if (read.status)
                m_model.apply(*read.status);
            m_notifier.notify();
        });
}

void ReleasePanelStore::bumpRevision()
{
    if (m_state)
        m_state->connections().setAscRevision(m_state->connections().ascRevision() + 1);
}

Completion<> ReleasePanelStore::create()
{
    if (!canCreate())
        return Completion<>::done();
    return Async::completionOf(run(true));
}

Completion<> ReleasePanelStore::submit()
{
    // Both must exist here, because run() replaces a missing id with an empty string and would
    // send that.
    if (!m_model.next || !m_model.buildID)
        return Completion<>::done();
    return Async::completionOf(run(false));
}

QCoro::Task<> ReleasePanelStore::run(bool creating)
{
    // The one guard against overlap for both create and submit, and it also holds while the read
    // after a failure is still going.
    if (!m_state || working())
        co_return;
    // Drops an earlier read failure, so that error() reports what this action does.
    m_loader.clearError();
    const EngineRequests::SenderRef caller = engine();
    // The values are copied before the request starts; typing or picking another build meanwhile
    // can't alter what is sent.
    const std::int64_t appID = m_model.appID;
    const QString version = m_model.newVersion;
    const QString nextID = m_model.next ? m_model.next->id : QString();
    // Shared between this coroutine and the failure callback: the callback stores the read it
    // started, and the coroutine finds it after the action ends.
    const QString buildID = m_model.buildID.value_or(QString());
    // Set when the action failed: the read of what App Store Connect now holds.
    const auto reread = std::make_shared<std::optional<Completion<>>>();
    const Completion<> acted = m_actions.run(
        [caller, creating, appID, version, nextID, buildID](CancellationToken)
            -> QCoro::Task<std::optional<ReleaseAPI::ReleaseStatus>> {
            if (creating) {
                const ReleaseAPI::CreateVersionRequest request{appID, version};
                QCoro::Task<std::optional<ReleaseAPI::ReleaseStatus>> sending =
                    caller.write(ReleaseAPI::createAppVersion, request);
                co_return co_await sending;
            }
            const ReleaseAPI::SubmitRequest request{appID, nextID, buildID};
            QCoro::Task<std::optional<ReleaseAPI::ReleaseStatus>> sending =
                caller.write(ReleaseAPI::submitForReview, request);
            co_return co_await sending;
        },
        [this](std::optional<ReleaseAPI::ReleaseStatus> status) {
            if (status)
                m_model.apply(*status);
            // Raised even when the answer carried no status; the next refresh() then sees a new
            // key and fetches one.
            bumpRevision();
            m_notifier.notify();
        },
        [this, reread](const QString &) {
            // The panel stays working until the read ends, and the message stays on screen.
            *reread = load(true);
        });
    co_await acted;
    // Filled just on failure. Waiting for it means the Completion given to the caller ends after
    // the follow-up read, when the model is up to date.
    if (*reread) {
        const Completion<> read = **reread;
        co_await read;
    }
}

Completion<> ReleasePanelStore::proposeNotes(QString locale, QString text)
{
    if (!m_state || working() || !canProposeNotes(text))
        return Completion<>::done();
    const ChangesAPI::ProposeListingChangeRequest request{
        m_model.appID,
        {{QStringLiteral("whats_new"), text}},
        QStringLiteral("Release notes for version ") + (m_model.next ? m_model.next->version : QString()),
        locale};
    // Unlike run(), a failure here starts no new read and a success doesn't raise the revision:
    // staging leaves the release status alone until watchProposal() sees the change applied.
    return m_actions.run(
        [caller = engine(), request](CancellationToken) -> QCoro::Task<StagedChange> {
            QCoro::Task<std::optional<StagedChange>> proposing =
                caller.write(ChangesAPI::proposeListingChangeIfReadable, request);
            std::optional<StagedChange> change = co_await proposing;
            // An absent answer is turned into an error so that it takes the action's failure path,
            // and the success callback can rely on having a change.
            if (!change)
                throw EngineError::protocolError(QStringLiteral("Missing release-note proposal"));
            co_return std::move(*change);
        },
        [this](StagedChange change) {
            m_model.staged = std::move(change);
            m_loader.clearError();
            m_notifier.notify();
        });
}

void ReleasePanelStore::watchProposal()
{
    if (!m_model.staged)
        return;
    // Runs on every change store signal, so a proposal the store doesn't hold, or one with another
    // status, is passed over.
    const std::optional<StagedChange> held = m_changes.change(m_model.staged->id);
    if (!held || held->status != QLatin1String("applied") || m_appliedSeen == held->id)
        return;
    // Remembered before bumping, so a signal arriving again for the same applied proposal, even
    // from within the bump, doesn't raise the revision twice.
    m_appliedSeen = held->id;
    bumpRevision();
}

bool ReleasePanelStore::canCreate() const
{
    return !working() && !ReleaseAPI::trimmedVersion(m_model.newVersion).isEmpty();
}

bool ReleasePanelStore::canSubmit() const
{
    // Stricter than canCreate(): a read in progress could replace the builds and blockers being
    // judged, and a change the change store is working on could alter the listing being submitted.
    return !working() && !loading() && m_changes.working().isEmpty() && m_model.selectedBuild() &&
           m_model.blockers.isEmpty();
}

// Counts Unicode code points, not QString's UTF-16 units: one emoji outside the basic plane counts
// 1 here but 2 in size().
int ReleasePanelStore::scalarCount(const QString &text) { return int(text.toUcs4().size()); }

bool ReleasePanelStore::canProposeNotes(const QString &text) const
{
    // Text of nothing but whitespace is refused, yet surrounding spaces count towards the limit:
    // 3999 letters and one trailing space pass, a second space doesn't.
    return !working() && !loading() && !text.trimmed().isEmpty() && scalarCount(text) <= notesLimit;
}

QString ReleasePanelStore::createTitle() const
{
    return QStringLiteral("Create version ") + m_model.newVersion + u'?';
}

QString ReleasePanelStore::createMessage() const
{
    return QStringLiteral("Adds version ") + m_model.newVersion +
           QStringLiteral(" in App Store Connect, copying your current listing. Nothing goes live "
                          "until Apple approves it.");
}

QString ReleasePanelStore::submitTitle() const
{
    return QStringLiteral("Submit version ") + (m_model.next ? m_model.next->version : QString()) +
           QStringLiteral(" for review?");
}

QString ReleasePanelStore::submitMessage() const
{
    const std::optional<ReleaseStatusModel::Build> build = m_model.selectedBuild();
    return QStringLiteral("Sends build ") + (build && build->number ? *build->number : QString()) +
           QStringLiteral(" and your listing to Apple. You can't edit it while it's in review.");
}

QString ReleasePanelStore::uploadGuidance() const
{
    if (m_model.otherBuilds.isEmpty())
        return QStringLiteral("In Xcode: Product → Archive → Distribute App. It appears here once "
                              "Apple finishes processing (about 15 min).");
    // The first entry is taken as the latest, so this relies on the order in which the engine
    // lists the builds. With version 1.2, number 45 and next version 1.3 it reads "Latest upload
    // is 1.2 (45). Apple needs a build of 1.3."
    const ReleaseStatusModel::Build &latest = m_model.otherBuilds.front();
    return QStringLiteral("Latest upload is ") + latest.version.value_or(QStringLiteral("?")) +
           QStringLiteral(" (") + latest.number.value_or(QStringLiteral("?")) +
           QStringLiteral("). Apple needs a build of ") +
           (m_model.next ? m_model.next->version : QStringLiteral("this version")) +
           QStringLiteral(". Set the version in Xcode, archive, then upload.");
}

QString ReleasePanelStore::editorTitle() const
{
    return QStringLiteral("What's New · ") + QString::number(m_model.blockers.size()) +
           QStringLiteral(" languages missing");
}

QString ReleasePanelStore::buildEntry(const ReleaseStatusModel::Build &build)
{
    QString entry = build.version.value_or(QString()) + QStringLiteral(" (") +
                    build.number.value_or(QStringLiteral("?")) + u')';
    if (build.uploaded) {
        const std::optional<QDateTime> date = Format::date(*build.uploaded);
        // Converted to local time before the day is taken, so an upload at 23:30 UTC shows the
        // following day for a user two hours ahead.
        entry += QStringLiteral(" · ") +
                 (date ? QLocale().toString(date->toLocalTime().date(), QStringLiteral("MMM d, yyyy"))
                       : QString());
    }
    return entry;
}

EngineRequests::SenderRef ReleasePanelStore::engine() const
{
    return m_engine ? m_engine->ref() : EngineRequests::SenderRef();
}

} // namespace Orvane
