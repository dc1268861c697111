/*
 * Finds which words differ between two texts and renders the result as rich text. Both texts are
 * cut into tokens that share one id map, so equality becomes an integer comparison. A table of
 * common subsequence lengths then steers a single forward walk that emits the runs of both sides.
 * words() puts a mutex-guarded, process-wide cache in front of compare(), while html() works on
 * finished runs and touches no shared state.
 */
#include "Rules/TextDiff.h"

#include "Support/UnicodeText.h"

#include <QHash>

#include <mutex>
#include <utility>

namespace Orvane::TextDiff {

namespace {

constexpr qsizetype cacheLimit = 200;

struct Token {
    qsizetype start = 0;
    qsizetype length = 0;
    // Canonically equal tokens share one id.
    int id = 0;
};

// The first code point decides for the whole grapheme. A comma counts only when it stands alone,
// so a comma carrying a combining mark belongs to a word.
bool isSeparator(const QString &text, qsizetype start, qsizetype end)
{
    const QChar first = text.at(start);
    if (first == QLatin1Char(',') && end - start == 1)
        return true;
    char32_t scalar = first.unicode();
    if (first.isHighSurrogate() && start + 1 < end)
        scalar = QChar::surrogateToUcs4(first, text.at(start + 1));
    return QChar::isSpace(scalar);
}

// Maximal runs of separator characters (white space, commas) and of word characters.
std::vector<Token> tokenize(const QString &text, QHash<QString, int> &ids)
{
    std::vector<Token> tokens;
    qsizetype start = 0;
    qsizetype previous = 0;
    bool inSeparators = false;
    const auto close = [&](qsizetype end) {
        // The canonical form serves only to find the id; the token keeps positions in the original
        // text, so the output shows the characters as they were written.
        const QString canonical = UnicodeText::canonical(text.mid(start, end - start));
        const auto found = ids.constFind(canonical);
        const int id = found != ids.cend() ? *found : int(ids.size());
        if (found == ids.cend())
            ids.insert(canonical, id);
        tokens.push_back({start, end - start, id});
        start = end;
    };
    for (qsizetype end : UnicodeText::graphemeEnds(text)) {
        const bool separator = isSeparator(text, previous, end);
        // The first grapheme has nothing before it to close, hence the test on `previous`. For "a,
        // b" the tokens are "a", ", " and "b", with start and length (0,1), (1,2) and (3,1).
        if (previous > 0 && separator != inSeparators)
            close(previous);
        inSeparators = separator;
        previous = end;
    }
    if (previous > start)
        close(previous);
    return tokens;
}

// Neighbours with the same state are joined, so the runs of one side alternate between changed and
// unchanged.
void add(std::vector<Run> &runs, QStringView text, bool changed)
{
    if (!runs.empty() && runs.back().changed == changed)
        runs.back().text += text;
    else
        runs.push_back({text.toString(), changed});
}

struct Cache {
    std::mutex mutex;
    QHash<std::pair<QString, QString>, Sides> entries;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

QString cssColor(std::uint32_t rgb)
{
    return QStringLiteral("#%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0'));
}

} // namespace

Sides compare(const QString &before, const QString &after)
{
    QHash<QString, int> ids;
    const std::vector<Token> a = tokenize(before, ids);
    const std::vector<Token> b = tokenize(after, ids);
    const size_t n = a.size();
    const size_t m = b.size();
    // Tested before the table is allocated, since its size grows with this product: 1000 by 1000
    // tokens are still compared, 1001 by 1000 are not.
    if (std::int64_t(n) * std::int64_t(m) > maxTableCells) {
        Sides sides;
        sides.before.push_back({before, false});
        sides.after.push_back({after, false});
        return sides;
    }

    // Longest common subsequence of the suffixes, read forwards.
    const size_t width = m + 1;
    // The extra row and column stay zero and stand for an empty suffix, which spares the loops any
    // bounds test.
    std::vector<std::uint32_t> table((n + 1) * width, 0);
    const auto at = [&](size_t i, size_t j) -> std::uint32_t & { return table[i * width + j]; };
    // Each cell needs its neighbours below and to the right, so both loops run backwards.
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;)
            at(i, j) =
                a[i].id == b[j].id ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }

    Sides sides;
    const QStringView beforeView(before);
    const QStringView afterView(after);
    size_t i = 0;
    size_t j = 0;
    // For "a b" against "a c" the first two tokens match; then "b" and "c" tie at 0, so "c" is
    // marked in `after` first and "b" in `before` next.
    while (i < n || j < m) {
        if (i < n && j < m && a[i].id == b[j].id) {
            add(sides.before, beforeView.mid(a[i].start, a[i].length), false);
            add(sides.after, afterView.mid(b[j].start, b[j].length), false);
            ++i;
            ++j;
        } else if (i == n || (j < m && at(i, j + 1) >= at(i + 1, j))) {
            // On a tie the new text's token goes first.
            add(sides.after, afterView.mid(b[j].start, b[j].length), true);
            ++j;
        } else {
            add(sides.before, beforeView.mid(a[i].start, a[i].length), true);
            ++i;
        }
    }
    return sides;
}

Sides words(const QString &before, const QString &after)
{
    // Keyed by the full texts: no two different pairs can ever share an entry.
    std::pair<QString, QString> key(before, after);
    Cache &shared = cache();
    {
        // The lock is released before compare() so that a long comparison holds nobody up. Two
        // threads may then compute the same pair; the results are equal, and the later insert
        // replaces the earlier.
        std::lock_guard lock(shared.mutex);
        const auto found = shared.entries.constFind(key);
        if (found != shared.entries.cend())
            return *found;
    }
    Sides sides = compare(before, after);
    std::lock_guard lock(shared.mutex);
    // The cache is emptied as a whole rather than by age. The test precedes the insert, so it can
    // reach 201 entries, and the next miss brings it back to one.
    if (shared.entries.size() > cacheLimit)
        shared.entries.clear();
    shared.entries.insert(std::move(key), sides);
    return sides;
}

bool isMarked(const Run &run)
{
    if (!run.changed)
        return false;
    // A changed line break or comma is enough to mark a run.
    for (QChar c : run.text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return true;
    }
    return false;
}

QString html(const std::vector<Run> &runs, std::uint32_t markRgb)
{
    const QString color = cssColor(markRgb);
    // The last percent sign is followed by a bracket, not a digit, so arg() leaves it alone.
    // 0xff8000 gives rgba(255,128,0,22%).
    const QString tint = QStringLiteral("rgba(%1,%2,%3,22%)")
                             .arg((markRgb >> 16) & 0xff)
                             .arg((markRgb >> 8) & 0xff)
                             .arg(markRgb & 0xff);
    QString out = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const Run &run : runs) {
        // Escaping has to come first, or the inserted break tags would be escaped as well.
        QString text = run.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
        // The three-argument arg() substitutes in one pass, so a "%1" inside the text is not taken
        // for a placeholder.
        if (isMarked(run))
            out += QStringLiteral("<span style=\"color:%1;background-color:%2\">%3</span>")
                       .arg(color, tint, text);
        else
            out += text;
    }
    out += QStringLiteral("</span>");
    return out;
}

std::size_t cacheSize()
{
    std::lock_guard lock(cache().mutex);
    return std::size_t(cache().entries.size());
}

void clearCache()
{
    std::lock_guard lock(cache().mutex);
    cache().entries.clear();
}

} // namespace Orvane::TextDiff
