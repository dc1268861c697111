/*
 * Picks payloads out of server-sent-event lines, one line at a time, with no state kept between
 * lines.
 */
#include "AI/AISSE.h"

namespace Orvane::AISSE {

namespace {

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

std::optional<QString> data(const QString &line)
{
    if (!line.startsWith(QLatin1String("data:")))
        return std::nullopt;
    // Five is the length of "data:". "data: {}" gives "{}", and a bare "data:" gives an empty
    // text, not none.
    return trimSpacesAndTabs(line.mid(5));
}

std::optional<JSONValue> json(const QString &line)
{
    const std::optional<QString> payload = data(line);
    if (!payload)
        return std::nullopt;
    try {
        return JSONValue::parse(*payload);
    } catch (const JSONParseError &) {
        // A payload such as "[DONE]" ends up here and is skipped like a line without data.
        return std::nullopt;
    }
}

} // namespace Orvane::AISSE
