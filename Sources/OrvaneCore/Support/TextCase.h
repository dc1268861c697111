#pragma once

#include <QString>

namespace Orvane::TextCase {

// Every word (a run between white space) with its first letter upper case and the rest lower
// case: "top PAID chart" reads "Top Paid Chart".
QString capitalisedWords(const QString &text);

} // namespace Orvane::TextCase
