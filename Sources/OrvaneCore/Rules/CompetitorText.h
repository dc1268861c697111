#pragma once

#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The words the competitor views show for the engine's recorded changes and new-competitor
// candidates, worked out from the engine's JSON alone so that every view and capture agrees.
namespace Orvane::CompetitorText {

// "release_notes" reads "Release Notes": underscores become spaces, each word capitalised.
QString fieldLabel(const QString &key);

// A before or after value as one line: a text or number as itself, null or a missing value as
// "Unavailable", a list as its elements joined with ", " (an object element as "name price").
QString displayValue(const std::optional<JSONValue> &value);

// "2 added · 1 removed · 0 replaced · reordered" from a screenshot change's "diff".
QString screenshotSummary(const JSONValue &diff);

// The lines of a change's measurements, without heading and footnote: the rating line, then a
// line per chart and per keyword, each "before → 7 days after"; a missing figure reads "—".
QStringList contextLines(const JSONValue &context);

// An engine date text as the day in the abbreviated style, "—" when missing or unreadable.
QString dayText(const std::optional<QString> &isoText);

// The row identity of an event or a watched app: its integer "id", else "app_id", else "0".
QString selfID(const JSONValue &value);

// The chip of a new-competitor signal ("keyword_entry" reads "Keyword top 10").
QString signalLabel(const QString &signal);

// How a threat score is coloured against the alert threshold.
enum class ScoreTone { Strong, Medium, Weak };
ScoreTone scoreTone(std::int64_t score, std::int64_t threshold);

// The first summary text with its first character upper-cased; empty when there is none.
QString summaryLine(const JSONValue &summary);

} // namespace Orvane::CompetitorText
