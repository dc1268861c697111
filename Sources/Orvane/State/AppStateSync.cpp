// Sync Now and its summary, and the kept app ideas.
#include "State/AppState.h"

#include "Engine/WorkflowNotifications.h"
#include "Support/Completion.h"

#include <QDateTime>

#include <algorithm>

namespace Orvane {

namespace {

QString memberText(const JSONValue &object, const QString &key, const QString &missing)
{
    return object[key].string().value_or(missing);
}

std::int64_t failedCount(const JSONValue &answer, const char *section, const char *list)
{
    return std::int64_t(answer[section][list].arrayValue().size());
}

} // namespace

QString AppState::eventDetailText(const std::optional<JSONValue> &detail)
{
    if (!detail || !detail->isObject())
        return {};
    const JSONValue::Object members = detail->objectValue();
    const QString dash = QStringLiteral("—");
    for (const auto &[from, to] : {std::pair{QStringLiteral("from"), QStringLiteral("to")},
                                   std::pair{QStringLiteral("old"), QStringLiteral("new")}}) {
        if (members.count(from) && members.count(to))
            return memberText(*detail, from, dash) + QStringLiteral(" → ")
                   + memberText(*detail, to, dash);
    }
    QStringList parts;
    for (const auto &[key, value] : members)
        parts.append(key + QStringLiteral(": ") + value.string().value_or(QStringLiteral("…")));
    // Code-point order, whatever the locale.
    std::sort(parts.begin(), parts.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return parts.join(QStringLiteral(", "));
}

SyncSummary AppState::syncSummary(const JSONValue &answer)
{
    SyncSummary summary;
    for (const JSONValue &element : answer["events"].arrayValue()) {
        SyncEventItem event;
        event.type = element["type"].string().value_or(QStringLiteral("change"));
        event.country = element["country"].string().value_or(QString());
        event.subject = element["subject"].string().value_or(QString());
        event.detail = eventDetailText(element.find(QStringLiteral("detail")));
        summary.events.append(std::move(event));
    }
    summary.appsChecked = answer["apps"]["checked"].intOr(0);
    summary.keywordsChecked = answer["keywords"]["checked"].intOr(0);
    summary.failures = failedCount(answer, "apps", "not_found")
                       + failedCount(answer, "keywords", "failed")
                       + failedCount(answer, "charts", "failed");
    summary.date = QDateTime::currentDateTimeUtc();
    return summary;
}

QCoro::Task<> AppState::syncNow()
{
    QPointer<AppState> self(this);
    if (!m_workspace) {
        if (QPointer<AppState> child = m_appContext)
            co_await child->syncNow();
        co_return;
    }
    if (m_demo || m_syncing)
        co_return;

    setSyncing(true);
    setSyncError(std::nullopt);
    setMood(Bot::Watch, BotMood::Working);
    setMood(Bot::Tune, BotMood::Working);

    JSONValue::Array own;
    if (m_selectedAppID)
        own.push_back(JSONValue(*m_selectedAppID));
    const JSONValue::Object arguments{{QStringLiteral("own_app_ids"), JSONValue(std::move(own))},
                                      {QStringLiteral("own_country"), JSONValue(m_storefront)}};
    const QString tool = QStringLiteral("watch_sync");
    const QString key = QStringLiteral("sync");

    std::optional<JSONValue> answer;
    std::exception_ptr failure;
    try {
        answer = co_await callBatch(tool, arguments, key);
    } catch (...) {
        failure = std::current_exception();
    }
    // A removed app's state is gone by now, and with it everything this would report to.
    if (!self)
        co_return;

    if (failure) {
        setMood(Bot::Watch, BotMood::Idle);
        setMood(Bot::Tune, BotMood::Idle);
        // The error's own wording, read from the error rather than from its text, so an engine
        // error code keeps its message behind the prefix.
        const UserFacingError words = UserFacingError::from(failure);
        const QString description = words.message().isEmpty() ? words.title : words.message();
        setSyncError(description);
        const QString message = QStringLiteral("Sync failed: ") + description;
        ToastOptions options;
        UserFacingError prefixed = words;
        prefixed.why = message;
        prefixed.fix.clear();
        options.presentation = prefixed;
        options.retry = [self] {
            if (self)
                Async::detach(self->syncNow());
        };
        emit toastRequested(message, options);
        setSyncing(false);
        co_return;
    }

    const SyncSummary summary = syncSummary(*answer);
    setLastSync(summary);
    const bool surprising = std::any_of(summary.events.cbegin(), summary.events.cend(),
                                        [](const SyncEventItem &event) {
                                            return !event.type.startsWith(QStringLiteral("keyword"));
                                        });
    setMood(Bot::Watch, surprising ? BotMood::Surprised : BotMood::Done);
    setMood(Bot::Tune, BotMood::Done);

    if (EngineClient *client = m_engine) {
        if (m_host.notifications)
            co_await WorkflowNotifications::deliver(QPointer<EngineClient>(client),
                                                    m_host.notifications);
        else
            co_await WorkflowNotifications::deliver(QPointer<EngineClient>(client));
    }
    if (self)
        self->setSyncing(false);
}

// MARK: Saved ideas

void AppState::saveIdea(SavedIdea idea)
{
    const QString keyword = idea.keyword.toLower();
    QList<SavedIdea> ideas = m_savedIdeas;
    ideas.removeIf([&](const SavedIdea &kept) {
        return kept.keyword.toLower() == keyword && kept.country == idea.country;
    });
    setSavedIdeas(ideas);
    ideas.prepend(std::move(idea));
    setSavedIdeas(std::move(ideas));
}

bool AppState::isIdeaSaved(const QString &keyword) const
{
    const QString lower = keyword.toLower();
    return std::any_of(m_savedIdeas.cbegin(), m_savedIdeas.cend(), [&](const SavedIdea &idea) {
        return idea.keyword.toLower() == lower && idea.country == m_storefront;
    });
}

} // namespace Orvane
