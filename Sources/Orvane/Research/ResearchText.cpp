/*
 * Builds display text for an engine word in one pass, carrying a flag that says whether the next
 * character starts a word.
 */
#include "Research/ResearchText.h"

namespace Orvane::ResearchText {

QString displayLabel(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("\u2014");
    QString label = *text;
    label.replace(u'_', u' ');
    bool wordStart = true;
    for (QChar &c : label) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        // Lowering the rest turns "VERY_HARD" into "Very Hard" too.
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return label;
}

} // namespace Orvane::ResearchText
