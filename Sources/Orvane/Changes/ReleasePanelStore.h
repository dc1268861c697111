#pragma once

#include "Changes/ChangeStore.h"
#include "Changes/ReleaseStatusModel.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "Support/Completion.h"
#include "Support/KeyedTask.h"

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
    ~ReleasePanelStore() override;

    const ReleaseStatusModel &model() const { return m_model; }
    bool loading() const { return m_loading; }
    bool working() const { return m_working; }
    bool hidden() const { return m_hidden; }
    const std::optional<ScreenError> &error() const { return m_error; }
    ChangeStore &changes() { return m_changes; }
    AppState *state() const { return m_state; }
    // Calls through `engine` instead of the state's gateway (tests hold answers back with it).
    void setEngine(EngineCaller engine) { m_engine = std::move(engine); }

    // The user's typing.
    void setNewVersion(QString text);
    void setBuildID(QString id);
    void setNoteText(const QString &locale, QString text);

    // Reads when the key (app, revision) differs from the last read begun.
    void refresh();
    // Reads the status now; ends when this read has ended (or was superseded).
    Completion<> load(bool preserveError = false);
    QCoro::Task<> create();
    QCoro::Task<> submit();
    QCoro::Task<> proposeNotes(QString locale, QString text);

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
        bool operator==(const Key &) const = default;
    };

    Key key() const;
    QCoro::Task<> run(bool creating);
    void setError(QString text);
    void bumpRevision();
    void watchProposal();

    QPointer<AppState> m_state;
    EngineCaller m_engine;
    EngineCaller engine() const;
    ReleaseStatusModel m_model;
    bool m_loading = false;
    bool m_working = false;
    bool m_hidden = false;
    std::optional<ScreenError> m_error;
    std::uint64_t m_occurrences = 0;
    ChangeStore m_changes;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    KeyedTask<Key> m_reads{this};
    Completion<> m_readEnded;
    // A proposal seen applied bumps the revision once.
    QString m_appliedSeen;
};

} // namespace Orvane
