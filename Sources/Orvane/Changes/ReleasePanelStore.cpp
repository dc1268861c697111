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
    : QObject(parent), m_state(state), m_changes(ErrorToastCenter::shared(), this)
{
    m_model.appID = appID;
    m_changes.setGateway(state);
    if (state) {
        connect(&state->connections(), &Connections::changed, this, [this] {
            if (!m_state)
                return;
            // Hidden for want of App Store Connect: read again once it is connected.
            if (m_hidden && m_state->connections().ascConnected() == true) {
                load();
                return;
            }
            refresh();
        });
    }
    connect(&m_changes, &ChangeStore::changed, this, &ReleasePanelStore::watchProposal);
}

ReleasePanelStore::~ReleasePanelStore() { m_readEnded.resolve(); }

ReleasePanelStore::Key ReleasePanelStore::key() const
{
    return {m_model.appID, m_state ? m_state->connections().ascRevision() : 0};
}

void ReleasePanelStore::setNewVersion(QString text)
{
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
    if (!m_state || m_reads.key() == key())
        return;
    load();
}

Completion<> ReleasePanelStore::load(bool preserveError)
{
    m_readEnded.resolve();
    Completion<> ended;
    m_readEnded = ended;
    if (!m_state) {
        ended.resolve();
        return ended;
    }
    m_loading = true;
    m_notifier.notify();
    const EngineCaller caller = engine();
    const std::int64_t appID = m_model.appID;
    m_reads.run(
        key(),
        [caller, appID](Key, CancellationToken token)
            -> QCoro::Task<std::optional<ReleaseAPI::ReleaseStatus>> {
            QCoro::Task<std::optional<ReleaseAPI::ReleaseStatus>> reading =
                ReleaseAPI::getReleaseStatus(caller, {appID}, token);
            co_return co_await reading;
        },
        [this, ended, preserveError](std::optional<ReleaseAPI::ReleaseStatus> status) mutable {
            if (!preserveError)
                m_error.reset();
            m_hidden = false;
            if (status)
                m_model.apply(*status);
            m_loading = false;
            m_notifier.notify();
            ended.resolve();
        },
        [this, ended](std::exception_ptr failure) mutable {
            if (needsConnect(failure))
                m_hidden = true;
            else
                setError(UserFacingError::describe(failure));
            m_loading = false;
            m_notifier.notify();
            ended.resolve();
        });
    return ended;
}

void ReleasePanelStore::setError(QString text)
{
    m_error = ScreenError{std::move(text), ++m_occurrences};
    m_notifier.notify();
}

void ReleasePanelStore::bumpRevision()
{
    if (m_state)
        m_state->connections().setAscRevision(m_state->connections().ascRevision() + 1);
}

QCoro::Task<> ReleasePanelStore::create()
{
    if (!canCreate())
        co_return;
    co_await run(true);
}

QCoro::Task<> ReleasePanelStore::submit()
{
    if (!m_model.next || !m_model.buildID)
        co_return;
    co_await run(false);
}

QCoro::Task<> ReleasePanelStore::run(bool creating)
{
    if (!m_state || m_working)
        co_return;
    QPointer<ReleasePanelStore> self = this;
    m_working = true;
    m_error.reset();
    m_notifier.notify();
    const EngineCaller caller = engine();
    std::exception_ptr failure;
    std::optional<ReleaseAPI::ReleaseStatus> status;
    try {
        if (creating) {
            const ReleaseAPI::CreateVersionRequest request{m_model.appID, m_model.newVersion};
            QCoro::Task<std::optional<ReleaseAPI::ReleaseStatus>> sending =
                ReleaseAPI::createAppVersion(caller, request);
            status = co_await sending;
        } else {
            const ReleaseAPI::SubmitRequest request{m_model.appID, m_model.next->id,
                                                    *m_model.buildID};
            QCoro::Task<std::optional<ReleaseAPI::ReleaseStatus>> sending =
                ReleaseAPI::submitForReview(caller, request);
            status = co_await sending;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(UserFacingError::describe(failure));
        // What App Store Connect now holds, keeping the message on screen.
        const Completion<> reread = load(true);
        co_await reread;
        if (!self)
            co_return;
    } else {
        if (status)
            m_model.apply(*status);
        bumpRevision();
    }
    m_working = false;
    m_notifier.notify();
}

QCoro::Task<> ReleasePanelStore::proposeNotes(QString locale, QString text)
{
    if (!m_state || m_working || !canProposeNotes(text))
        co_return;
    QPointer<ReleasePanelStore> self = this;
    m_working = true;
    m_notifier.notify();
    const ChangesAPI::ProposeListingChangeRequest request{
        m_model.appID,
        {{QStringLiteral("whats_new"), text}},
        QStringLiteral("Release notes for version ") + (m_model.next ? m_model.next->version : QString()),
        locale};
    const EngineCaller caller = engine();
    std::optional<StagedChange> change;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<StagedChange>> proposing =
            ChangesAPI::proposeListingChangeIfReadable(caller, request);
        change = co_await proposing;
        if (!change)
            throw EngineError::protocolError(QStringLiteral("Missing release-note proposal"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(UserFacingError::describe(failure));
    } else {
        m_model.staged = std::move(change);
        m_error.reset();
    }
    m_working = false;
    m_notifier.notify();
}

void ReleasePanelStore::watchProposal()
{
    if (!m_model.staged)
        return;
    const std::optional<StagedChange> held = m_changes.change(m_model.staged->id);
    if (!held || held->status != QLatin1String("applied") || m_appliedSeen == held->id)
        return;
    m_appliedSeen = held->id;
    bumpRevision();
}

bool ReleasePanelStore::canCreate() const
{
    return !m_working && !ReleaseAPI::trimmedVersion(m_model.newVersion).isEmpty();
}

bool ReleasePanelStore::canSubmit() const
{
    return !m_working && !m_loading && m_changes.working().isEmpty() && m_model.selectedBuild() &&
           m_model.blockers.isEmpty();
}

int ReleasePanelStore::scalarCount(const QString &text) { return int(text.toUcs4().size()); }

bool ReleasePanelStore::canProposeNotes(const QString &text) const
{
    return !m_working && !m_loading && !text.trimmed().isEmpty() && scalarCount(text) <= notesLimit;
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
        entry += QStringLiteral(" · ") +
                 (date ? QLocale().toString(date->toLocalTime().date(), QStringLiteral("MMM d, yyyy"))
                       : QString());
    }
    return entry;
}

EngineCaller ReleasePanelStore::engine() const
{
    if (m_engine)
        return m_engine;
    return m_state ? m_state->requests().engineCaller() : EngineCaller();
}

} // namespace Orvane
