#pragma once

#include <QString>
#include <QStringList>

#include <set>
#include <vector>

// The one home of NFC and of counting, trimming, comparing and splitting text (ICU). Texts are
// compared by canonical equivalence and ordered by Unicode scalar, not by UTF-16 unit.
namespace Orvane::UnicodeText {

qsizetype scalarCount(const QString &text);
qsizetype utf8Count(const QString &text);
// User-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(const QString &text);
// The UTF-16 offsets where each user-perceived character ends, in order.
std::vector<qsizetype> graphemeEnds(const QString &text);

// Trims white space and line breaks at both ends.
QString trimmed(const QString &text);
// Trims spaces and tabs only (space separators and U+0009), keeping line breaks.
QString trimmedHorizontal(const QString &text);

// The NFC form; the text itself when it is already in NFC.
QString canonical(const QString &text);
bool isCanonical(const QString &text);
// Every code unit below U+0300: NFC already, whatever follows (no ICU call needed).
bool isTriviallyCanonical(const QString &text);
bool same(const QString &a, const QString &b);
// Scalar order of the canonical forms.
bool less(const QString &a, const QString &b);

struct Less {
    bool operator()(const QString &a, const QString &b) const { return less(a, b); }
};
// A set of texts keyed by canonical form.
using TextSet = std::set<QString, Less>;

// Letters, marks and numbers: what counts as part of a word.
bool isWordScalar(char32_t c);
// Pieces of the text between scalars that are not word scalars; empty pieces dropped.
QStringList words(const QString &text);

} // namespace Orvane::UnicodeText
