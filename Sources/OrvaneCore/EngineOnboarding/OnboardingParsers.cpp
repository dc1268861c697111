#include "EngineOnboarding/OnboardingParsers.h"

#include "Support/UnicodeText.h"

namespace Orvane::OnboardingParsers {

namespace {

// The elements that read as text (numbers become their text), in order.
QStringList textList(const JSONValue &value)
{
    QStringList texts;
    for (const JSONValue &element : value.arrayValue()) {
        if (std::optional<QString> text = element.string())
            texts.append(*text);
    }
    return texts;
}

// "icon" whenever the member exists, null included; "icon_small" only without it.
std::optional<QString> icon(const JSONValue &app)
{
    if (std::optional<JSONValue> member = app.find(QStringLiteral("icon")))
        return member->string();
    return app[QStringLiteral("icon_small")].string();
}

} // namespace

std::optional<AppProfile> profile(const JSONValue &answer)
{
    const std::optional<JSONValue> app = answer.find(QStringLiteral("app"));
    if (!app)
        return std::nullopt;
    const std::optional<QString> name = (*app)[QStringLiteral("name")].string();
    if (!name)
        return std::nullopt;

    AppProfile profile;
    profile.name = *name;
    if (std::optional<QString> subtitle = (*app)[QStringLiteral("subtitle")].string()) {
        const QString trimmed = UnicodeText::trimmedHorizontal(*subtitle);
        if (!trimmed.isEmpty())
            profile.subtitle = trimmed;
    }
    profile.developer = (*app)[QStringLiteral("developer")].string().value_or(QString());
    profile.icon = icon(*app);
    profile.category = (*app)[QStringLiteral("category")].string();
    profile.rating = (*app)[QStringLiteral("rating")].doubleValue();
    profile.ratingCount = (*app)[QStringLiteral("rating_count")].doubleValue();
    profile.screenshots = textList((*app)[QStringLiteral("screenshots")]);
    for (const QString &language : textList((*app)[QStringLiteral("languages")]))
        profile.languages.append(language.toUpper());
    return profile;
}

} // namespace Orvane::OnboardingParsers
