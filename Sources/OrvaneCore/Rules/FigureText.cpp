/*
 * Writes a double as locale-independent text, choosing fixed or exponent form by its magnitude.
 */
#include "Rules/FigureText.h"

#include <charconv>
#include <cmath>

namespace Orvane::FigureText {

QString cell(std::optional<double> figure)
{
    if (!figure)
        return {};
    const double value = *figure;
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    const double magnitude = std::fabs(value);
    // From 0.0001 up to but not including 1e16 the form is fixed; 1e16 itself becomes "1e+16".
    // Zero needs its own test, being below the lower bound.
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    char buffer[400];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    // Exponent forms get no ".0", which would follow the exponent.
    if (plain && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace Orvane::FigureText
