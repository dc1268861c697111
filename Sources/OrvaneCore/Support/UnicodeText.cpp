/*
 * Counts, trims, compares and splits UTF-16 text by scalar, grapheme or canonical form. ICU does
 * the normalising and the grapheme breaking, with Qt's own functions as the fallback when ICU
 * reports an error. Comparisons go through canonical(), which returns early for texts already in
 * NFC, so the full normalisation runs only for the rest. The ICU break iterator is kept per thread
 * and let go of each text after use.
 */
#include "Support/UnicodeText.h"

#include <QTextBoundaryFinder>

#include <memory>
#include <unicode/ubrk.h>
#include <unicode/unorm2.h>

namespace Orvane::UnicodeText {

namespace {

// Looked up once and owned by ICU, so it is not closed here. Null after a failure, which sends the
// callers to Qt's normalisation.
const UNormalizer2 *nfc()
{
    static const UNormalizer2 *instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2 *normalizer = unorm2_getNFCInstance(&status);
        return U_SUCCESS(status) ? normalizer : nullptr;
    }();
    return instance;
}

// Only a view of the text's own 16-bit units: it must not outlive `text` or a change to it.
const UChar *units(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

// The scalar that starts at `i`, and how many UTF-16 units it takes.
char32_t scalarAt(const QString &text, qsizetype i, qsizetype &width)
{
    // A surrogate without its partner is returned as it stands with width 1, so loops that add
    // `width` move on even through malformed text.
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        width = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    width = 1;
    return c.unicode();
}

// The category takes in the no-break space U+00A0 but not line breaks, which are control
// characters or separators of other categories.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

// Counts each unit except a low surrogate that completes a pair: "a" followed by an emoji outside
// the basic plane is three units and two scalars.
qsizetype scalarCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

qsizetype utf8Count(const QString &text)
{
    return text.toUtf8().size();
}

// ICU's character break iterator rather than QTextBoundaryFinder: Qt 6.4 splits a flag that
// follows another emoji into two characters. One iterator per thread, reused for every text.
template <typename Visit> void forEachGraphemeEnd(const QString &text, Visit visit)
{
    if (text.isEmpty())
        return;
    struct Close {
        void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
    };
    // An iterator holds its text and position, so threads can't share one. If opening fails it
    // stays null, and this thread uses Qt's finder from then on.
    thread_local std::unique_ptr<UBreakIterator, Close> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UBreakIterator, Close>(
            ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    }();
    UErrorCode status = U_ZERO_ERROR;
    if (iterator)
        ubrk_setText(iterator.get(), reinterpret_cast<const UChar *>(text.utf16()),
                     int32_t(text.size()), &status);
    if (!iterator || U_FAILURE(status)) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        // The finder returns -1 after the last boundary, which ends the loop.
        for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
            visit(end);
        return;
    }
    ubrk_first(iterator.get());
    // Stepping starts from the boundary at 0, so only ends are visited, the last being the text's
    // length.
    for (int32_t end = ubrk_next(iterator.get()); end != UBRK_DONE; end = ubrk_next(iterator.get()))
        visit(qsizetype(end));
    // Let go of the text before it can disappear.
    ubrk_setText(iterator.get(), nullptr, 0, &status);
}

qsizetype graphemeCount(const QString &text)
{
    if (text.size() == 1)
        return 1;
    qsizetype count = 0;
    forEachGraphemeEnd(text, [&](qsizetype) { ++count; });
    return count;
}

std::vector<qsizetype> graphemeEnds(const QString &text)
{
    std::vector<qsizetype> ends;
    forEachGraphemeEnd(text, [&](qsizetype end) { ends.push_back(end); });
    return ends;
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

QString trimmedHorizontal(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // In a text of nothing but spaces this loop reaches `end`, the next one doesn't run, and the
    // result is empty.
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

bool isTriviallyCanonical(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

bool isCanonical(const QString &text)
{
    if (isTriviallyCanonical(text))
        return true;
    // An ICU error falls through to the slower comparison with Qt's normalised copy.
    if (const UNormalizer2 *normalizer = nfc()) {
        UErrorCode status = U_ZERO_ERROR;
        const UBool normalized =
            unorm2_isNormalized(normalizer, units(text), int32_t(text.size()), &status);
        if (U_SUCCESS(status))
            return normalized;
    }
    return text.normalized(QString::NormalizationForm_C) == text;
}

QString canonical(const QString &text)
{
    if (isTriviallyCanonical(text))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *normalizer = nfc();
    if (!normalizer)
        return text.normalized(QString::NormalizationForm_C);
    // The quick check settles almost every text without normalising it.
    const int32_t length = int32_t(text.size());
    const int32_t prefix = unorm2_spanQuickCheckYes(normalizer, units(text), length, &status);
    if (U_SUCCESS(status) && prefix == length)
        return text;
    // Room for some growth, since NFC can lengthen a text: 10 units get a buffer of 31.
    QString result(qsizetype(length) + length / 2 + 16, Qt::Uninitialized);
    int32_t written = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        written = unorm2_normalize(normalizer, units(text), length,
                                   reinterpret_cast<UChar *>(result.data()),
                                   int32_t(result.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        // On overflow ICU reports the full length it needs, so the second attempt has enough room.
        result.resize(written);
    }
    if (U_FAILURE(status))
        return text.normalized(QString::NormalizationForm_C);
    result.truncate(written);
    return result;
}

bool same(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Both are their own canonical form and already differ, so they can't be equivalent. "é" as
    // U+00E9 against "e" with U+0301 gets past this, because U+0301 is not below U+0300, and then
    // compares equal.
    if (isTriviallyCanonical(a) && isTriviallyCanonical(b))
        return false;
    return canonical(a) == canonical(b);
}

// Comparing units would put U+1F600, stored as D83D DE00, before U+FF5E; joining the pairs puts it
// after. When one text is the start of the other, the shorter comes first, and equivalent texts
// are not less either way, as TextSet needs.
bool less(const QString &a, const QString &b)
{
    const QString left = canonical(a);
    const QString right = canonical(b);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        qsizetype leftWidth = 1;
        qsizetype rightWidth = 1;
        const char32_t x = scalarAt(left, i, leftWidth);
        const char32_t y = scalarAt(right, j, rightWidth);
        if (x != y)
            return x < y;
        i += leftWidth;
        j += rightWidth;
    }
    return i == left.size() && j < right.size();
}

bool isWordScalar(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Cuts at each non-word scalar: "don't stop" gives "don", "t" and "stop".
QStringList words(const QString &text)
{
    QStringList pieces;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype width = 1;
        const char32_t c = scalarAt(text, i, width);
        if (!isWordScalar(c)) {
            // With two separators in a row `i` equals `start`, so no empty piece is added.
            if (i > start)
                pieces.append(text.mid(start, i - start));
            start = i + width;
        }
        i += width;
    }
    // The last word has no separator after it to trigger the append above.
    if (i > start)
        pieces.append(text.mid(start, i - start));
    return pieces;
}

} // namespace Orvane::UnicodeText
