#pragma once

#include "Changes/ChangeStore.h"
#include "Changes/ReleaseStatusModel.h"
#include "State/ActionRunner.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// The release panel's state for one app: the status model, its reads keyed by the app and the
// App Store Connect revision (a read superseded or cancelled writes nothing), the create, submit
// and release-notes actions, and the change store that holds the notes proposal. A panel hidden
// because App Store Connect is not connected reads again once it is. Main thread only.
class ReleasePanelStore final : public QObject {
    Q_OBJECT

public:
    static constexpr int notesLimit = 4000;

    ReleasePanelStore(AppState *state, std::int64_t appID, QObject *parent = nullptr);

    const ReleaseStatusModel &model() const { return m_model; }
    bool loading() const { return m_loader.loading(); }
    // An action runs, or the read that follows a failed one.
    bool working() const;
    bool hidden() const { return m_hidden; }
    // The newer of the last read's failure and the last action's.
    std::optional<ScreenError> error() const;
    ChangeStore &changes() { return m_changes; }
    AppState *state() const { return m_state; }

    // The user's typing.
    void setNewVersion(QString text);
    void setBuildID(QString id);
    void setNoteText(const QString &locale, QString text);

    // Reads when the key (app, revision) differs from the last read begun.
    void refresh();
    // Reads the status now; ends when this read has ended (or was superseded).
    Completion<> load(bool preserveError = false);
    Completion<> create();
    Completion<> submit();
    Completion<> proposeNotes(QString locale, QString text);

    // What the panel offers and says.
    bool canCreate() const;
    bool canSubmit() const;
    bool canProposeNotes(const QString &text) const;
    static int scalarCount(const QString &text);
    QString createTitle() const;
    QString createMessage() const;
    QString submitTitle() const;
    QString submitMessage() const;
    QString uploadGuidance() const;
    QString editorTitle() const;
    static QString buildEntry(const ReleaseStatusModel::Build &build);

signals:
    void changed();

private:
    struct Key {
        std::int64_t appID = 0;
        std::int64_t revision = 0;
        // The read after a failed action, which keeps that failure on screen.
        bool keepsError = false;
        bool operator==(const Key &) const = default;
    };
    // A read's answer; one refused for want of App Store Connect hides the panel.
    struct Read {
        std::optional<ReleaseAPI::ReleaseStatus> status;
        bool needsConnect = false;
    };

    Key key() const;
    QCoro::Task<> run(bool creating);
    void bumpRevision();
    void watchProposal();

    QPointer<AppState> m_state;
    // What the page sends ends with it; a change already sent goes on.
    std::optional<EngineRequests::Sender> m_engine;
    EngineRequests::SenderRef engine() const;
    ReleaseStatusModel m_model;
    bool m_hidden = false;
    ChangeStore m_changes;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    ScreenLoader<Key> m_loader{this, m_notifier};
    // Create, submit and the release-notes proposal: one at a time.
    ActionRunner m_actions{this, m_notifier};
    // A proposal seen applied bumps the revision once.
    QString m_appliedSeen;
};

} // namespace Orvane
