#pragma once

#include <QString>

#include <optional>

namespace Orvane {

// The English name of an App Store locale code ("de-DE" → "German (Germany)"), or none when a
// part of the code (language, script or region) names nothing known.
std::optional<QString> englishLocaleName(const QString &code);

} // namespace Orvane
