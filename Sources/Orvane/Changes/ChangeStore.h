#pragma once

#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenLoader.h"
#include "StagedChanges/StagedChange.h"
#include "EngineAPI/EngineCall.h"
#include "Kit/ErrorToastCenter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// One screen's working list of staged changes and its one way to act on them: it holds the
// freshest copy of each change by id, runs at most one action call per change at a time, sends
// the tools that carry the user's approval and tells the outcome in a toast. The cards read from
// it and never call the engine themselves. Main thread only; `changed` comes once per
// event-loop turn after the changes or the working set really changed.
class ChangeStore final : public QObject {
    Q_OBJECT

public:
    // What a card asks of the store for a change.
    enum class Action { Apply, Retry, Refresh, Undo, Recover, Discard };
    using Texts = std::map<QString, QString>;

    // The user's choices on a change's card as kept: the rows picked and the edited texts, each
    // none when nothing readable was kept.
    struct Choices {
        std::optional<QSet<QString>> selected;
        std::optional<Texts> edits;
        bool operator==(const Choices &) const = default;
    };

    struct OutcomeToast {
        QString message;
        ToastKind kind = ToastKind::Info;
        bool operator==(const OutcomeToast &) const = default;
    };

    // Every call goes through `state`'s engine requests (so an engine restart waits for a
    // write in flight), while the state lives and has an engine; without a state, actions
    // report that the engine isn't running.
    explicit ChangeStore(AppState *state, ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                         QObject *parent = nullptr);

    const std::map<QString, StagedChange> &changes() const { return m_changes; }
    std::optional<StagedChange> change(const QString &id) const;
    // Ids with an action in flight, or the read that follows a failed one.
    QSet<QString> working() const;
    bool isWorking(const QString &id) const;
    // Ids whose status refresh `seed` has started.
    const QSet<QString> &loaded() const { return m_loaded; }

    bool hasEngine() const;

    // Keeps a held copy (it may be fresher); the first seed of an id starts a status refresh.
    void seed(StagedChange change);
    // Reloads one change; failures are silent. An answer never replaces one that arrived for
    // the change after this refresh began.
    Completion<> refreshStatus(QString id);
    // `fields`: the rows to apply (none: all); `overrides`: typed values in place of proposals.
    Completion<> apply(QString id, std::optional<QStringList> fields,
                       std::map<QString, QString> overrides);
    // A card's apply: the rows picked on it and the texts typed on it. Once the change is
    // applied, the card's kept edits go, and `editsCleared(id)` tells its cards.
    Completion<> applyChosen(AppState *state, QString id, std::optional<QStringList> fields, Texts overrides);
    // Nothing without a known revision.
    Completion<> retry(QString id);
    // One action on a change; dropped while the change has a call in flight. Apply applies
    // every row as proposed.
    Completion<> act(QString id, Action action);

    // The toast that tells how `action` ended, from the change held after it.
    static std::optional<OutcomeToast> outcomeToast(Action action, const std::optional<StagedChange> &change);
    void toastOutcome(Action action, const std::optional<StagedChange> &change);

    // The choices of a change's card, kept as drafts in the workspace of the state the card is
    // shown for; a state without a workspace keeps none. Drafts of another shape read as none.
    Choices choices(const AppState *state, const QString &id) const;
    void saveEdits(AppState *state, const QString &id, const Texts &edits) const;
    void saveSelection(AppState *state, const QString &id, const QSet<QString> &selected) const;

signals:
    void changed();
    void editsCleared(const QString &id);

private:
    using Send = std::function<QCoro::Task<std::optional<StagedChange>>(EngineRequests::SenderRef engine)>;

    // A status read of one change; the one after a failed action keeps the change working.
    struct StatusRead {
        bool afterFailure = false;
        bool operator==(const StatusRead &) const = default;
    };
    // How an action call ended: the change it answered with, or why it failed (told in a toast).
    struct Outcome {
        std::optional<StagedChange> fresh;
        std::exception_ptr failure;
    };
    // Each change's own action (one at a time) and status read (a newer one drops the older).
    struct Lane {
        Lane(QObject *owner, ChangeNotifier &notifier) : action(owner, notifier), status(owner, notifier) {}
        ActionRunner action;
        ScreenLoader<StatusRead> status;
    };

    static QCoro::Task<> applyingChosen(QPointer<ChangeStore> self, QPointer<AppState> state, QString id,
                                        std::optional<QStringList> fields, Texts overrides);
    Lane &lane(const QString &id);
    const Lane *findLane(const QString &id) const;
    QCoro::Task<> perform(QString id, Action action, Send send);
    Completion<> beginRefresh(const QString &id, bool afterFailure);
    // Stores an answer under the id asked for.
    void store(const QString &id, StagedChange change);
    void markChanged() { m_notifier.notify(); }

    QPointer<ErrorToastCenter> m_toasts;
    // Its reads end with it; an action already sent goes on, its answer dropped.
    std::optional<EngineRequests::Sender> m_engine;
    std::function<bool()> m_available;
    std::map<QString, StagedChange> m_changes;
    QSet<QString> m_loaded;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    std::map<QString, std::unique_ptr<Lane>> m_lanes;
};

} // namespace Orvane
