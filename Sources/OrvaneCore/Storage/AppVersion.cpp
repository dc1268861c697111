/*
 * Compares the running version with a recorded one and names the kind of change. The build numbers
 * decide first, compared part by part as integers; the version text counts only when the builds
 * are equal. Recorded versions pass through encode and decode as a small JSON object.
 */
#include "Storage/AppVersion.h"

#include "Support/BuildInfo.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Orvane {

namespace {

std::vector<std::int64_t> buildParts(const QString &build)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    std::vector<std::int64_t> parts;
    // Empty parts vanish instead of counting as 0, so "1..2" gives 1 and 2.
    for (const QString &part : build.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // The pattern keeps out parts with spaces, which toLongLong alone would accept. A number
        // too large for 64 bits clears ok and counts as 0, so "4.x.7" gives 4, 0, 7.
        const qlonglong value = integer.match(part).hasMatch() ? part.toLongLong(&ok, 10) : 0;
        parts.push_back(ok ? value : 0);
    }
    return parts;
}

} // namespace

std::optional<AppVersion> AppVersion::make(const QString &version, const QString &build)
{
    if (version.isEmpty() || build.isEmpty())
        return std::nullopt;
    return AppVersion{version, build};
}

std::optional<AppVersion> AppVersion::current()
{
    return make(QString::fromUtf8(BuildInfo::version), QString::fromUtf8(BuildInfo::buildNumber));
}

QString AppVersion::label() const
{
    return version + QStringLiteral(" (") + build + QLatin1Char(')');
}

QByteArray AppVersion::encode() const
{
    return "{\"version\":" + JSONValue(version).serialize() +
           ",\"build\":" + JSONValue(build).serialize() + '}';
}

std::optional<AppVersion> AppVersion::decode(const JSONValue &json)
{
    const JSONValue version = json["version"];
    const JSONValue build = json["build"];
    if (!json.isObject() || !version.isString() || !build.isString())
        return std::nullopt;
    // Built directly and not through make, so empty strings are accepted here.
    return AppVersion{*version.string(), *build.string()};
}

int BuildNumber::compare(const QString &left, const QString &right)
{
    const std::vector<std::int64_t> a = buildParts(left);
    const std::vector<std::int64_t> b = buildParts(right);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // The shorter list is padded with zeros: "45" against "45.0" compares 45 with 45, then 0
        // with 0.
        const std::int64_t x = i < a.size() ? a[i] : 0;
        const std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

AppVersionChange AppVersionChange::detect(const std::optional<AppVersion> &previous,
                                          const AppVersion &current)
{
    if (!previous)
        return firstRun();
    // From 1.4 (120) to 1.5 (119) is a downgrade, because the lower build outweighs the higher
    // version text.
    const int order = BuildNumber::compare(current.build, previous->build);
    if (order > 0)
        return upgraded(*previous);
    if (order < 0)
        return downgraded(*previous);
    return current.version == previous->version ? unchanged() : rebuilt(*previous);
}

} // namespace Orvane
