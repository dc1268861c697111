/*
 * Keeps one analysis per app and storefront in a JSON file and holds nothing in memory between
 * calls. Both reading and writing get their path from url(), so they agree on the file. load()
 * turns an unreadable or undecodable file into no result, fresh() adds the test that the result
 * still fits the reviews, and save() reports its failures by throwing.
 */
#include "ReviewAnalysis/ReviewAnalysisCache.h"

#include "ReviewAnalysis/ReviewAnalysisPrompt.h"
#include "Support/PrivateFile.h"
#include "Support/RegularFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace Orvane::ReviewAnalysisCache {

namespace {

// Far beyond any analysis written: a larger file reads as none.
constexpr qint64 largestFileBytes = 64 * 1024 * 1024;

bool isStorefrontCode(const QString &country)
{
    // Compares with ASCII letters directly, since a Unicode letter test would also let through
    // characters such as "é".
    return country.size() == 2 && std::all_of(country.begin(), country.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
           });
}

} // namespace

QString directory(const QString &base)
{
    return QDir(base).filePath(QStringLiteral("review-ai"));
}

std::optional<QString> url(std::int64_t appID, const QString &country, const QString &base)
{
    if (!isStorefrontCode(country))
        return std::nullopt;
    // Upper case makes "us" and "US" share a file: app 42 gives "42-US.json".
    return QDir(directory(base))
        .filePath(QString::number(appID) + u'-' + country.toUpper() + QStringLiteral(".json"));
}

std::optional<ReviewAnalysis> load(std::int64_t appID, const QString &country, const QString &base)
{
    const std::optional<QString> path = url(appID, country, base);
    if (!path)
        return std::nullopt;
    const RegularFile::Contents file = RegularFile::read(*path, largestFileBytes, RegularFile::Links::Follow);
    if (!file.isRead())
        return std::nullopt;
    try {
        return ReviewAnalysis::decode(file.bytes);
    } catch (const OrvaneError &) {
        return std::nullopt; // a bad file stays where it is and reads as none
    }
}

std::optional<ReviewAnalysis> fresh(std::int64_t appID, const QString &country,
                                    const std::vector<ReviewInput> &reviews, const QString &base)
{
    // The tests run from cheap to costly: the reviews are hashed only when a file was read and its
    // prompt version matches.
    std::optional<ReviewAnalysis> cached = load(appID, country, base);
    if (!cached || cached->promptVersion != ReviewAnalysis::currentPromptVersion ||
        cached->fingerprint != ReviewAnalysisPrompt::fingerprint(reviews))
        return std::nullopt;
    return cached;
}

void save(const ReviewAnalysis &analysis, const QString &base)
{
    // The path is settled before the folder is made, so a bad storefront code leaves nothing
    // behind on disk.
    const std::optional<QString> path = url(analysis.appID, analysis.country, base);
    if (!path)
        throw FileSystemError(
            QStringLiteral("The storefront code \"%1\" can't name a file.").arg(analysis.country));
    if (!QDir().mkpath(directory(base)))
        throw FileSystemError(
            QStringLiteral("Couldn't create the folder %1.").arg(directory(base)));
    PrivateFile::writeAtomically(*path, analysis.encode());
}

} // namespace Orvane::ReviewAnalysisCache
