#include "Support/AppRef.h"

#include <QRegularExpression>

namespace Orvane {

namespace {

// An optional sign and ASCII digits only, within the signed 64-bit range.
std::optional<std::int64_t> wholeInteger(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

std::optional<std::int64_t> AppRef::parseID(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const auto whole = wholeInteger(trimmed); whole && *whole > 0)
        return whole;

    static const QRegularExpression linkID(QStringLiteral("id([0-9]{5,})"));
    const QRegularExpressionMatch match = linkID.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const auto id = wholeInteger(match.captured(1));
    // App ids are positive: "id00000" names no app.
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

} // namespace Orvane
