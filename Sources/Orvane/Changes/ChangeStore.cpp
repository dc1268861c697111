#include "Changes/ChangeStore.h"

#include "Engine/EngineError.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QMetaObject>

namespace Orvane {

ChangeStore::ChangeStore(ErrorToastCenter &toasts, QObject *parent)
    : QObject(parent), m_toasts(&toasts)
{
}

std::optional<StagedChange> ChangeStore::change(const QString &id) const
{
    const auto found = m_changes.find(id);
    return found == m_changes.end() ? std::nullopt : std::optional(found->second);
}

void ChangeStore::setGateway(AppState *state)
{
    if (!state) {
        setEngine({});
        return;
    }
    QPointer<AppState> gateway(state);
    m_call = [gateway](QString tool, JSONValue::Object arguments) -> QCoro::Task<JSONValue> {
        if (!gateway)
            throw EngineError::processExited(QStringLiteral("Engine unavailable"));
        QCoro::Task<JSONValue> call = gateway->call(std::move(tool), std::move(arguments));
        co_return co_await std::move(call);
    };
    m_available = [gateway] { return gateway && gateway->hasEngine(); };
}

void ChangeStore::setEngine(Call call)
{
    m_call = std::move(call);
    m_available = {};
}

bool ChangeStore::hasEngine() const { return m_call && (!m_available || m_available()); }

void ChangeStore::seed(StagedChange change)
{
    const QString id = change.id;
    if (!m_changes.contains(id)) {
        m_changes.emplace(id, std::move(change));
        markChanged();
    }
    if (m_loaded.contains(id))
        return;
    m_loaded.insert(id);
    Async::detach(refreshStatus(id));
}

QCoro::Task<> ChangeStore::refreshStatus(QString id)
{
    if (!hasEngine())
        co_return;
    QPointer<ChangeStore> self(this);
    const Call call = m_call;
    const std::uint64_t started = ++m_clock;
    // Named before awaiting: GCC 12 destroys temporaries of a co_await expression twice.
    const QString tool = QStringLiteral("list_changes");
    JSONValue::Object arguments{{QStringLiteral("ids"), JSONValue::array({JSONValue(id)})}};
    JSONValue answer;
    try {
        QCoro::Task<JSONValue> running = call(tool, std::move(arguments));
        answer = co_await std::move(running);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    const JSONValue::Array list = answer[QStringLiteral("changes")].arrayValue();
    if (list.empty())
        co_return;
    std::optional<StagedChange> fresh = StagedChange::decode(list.front());
    if (!fresh)
        co_return;
    if (const auto stamp = self->m_stamps.find(id);
        stamp != self->m_stamps.end() && stamp->second > started)
        co_return;
    self->store(id, std::move(*fresh), started);
}

QCoro::Task<> ChangeStore::apply(QString id, std::optional<QStringList> fields,
                                 std::map<QString, QString> overrides)
{
    JSONValue::Object arguments{{QStringLiteral("id"), JSONValue(id)}};
    if (const auto held = change(id); held && held->revision)
        arguments.insert_or_assign(QStringLiteral("expected_revision"), JSONValue(*held->revision));
    if (fields) {
        JSONValue::Array names;
        for (const QString &field : *fields)
            names.push_back(JSONValue(field));
        arguments.insert_or_assign(QStringLiteral("fields"), JSONValue(std::move(names)));
    }
    if (!overrides.empty()) {
        JSONValue::Object values;
        for (const auto &[field, text] : overrides)
            values.insert_or_assign(field, JSONValue(text));
        arguments.insert_or_assign(QStringLiteral("overrides"), JSONValue(std::move(values)));
    }
    const QString tool = QStringLiteral("apply_change");
    QCoro::Task<> action = act(std::move(id), tool, std::move(arguments));
    co_await std::move(action);
}

QCoro::Task<> ChangeStore::retry(QString id)
{
    const auto held = change(id);
    if (!held || !held->revision)
        co_return;
    JSONValue::Object arguments{{QStringLiteral("id"), JSONValue(id)},
                                {QStringLiteral("expected_revision"), JSONValue(*held->revision)}};
    const QString tool = QStringLiteral("retry_change");
    QCoro::Task<> action = act(std::move(id), tool, std::move(arguments));
    co_await std::move(action);
}

QCoro::Task<> ChangeStore::act(QString id, QString tool, JSONValue::Object arguments)
{
    if (!hasEngine()) {
        if (m_toasts)
            m_toasts->show(QStringLiteral("The Orvane engine isn't running."), {}, ToastKind::Error);
        co_return;
    }
    if (m_working.contains(id))
        co_return;
    setWorking(id, true);
    QPointer<ChangeStore> self(this);
    const Call call = m_call;
    std::exception_ptr failure;
    JSONValue answer;
    try {
        QCoro::Task<JSONValue> running = call(tool, std::move(arguments));
        answer = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        if (const auto fresh = StagedChange::fromAnswer(answer))
            self->store(id, *fresh, ++self->m_clock);
        self->toastOutcome(tool, self->change(id));
        self->setWorking(id, false);
        co_return;
    }
    if (self->m_toasts) {
        QString description;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            description = QString::fromUtf8(error.what());
        } catch (...) {
        }
        self->m_toasts->show(description, {}, ToastKind::Error, UserFacingError::from(failure));
    }
    // The card then shows the engine's state after the failed attempt.
    QCoro::Task<> refresh = self->refreshStatus(id);
    co_await std::move(refresh);
    if (self)
        self->setWorking(id, false);
}

std::optional<ChangeStore::OutcomeToast>
ChangeStore::outcomeToast(const QString &tool, const std::optional<StagedChange> &change)
{
    if (!change)
        return std::nullopt;
    const QString &status = change->status;
    const std::optional<QString> undoError = change->result ? change->result->undoError
                                                            : std::nullopt;
    // An undo that left the change applied or partly applied did not undo anything the user
    // asked for: it is told as the failure it is, never as "Change applied.".
    if (tool == QLatin1String("undo_change") && status != QLatin1String("reverted")) {
        if (status == QLatin1String("reverting"))
            return std::nullopt;
        return OutcomeToast{undoError.value_or(QStringLiteral("Change not undone.")),
                            ToastKind::Error};
    }
    if (status == QLatin1String("applied")) {
        return OutcomeToast{tool == QLatin1String("recover_change")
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
    if (status == QLatin1String("pending") && tool == QLatin1String("refresh_change"))
        return OutcomeToast{QStringLiteral("Change refreshed against App Store Connect."),
                            ToastKind::Success};
    if (undoError)
        return OutcomeToast{*undoError, ToastKind::Error};
    return std::nullopt;
}

void ChangeStore::toastOutcome(const QString &tool, const std::optional<StagedChange> &change)
{
    const auto toast = outcomeToast(tool, change);
    if (toast && m_toasts)
        m_toasts->show(toast->message, {}, toast->kind);
}

void ChangeStore::store(const QString &id, StagedChange change, std::uint64_t stamp)
{
    m_stamps.insert_or_assign(id, stamp);
    const auto found = m_changes.find(id);
    if (found != m_changes.end() && found->second == change)
        return;
    m_changes.insert_or_assign(id, std::move(change));
    markChanged();
}

void ChangeStore::setWorking(const QString &id, bool working)
{
    if (m_working.contains(id) == working)
        return;
    if (working)
        m_working.insert(id);
    else
        m_working.remove(id);
    markChanged();
}

void ChangeStore::markChanged()
{
    if (m_changePosted)
        return;
    m_changePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePosted = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

} // namespace Orvane
