#pragma once

#include <QString>

#include <optional>

// How the analytics exports write a figure.
namespace Orvane::FigureText {

// The shortest decimal text that reads back as the same double, with a point, no grouping and
// ".0" after whole numbers (1234 is "1234.0", 0 is "0.0"); very large or small magnitudes use
// exponent form. An absent figure is the empty text.
QString cell(std::optional<double> figure);

} // namespace Orvane::FigureText
