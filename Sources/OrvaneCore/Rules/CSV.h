#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The system's only CSV writer and reader. Pure functions; any thread may call them.
namespace Orvane::CSV {

// Header line, then one line per row; fields joined by commas, every line ended by a line
// feed. No byte-order mark, no carriage returns, no padding of short rows.
QString make(const QStringList &header, const std::vector<QStringList> &rows);

// One field as written: a value a spreadsheet would run as a formula gets an apostrophe in
// front, and a value holding a comma, a double quote or a line break is quoted.
QString escape(const QString &value);

// Rows of fields in text order. CR LF, LF and CR each end a row; a quoted field may hold
// line breaks; the apostrophe of the formula guard is removed again. Never fails.
std::vector<QStringList> parse(const QString &text);

} // namespace Orvane::CSV
