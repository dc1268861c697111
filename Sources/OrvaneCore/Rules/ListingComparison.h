#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <map>

namespace Orvane {

// Listing texts moving between screens.
namespace ListingComparison {

// The texts live on the App Store for one locale, out of an answer that compares the app's
// localisations: only the first entry of exactly that locale counts, and only when its status is
// "public_localized"; of its fields, "name", "subtitle" and "description" with a text or number.
std::map<QString, QString> publicValues(const JSONValue &comparison, const QString &locale);

} // namespace ListingComparison

} // namespace Orvane
