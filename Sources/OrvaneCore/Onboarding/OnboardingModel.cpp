/*
 * Reads typed text either as an app id or as a search phrase, and makes one tool call to match.
 * appID() decides which, and matches() builds the arguments and collects the app objects from the
 * answer. An answer without usable objects gives an empty list, not an error.
 */
#include "Onboarding/OnboardingModel.h"

#include "Support/AppRef.h"

namespace Orvane {

namespace {

// The store's product pages, current and older.
bool namesStoreHost(const QString &text)
{
    return text.contains(QStringLiteral("apps.apple.com"), Qt::CaseInsensitive)
           || text.contains(QStringLiteral("itunes.apple.com"), Qt::CaseInsensitive);
}

// True for empty text as well; the length test in appID() rules that case out.
bool allNumeric(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

std::optional<std::int64_t> OnboardingModel::appID(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Text naming the store is never tested for digits. If no id can be read from it, matches()
    // searches for the whole text.
    if (namesStoreHost(trimmed))
        return AppRef::parseID(trimmed);
    // Short numbers stay searchable as names: "2048" is searched for, while "123456" is read as an
    // id.
    if (trimmed.size() < 6 || !allNumeric(trimmed))
        return std::nullopt;
    return AppRef::parseID(trimmed);
}

QCoro::Task<QList<JSONValue>> OnboardingModel::matches(QString text, QString storefront, Call call)
{
    QList<JSONValue> objects;
    if (const std::optional<std::int64_t> id = appID(text)) {
        const QString tool = QStringLiteral("get_app_details");
        const JSONValue::Object arguments{{QStringLiteral("app"), JSONValue(QString::number(*id))},
                                          {QStringLiteral("country"), JSONValue(storefront)},
                                          {QStringLiteral("include_page_data"), JSONValue(false)}};
        const JSONValue answer = co_await call(tool, arguments);
        // A missing or malformed app leaves the list empty.
        if (std::optional<JSONValue> app = answer.find(QStringLiteral("app")); app && app->isObject())
            objects.append(*app);
        co_return objects;
    }
    const QString tool = QStringLiteral("search_apps");
    const JSONValue::Object arguments{{QStringLiteral("keyword"), JSONValue(text)},
                                      {QStringLiteral("country"), JSONValue(storefront)},
                                      {QStringLiteral("limit"), JSONValue(6)}};
    const JSONValue answer = co_await call(tool, arguments);
    // Elements that aren't objects are dropped, so fewer rows than the engine sent can come back.
    for (const JSONValue &element : answer[QStringLiteral("results")].arrayValue()) {
        if (element.isObject())
            objects.append(element);
    }
    co_return objects;
}

} // namespace Orvane
