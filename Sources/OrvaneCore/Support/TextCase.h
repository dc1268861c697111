#pragma once

#include <QString>

namespace Orvane::TextCase {

// "top PAID chart" reads "Top Paid Chart"; a word is a run between white space.
QString capitalisedWords(const QString &text);

} // namespace Orvane::TextCase
