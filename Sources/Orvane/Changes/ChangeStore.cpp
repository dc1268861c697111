/*
 * Holds staged changes by id and moves them through engine calls. Actions funnel into perform,
 * which runs the call in the change's lane, then stores the answer and shows a toast, or on
 * failure shows the error and reads the status again. Status reads use the other half of the same
 * lane through beginRefresh, so an action's answer can cancel a read begun earlier. Both paths end
 * in store, which alone overwrites a held copy and signals only real differences. Card edits and
 * selections are kept apart from this, as JSON drafts in the workspace of the state passed in.
 */
#include "Changes/ChangeStore.h"

#include "EngineAPI/ChangesAPI.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QMetaObject>

namespace Orvane {

namespace {

// Joined with the change id to form the draft key, so id "c1" uses "changeEdits.c1" and
// "changeSelection.c1". Drafts kept under an old prefix are no longer found if it changes.
const QString editsPrefix = QStringLiteral("changeEdits.");
const QString selectionPrefix = QStringLiteral("changeSelection.");

} // namespace

ChangeStore::ChangeStore(AppState *state, ErrorToastCenter &toasts, QObject *parent)
    : QObject(parent), m_toasts(&toasts)
{
    // Without a state m_engine stays empty, so hasEngine is false: status reads do nothing and
    // perform ends in its error toast.
    if (!state)
        return;
    QPointer<AppState> owner(state);
    m_engine.emplace(state->requests());
    // The guarded pointer turns this false once the state is gone, instead of reaching into a
    // destroyed object.
    m_available = [owner] { return owner && owner->requests().hasEngine(); };
}

std::optional<StagedChange> ChangeStore::change(const QString &id) const
{
    const auto found = m_changes.find(id);
    // Returns a copy, so the caller's value stays valid when a later answer replaces the entry in
    // the map.
    return found == m_changes.end() ? std::nullopt : std::optional(found->second);
}

bool ChangeStore::hasEngine() const { return bool(m_engine) && (!m_available || m_available()); }

void ChangeStore::seed(StagedChange change)
{
    const QString id = change.id;
    if (!m_changes.contains(id)) {
        m_changes.emplace(id, std::move(change));
        markChanged();
    }
    if (m_loaded.contains(id))
        return;
    // Marked before the read starts, so seeding the same id again, as a second card for it would,
    // starts no second read.
    m_loaded.insert(id);
    if (hasEngine())
        beginRefresh(id, false);
}

ChangeStore::Lane &ChangeStore::lane(const QString &id)
{
    // Indexing inserts an empty pointer for a new id, which is filled at once. Const readers go
    // through findLane instead, so asking about a change never creates a lane.
    std::unique_ptr<Lane> &found = m_lanes[id];
    if (!found)
        found = std::make_unique<Lane>(this, m_notifier);
    return *found;
}

const ChangeStore::Lane *ChangeStore::findLane(const QString &id) const
{
    const auto found = m_lanes.find(id);
    return found == m_lanes.end() ? nullptr : found->second.get();
}

bool ChangeStore::isWorking(const QString &id) const
{
    const Lane *held = findLane(id);
    if (!held)
        return false;
    const std::optional<StatusRead> &read = held->status.key();
    // An ordinary refresh does not count as work. With no action running, a loading
    // StatusRead{false} gives false here, while a loading StatusRead{true} gives true and keeps
    // further actions out.
    return held->action.busy() || (held->status.loading() && read && read->afterFailure);
}

QSet<QString> ChangeStore::working() const
{
    QSet<QString> ids;
    for (const auto &[id, held] : m_lanes) {
        if (isWorking(id))
            ids.insert(id);
    }
    return ids;
}

Completion<> ChangeStore::refreshStatus(QString id)
{
    if (!hasEngine())
        return Completion<>::done();
    return beginRefresh(id, false);
}

Completion<> ChangeStore::beginRefresh(const QString &id, bool afterFailure)
{
    // The reading lambda captures the engine reference and the id but not the store; only the
    // result lambda touches the store. An empty list, whether from a failed call or an empty
    // answer, becomes nullopt and leaves the held copy as it is.
    return lane(id).status.run(
        StatusRead{afterFailure},
        [engine = m_engine ? m_engine->ref() : EngineRequests::SenderRef(), id](StatusRead, CancellationToken) -> QCoro::Task<std::optional<StagedChange>> {
            std::vector<StagedChange> list;
            // A failed read is silent: the held copy stays.
            try {
                QCoro::Task<std::vector<StagedChange>> running =
                    engine.call(ChangesAPI::listChanges, {{id}, std::nullopt, std::nullopt});
                list = co_await std::move(running);
            } catch (...) {
            }
            if (list.empty())
                co_return std::nullopt;
            co_return std::move(list.front());
        },
        [this, id](std::optional<StagedChange> change) {
            if (change)
                store(id, std::move(*change));
        });
}

Completion<> ChangeStore::apply(QString id, std::optional<QStringList> fields,
                                std::map<QString, QString> overrides)
{
    // Built while id is still intact, because id is moved into perform below. The lambda keeps its
    // own copy of the request for the call.
    ChangesAPI::ApplyChangeRequest request{id, std::nullopt, std::move(fields), std::move(overrides)};
    // Sends along the revision of the held copy, the one the cards read. With no copy or no
    // revision held, the field stays unset and the apply is still sent.
    if (const auto held = change(id); held && held->revision)
        request.expectedRevision = held->revision;
    QCoro::Task<> action = perform(std::move(id), Action::Apply, [request](EngineRequests::SenderRef engine) {
        return engine.write(ChangesAPI::applyChange, request);
    });
    return Async::completionOf(std::move(action));
}

Completion<> ChangeStore::applyChosen(AppState *state, QString id, std::optional<QStringList> fields,
                                      Texts overrides)
{
    return Async::completionOf(applyingChosen(QPointer<ChangeStore>(this), QPointer<AppState>(state), std::move(id),
                                              std::move(fields), std::move(overrides)));
}

// Static and given a guarded pointer because the store may be destroyed while the apply is
// awaited; the coroutine then ends without touching it.
QCoro::Task<> ChangeStore::applyingChosen(QPointer<ChangeStore> self, QPointer<AppState> state, QString id,
                                          std::optional<QStringList> fields, Texts overrides)
{
    const Completion<> applying = self->apply(id, std::move(fields), std::move(overrides));
    co_await applying;
    if (!self)
        co_return;
    const auto held = self->change(id);
    // Judged by the held status, since the awaited completion also arrives after a failed call. A
    // change that ends as "partial" or "failed" keeps its typed edits for another try.
    if (held && held->status == QLatin1String("applied")) {
        self->saveEdits(state, id, {});
        emit self->editsCleared(id);
    }
}

Completion<> ChangeStore::retry(QString id)
{
    const auto held = change(id);
    if (!held || !held->revision)
        return Completion<>::done();
    const ChangesAPI::RetryChangeRequest request{id, *held->revision};
    QCoro::Task<> action = perform(std::move(id), Action::Retry, [request](EngineRequests::SenderRef engine) {
        return engine.write(ChangesAPI::retryChange, request);
    });
    return Async::completionOf(std::move(action));
}

Completion<> ChangeStore::act(QString id, Action action)
{
    // Apply and Retry leave here because their requests carry more than the id: fields and
    // overrides for one, the revision for the other.
    if (action == Action::Apply)
        return apply(std::move(id), std::nullopt, {});
    if (action == Action::Retry)
        return retry(std::move(id));
    const ChangesAPI::ChangeRequest request{id};
    Send send = [request, action](EngineRequests::SenderRef engine) {
        switch (action) {
        case Action::Refresh:
            return engine.write(ChangesAPI::refreshChange, request);
        case Action::Undo:
            return engine.write(ChangesAPI::undoChange, request);
        case Action::Recover:
            return engine.write(ChangesAPI::recoverChange, request);
        case Action::Apply:
        case Action::Retry:
        case Action::Discard:
            break;
        }
        // Only Discard gets this far, as Apply and Retry returned before the lambda was built.
        // Their cases stay in the switch so that it names every Action.
        return engine.write(ChangesAPI::discardChange, request);
    };
    return Async::completionOf(perform(std::move(id), action, std::move(send)));
}

QCoro::Task<> ChangeStore::perform(QString id, Action action, Send send)
{
    if (!hasEngine()) {
        if (m_toasts)
            m_toasts->show(QStringLiteral("The Orvane engine isn't running."), {}, ToastKind::Error);
        co_return;
    }
    // A second action on a busy change is dropped without a toast. Having no engine is told to the
    // user instead.
    if (isWorking(id))
        co_return;
    // Set after a failure: the read of the engine's state after the failed attempt.
    const auto reread = std::make_shared<std::optional<Completion<>>>();
    // The result lambda and the waiting coroutine share reread, which is how the coroutine learns
    // that a follow-up read was started.
    const Completion<> acted = lane(id).action.run(
        [engine = m_engine ? m_engine->ref() : EngineRequests::SenderRef(), send = std::move(send)](CancellationToken) -> QCoro::Task<Outcome> {
            Outcome outcome;
            try {
                QCoro::Task<std::optional<StagedChange>> running = send(engine);
                outcome.fresh = co_await std::move(running);
            } catch (...) {
                // The exception is kept as a value, so success and failure both reach the result
                // lambda, where the toast is chosen.
                outcome.failure = std::current_exception();
            }
            co_return outcome;
        },
        [this, id, action, reread](Outcome outcome) {
            if (!outcome.failure) {
                if (outcome.fresh) {
                    // The answer is newer than any status read begun before it: that read is dropped.
                    lane(id).status.cancel();
                    store(id, std::move(*outcome.fresh));
                }
                // Reads the held copy after the store above. An answer that carried no change is
                // therefore told from the copy held before the action.
                toastOutcome(action, change(id));
                return;
            }
            if (m_toasts) {
                m_toasts->show(UserFacingError::describe(outcome.failure), {}, ToastKind::Error,
                               UserFacingError::from(outcome.failure));
            }
            // The card then shows the engine's state after the failed attempt, working until then.
            if (hasEngine())
                *reread = beginRefresh(id, true);
        });
    co_await acted;
    // Waiting here too makes the returned completion end after the follow-up read. applyingChosen
    // relies on this: if a failed apply turns out as "applied" in that read, the kept edits are
    // still cleared.
    if (*reread) {
        const Completion<> read = **reread;
        co_await read;
    }
}

std::optional<ChangeStore::OutcomeToast>
ChangeStore::outcomeToast(Action action, const std::optional<StagedChange> &change)
{
    if (!change)
        return std::nullopt;
    const QString &status = change->status;
    const std::optional<QString> undoError = change->result ? change->result->undoError
                                                            : std::nullopt;
    // An undo that left the change applied or partly applied did not undo anything the user
    // asked for: it is told as the failure it is, never as "Change applied.".
    if (action == Action::Undo && status != QLatin1String("reverted")) {
        if (status == QLatin1String("reverting"))
            return std::nullopt;
        // An Undo that leaves the status at "applied" with no undoError gives "Change not undone."
        // as an error. This branch must stay ahead of the "applied" one, which would report
        // success.
        return OutcomeToast{undoError.value_or(QStringLiteral("Change not undone.")),
                            ToastKind::Error};
    }
    if (status == QLatin1String("applied")) {
        return OutcomeToast{action == Action::Recover
                                ? QStringLiteral("Change recovered.")
                                : QStringLiteral("Change applied."),
                            ToastKind::Success};
    }
    if (status == QLatin1String("partial"))
        return OutcomeToast{
            QStringLiteral("Change partly applied. Check the card for the fields that failed."),
            ToastKind::Warning};
    if (status == QLatin1String("failed")) {
        const std::optional<QString> error = change->result ? change->result->error : std::nullopt;
        return OutcomeToast{error.value_or(QStringLiteral("Change not applied. Nothing was changed.")),
                            ToastKind::Error};
    }
    if (status == QLatin1String("conflict"))
        return OutcomeToast{
            QStringLiteral("App Store Connect changed since this was proposed. Refresh to compare."),
            ToastKind::Warning};
    if (status == QLatin1String("reverted"))
        return OutcomeToast{QStringLiteral("Change undone."), ToastKind::Success};
    if (status == QLatin1String("discarded"))
        return OutcomeToast{QStringLiteral("Change discarded."), ToastKind::Info};
    if (status == QLatin1String("pending") && action == Action::Refresh)
        return OutcomeToast{QStringLiteral("Change refreshed against App Store Connect."),
                            ToastKind::Success};
    // Reached by actions other than Undo when the status matched nothing above, for example a
    // Retry that ends as "reverting" with an undoError.
    if (undoError)
        return OutcomeToast{*undoError, ToastKind::Error};
    return std::nullopt;
}

void ChangeStore::toastOutcome(Action action, const std::optional<StagedChange> &change)
{
    const auto toast = outcomeToast(action, change);
    if (toast && m_toasts)
        m_toasts->show(toast->message, {}, toast->kind);
}

ChangeStore::Choices ChangeStore::choices(const AppState *state, const QString &id) const
{
    Choices choices;
    if (!state || !state->workspace())
        return choices;
    const AppWorkspace &workspace = *state->workspace();
    if (const auto stored = workspace.loadDraft<JSONValue>(editsPrefix + id); stored && stored->isObject()) {
        Texts edits;
        bool valid = true;
        for (const auto &[field, text] : stored->objectValue()) {
            // One value that is not a string rejects the whole draft, so a card never gets part of
            // its edits. An empty object is valid and gives an empty map, which differs from none.
            valid = valid && text.isString();
            edits.insert_or_assign(field, text.stringOr(QString()));
        }
        if (valid)
            choices.edits = std::move(edits);
    }
    if (const auto stored = workspace.loadDraft<JSONValue>(selectionPrefix + id); stored && stored->isArray()) {
        QSet<QString> fields;
        bool valid = true;
        for (const JSONValue &field : stored->arrayValue()) {
            valid = valid && field.isString();
            fields.insert(field.stringOr(QString()));
        }
        if (valid)
            choices.selected = std::move(fields);
    }
    return choices;
}

void ChangeStore::saveEdits(AppState *state, const QString &id, const Texts &edits) const
{
    if (!state || !state->workspace())
        return;
    JSONValue::Object object;
    for (const auto &[field, text] : edits)
        object.insert_or_assign(field, JSONValue(text));
    // Empty edits are saved as an empty object, which is how applyingChosen clears them.
    state->workspace()->saveDraft(JSONValue(std::move(object)), editsPrefix + id);
}

void ChangeStore::saveSelection(AppState *state, const QString &id, const QSet<QString> &selected) const
{
    if (!state || !state->workspace())
        return;
    QStringList fields(selected.begin(), selected.end());
    // A QSet has no fixed order, so sorting makes the same selection always save as the same
    // array: {title, keywords} becomes ["keywords", "title"].
    fields.sort();
    JSONValue::Array array;
    for (const QString &field : fields)
        array.push_back(JSONValue(field));
    state->workspace()->saveDraft(JSONValue(std::move(array)), selectionPrefix + id);
}

void ChangeStore::store(const QString &id, StagedChange change)
{
    // An answer equal to the held copy stops here, so a refresh that finds nothing new does not
    // notify through markChanged.
    const auto found = m_changes.find(id);
    if (found != m_changes.end() && found->second == change)
        return;
    m_changes.insert_or_assign(id, std::move(change));
    markChanged();
}

} // namespace Orvane
