/*
 * Decides when typed text may hold an App Store id, leaving the extraction itself to
 * AppRef::parseID.
 */
#include "EngineOnboarding/OnboardingModel.h"

#include "Support/AppRef.h"

namespace Orvane {

namespace {

// The store's product pages, current and older.
bool namesStoreHost(const QString &text)
{
    return text.contains(QStringLiteral("apps.apple.com"), Qt::CaseInsensitive)
           || text.contains(QStringLiteral("itunes.apple.com"), Qt::CaseInsensitive);
}

// True for empty text too; the length check in appID keeps that case out.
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
    if (namesStoreHost(trimmed))
        return AppRef::parseID(trimmed);
    // "12345" is refused for its length and "12345a" for its letter; "123456" goes on to parsing.
    if (trimmed.size() < 6 || !allNumeric(trimmed))
        return std::nullopt;
    return AppRef::parseID(trimmed);
}

} // namespace Orvane
