#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Short search phrases taken from an app's listing texts, and the removal of other apps'
// brand names from keyword suggestions. An App Store name usually reads as a brand, a dash
// and what the app does; the seeds are the descriptive pieces, never the brand.
namespace Orvane::KeywordSeeds {

// The lower-case pieces of the text between separators (" and " and " for " separate too).
QStringList parts(const QString &text);
// The first part: the brand of an app name. Empty when there is none.
QString lead(const QString &text);
// At most three seeds, in order: the subtitle's parts, then the name's parts after the brand;
// the lower-cased category alone when none of them is usable.
QStringList seeds(const QString &name, const std::optional<QString> &subtitle,
                  const std::optional<QString> &category);
// The terms that name none of the apps, without repeats, unchanged and in input order. A
// brand that the describing text uses itself (the user's own app, say) is not removed.
QStringList withoutBrands(const QStringList &terms, const QStringList &appNames,
                          const QString &describing);

} // namespace Orvane::KeywordSeeds
