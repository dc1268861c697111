#pragma once

#include "ReviewAnalysis/ReviewAnalysis.h"
#include "Support/FileSystemError.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

// The last analysis of each app and storefront, one file "review-ai/<appID>-<COUNTRY>.json" in
// the data folder, shared by the application and the agent. The file is the whole state: it is
// replaced atomically on every save, and whatever cannot be read counts as no analysis.
namespace ReviewAnalysisCache {

QString directory(const QString &base);
// None for a storefront code that is not two ASCII letters: the code becomes part of a file
// name, so "../x" must never reach one.
std::optional<QString> url(std::int64_t appID, const QString &country, const QString &base);

std::optional<ReviewAnalysis> load(std::int64_t appID, const QString &country, const QString &base);
// Only an analysis made with the current prompt of exactly these reviews.
std::optional<ReviewAnalysis> fresh(std::int64_t appID, const QString &country,
                                    const std::vector<ReviewInput> &reviews, const QString &base);
// To the file of the analysis's own app and storefront. Throws FileSystemError (also for a
// storefront code that cannot name a file) or PrivateFileError.
void save(const ReviewAnalysis &analysis, const QString &base);

} // namespace ReviewAnalysisCache

} // namespace Orvane
