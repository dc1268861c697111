// The user's own apps that need the engine (ownership, listings, icons) and the competitors of
// the watch list.
#include "State/AppState.h"

#include "Engine/EngineError.h"
#include "Rules/Batching.h"

#include <vector>

namespace Orvane {

namespace {

const QString appKey = QStringLiteral("app");
const QString appIDKey = QStringLiteral("app_id");
const QString countryKey = QStringLiteral("country");
const QString kindKey = QStringLiteral("kind");

JSONValue::Object detailsArguments(std::int64_t id, const QString &country)
{
    return {{appKey, JSONValue(QString::number(id))},
            {countryKey, JSONValue(country)},
            {QStringLiteral("include_page_data"), JSONValue(false)}};
}

JSONValue::Object competitorArguments(std::int64_t id, const QString &country)
{
    return {{kindKey, JSONValue(QStringLiteral("app"))},
            {appIDKey, JSONValue(QString::number(id))},
            {countryKey, JSONValue(country)}};
}

bool isOwned(const JSONValue &answer)
{
    // Only a JSON true: a text "true" or a 1 is no confirmation.
    const JSONValue owned = answer[QStringLiteral("owned")];
    return owned.isBool() && owned.boolOr(false);
}

} // namespace

QCoro::Task<> AppState::addMyApp(std::int64_t id)
{
    QPointer<AppState> self(this);
    const QString verifyTool = QStringLiteral("verify_app_ownership");
    const JSONValue::Object verifyArguments{{appIDKey, JSONValue(QString::number(id))}};
    const JSONValue ownership = co_await call(verifyTool, verifyArguments);
    if (!isOwned(ownership)) {
        throw AppOwnershipError(ownership[QStringLiteral("message")].string().value_or(
            QStringLiteral("App %1 isn't in your App Store Connect account.").arg(id)));
    }
    if (!self)
        co_return;

    const QString country = m_storefront;
    const QString detailsTool = QStringLiteral("get_app_details");
    const JSONValue::Object arguments = detailsArguments(id, country);
    const JSONValue details = co_await call(detailsTool, arguments);
    const JSONValue app = details[appKey];
    // Adding nothing and calling it done would leave the user looking for an app that never
    // arrives.
    if (!app.isObject()) {
        throw OrvaneError(QStringLiteral("The App Store gave no listing for app %1 in the %2 "
                                         "storefront, so it wasn't added. Check the app ID "
                                         "and the storefront, then try again.")
                              .arg(id)
                              .arg(country));
    }
    if (!self)
        co_return;
    SavedApp saved;
    saved.id = id;
    saved.name = app[QStringLiteral("name")].string().value_or(QStringLiteral("App %1").arg(id));
    saved.developer = app[QStringLiteral("developer")].string().value_or(QString());
    saved.icon = app[QStringLiteral("icon")].string();
    addMyApp(std::move(saved));
}

void AppState::setSavedApp(std::int64_t id, const std::function<void(SavedApp &)> &change)
{
    QList<SavedApp> apps = m_myApps;
    auto found = std::find_if(apps.begin(), apps.end(),
                              [id](const SavedApp &app) { return app.id == id; });
    if (found == apps.end())
        return;
    change(*found);
    setMyApps(std::move(apps));
}

QCoro::Task<> AppState::verifyPendingApps()
{
    if (m_ascConnected != true)
        co_return;
    QPointer<AppState> self(this);
    const QList<SavedApp> snapshot = m_myApps;
    const QString tool = QStringLiteral("verify_app_ownership");
    for (const SavedApp &app : snapshot) {
        if (app.unverified != true)
            continue;
        const JSONValue::Object arguments{{appIDKey, JSONValue(QString::number(app.id))}};
        std::optional<JSONValue> answer;
        try {
            answer = co_await self->call(tool, arguments);
        } catch (...) {
            // Stays pending; the next check pass asks again.
        }
        if (!self)
            co_return;
        if (answer && isOwned(*answer))
            self->setSavedApp(app.id, [](SavedApp &entry) { entry.unverified.reset(); });
    }
}

QCoro::Task<> AppState::refreshMissingIcons(QPointer<AppState> state)
{
    if (!state)
        co_return;
    const QList<SavedApp> snapshot = state->m_myApps;
    const QString tool = QStringLiteral("get_app_details");
    for (const SavedApp &app : snapshot) {
        if (app.icon || !state)
            continue;
        const JSONValue::Object arguments = detailsArguments(app.id, state->m_storefront);
        std::optional<QString> icon;
        try {
            const JSONValue answer = co_await state->call(tool, arguments);
            icon = answer[appKey][QStringLiteral("icon")].string();
        } catch (...) {
            // Tried again at the next start.
        }
        if (state && icon)
            state->setSavedApp(app.id, [&icon](SavedApp &entry) { entry.icon = icon; });
    }
}

QCoro::Task<> AppState::addCompetitor(std::int64_t id)
{
    QPointer<AppState> self(this);
    const QString country = m_storefront;
    // An id the store does not know fails here, before it reaches the watch list.
    const QString detailsTool = QStringLiteral("get_app_details");
    const JSONValue::Object details = detailsArguments(id, country);
    co_await call(detailsTool, details);
    if (!self)
        co_return;
    // Watched in the storefront it was looked up in, even if the user switched meanwhile.
    const QString tool = QStringLiteral("watch_add");
    const JSONValue::Object arguments = competitorArguments(id, country);
    co_await call(tool, arguments);
}

QCoro::Task<> AppState::removeCompetitor(std::int64_t id)
{
    const QString tool = QStringLiteral("watch_remove");
    const JSONValue::Object arguments = competitorArguments(id, m_storefront);
    co_await call(tool, arguments);
}

QCoro::Task<QList<std::int64_t>> AppState::competitorIDs()
{
    QPointer<AppState> self(this);
    const QString storefront = m_storefront;
    const QString tool = QStringLiteral("watch_list");
    const JSONValue::Object arguments;
    const JSONValue answer = co_await call(tool, arguments);
    if (!self)
        co_return {};
    QList<std::int64_t> ids;
    for (const JSONValue &entry : answer[QStringLiteral("apps")].arrayValue()) {
        const QString country = entry[countryKey].isString()
                                    ? entry[countryKey].string()->toUpper()
                                    : QStringLiteral("US");
        if (country != storefront)
            continue;
        if (std::optional<std::int64_t> id = entry[appIDKey].intValue())
            ids.append(*id);
    }
    co_return ids;
}

QCoro::Task<QList<AppRow>> AppState::appRows(QList<std::int64_t> ids)
{
    QPointer<AppState> self(this);
    const std::vector<std::int64_t> all(ids.cbegin(), ids.cend());
    QList<AppRow> rows;
    for (const std::vector<std::int64_t> &chunk : Batching::chunks(all, 10)) {
        if (!self)
            throw EngineError::processExited(QStringLiteral("Engine unavailable"));
        const QString country = self->m_storefront;
        std::vector<JSONValue> objects;
        if (chunk.size() == 1) {
            const QString tool = QStringLiteral("get_app_details");
            const JSONValue::Object arguments = detailsArguments(chunk.front(), country);
            const JSONValue answer = co_await self->call(tool, arguments);
            if (std::optional<JSONValue> app = answer.find(appKey))
                objects.push_back(*app);
        } else {
            JSONValue::Array texts;
            for (std::int64_t id : chunk)
                texts.push_back(JSONValue(QString::number(id)));
            const QString tool = QStringLiteral("compare_apps");
            const JSONValue::Object arguments{{QStringLiteral("apps"), JSONValue(std::move(texts))},
                                              {countryKey, JSONValue(country)},
                                              {QStringLiteral("description_chars"), JSONValue(0)}};
            const JSONValue answer = co_await self->call(tool, arguments);
            objects = answer[QStringLiteral("apps")].arrayValue();
        }
        for (const JSONValue &object : objects) {
            if (std::optional<AppRow> row = AppRow::fromJSON(object))
                rows.append(std::move(*row));
        }
    }
    co_return rows;
}

} // namespace Orvane
