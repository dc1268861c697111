/*
 * Lower-cases everything, then raises the first character of each word, so capitals inside a word
 * are lost: "iOS app" becomes "Ios App".
 */
#include "Support/TextCase.h"

namespace Orvane::TextCase {

QString capitalisedWords(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

} // namespace Orvane::TextCase
