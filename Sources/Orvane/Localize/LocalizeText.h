#pragma once

#include "EngineAPI/LocalizationAPI.h"

#include <QString>

namespace Orvane {

// The texts the workspace derives from the store, computed afresh on every read.
namespace LocalizeText {
QString statusLabel(const LocalizationAPI::LocaleInfo &info);
QString reachText(const LocalizationAPI::LocaleInfo &info);
QString isoLanguage(const QString &code);
// The emoji flag of a two-letter storefront code; "" for anything else.
QString flag(const QString &country);
} // namespace LocalizeText

} // namespace Orvane
