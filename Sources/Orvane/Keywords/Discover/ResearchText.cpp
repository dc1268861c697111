#include "Keywords/Discover/ResearchText.h"

namespace Orvane::ResearchText {

QString displayLabel(const std::optional<QString> &label)
{
    QString text = label.value_or(QStringLiteral("\u2014"));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    // A word starts after any character that is not a letter or digit, as in "self-care".
    bool wordStart = true;
    for (QChar &character : text) {
        if (character.isLetterOrNumber()) {
            character = wordStart ? character.toUpper() : character.toLower();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return text;
}

} // namespace Orvane::ResearchText
