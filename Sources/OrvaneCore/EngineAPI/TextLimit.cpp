/*
 * Measures text in code points and cuts it at grapheme boundaries, so that a limit never splits a
 * visible character.
 */
#include "EngineAPI/TextLimit.h"

#include <QTextBoundaryFinder>

namespace Orvane::TextLimit {

namespace {

qsizetype codePoints(const QString &text, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < to && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace

qsizetype codePoints(const QString &text)
{
    return codePoints(text, 0, text.size());
}

QString cut(const QString &text, qsizetype most)
{
    if (most <= 0)
        return {};
    if (text.size() <= most)
        return text; // UTF-16 units never undercount code points
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype counted = 0;
    // Takes whole graphemes while they fit. With most = 3, "ab" and a two-code-point flag count 1,
    // 2, then 4, so the result is "ab". The finder gives -1 at the end.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        counted += codePoints(text, end, next);
        if (counted > most)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace Orvane::TextLimit
