/*
 * Derives keyword phrases from an app's texts and filters term lists against other apps' names.
 * parts() lowers and splits a text, and its first piece counts as the brand, both for seeds() and,
 * through lead(), for withoutBrands(). seeds() then trims filler with searchable(), while
 * withoutBrands() compares normal forms so that spelling and punctuation do not matter.
 */
#include "Rules/KeywordSeeds.h"

#include "Support/UnicodeText.h"

#include <QChar>

#include <algorithm>
#include <vector>

namespace Orvane::KeywordSeeds {

namespace {

const QString &separators()
{
    static const QString set = QString::fromUtf8(":|&,.!?+/·–—-、・，。");
    return set;
}

const QStringList leadingFiller = {"best", "free", "the", "simple"};
const QStringList trailingFiller = {"app", "free", "pro"};

// The part as a search phrase of one to three words and 3 to 30 characters, without filler
// words at its ends.
std::optional<QString> searchable(const QString &part)
{
    // The filler lists are in lower case, so the part must be too, as parts() delivers it. "the
    // best habit tracker app" loses "the" and "best", then "app", and gives "habit tracker". The
    // last word is never removed.
    QStringList words = part.split(u' ', Qt::SkipEmptyParts);
    while (words.size() > 1 && leadingFiller.contains(words.front()))
        words.removeFirst();
    // "habit app" keeps its "app": the phrase would say too little without it.
    while (words.size() > 2 && trailingFiller.contains(words.back()))
        words.removeLast();
    const QString phrase = words.join(u' ');
    const qsizetype length = UnicodeText::graphemeCount(phrase);
    if (words.isEmpty() || words.size() > 3 || length < 3 || length > 30)
        return std::nullopt;
    return phrase;
}

// Lower case, runs of letters and digits joined by single spaces, with a space at each end,
// so that one normal form contains another only at word boundaries.
QString normalForm(const QString &text)
{
    // A new empty run is added only after a filled one, so at most the last run is empty. "To-Do
    // list!" becomes " to do list "; text without letters or digits becomes two spaces.
    QStringList runs(1);
    for (const char32_t scalar : text.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(scalar))
            runs.back() += QString::fromUcs4(&scalar, 1);
        else if (!runs.back().isEmpty())
            runs.append(QString());
    }
    if (runs.back().isEmpty())
        runs.removeLast();
    return u' ' + runs.join(u' ') + u' ';
}

} // namespace

QStringList parts(const QString &text)
{
    QString lowered = text.toLower();
    // This has to come before the split, because "/" is itself a separator and would cut "w/"
    // apart.
    lowered.replace(QStringLiteral("w/"), QStringLiteral("with "));
    // The spaces around the word keep "android" whole, while "habits and tasks" splits into
    // "habits" and "tasks".
    lowered.replace(QStringLiteral(" and "), QStringLiteral("&"));
    lowered.replace(QStringLiteral(" for "), QStringLiteral("&"));
    QStringList result;
    QString piece;
    const auto flush = [&] {
        const QString trimmed = UnicodeText::trimmedHorizontal(piece);
        if (!trimmed.isEmpty())
            result.append(trimmed);
        piece.clear();
    };
    for (const QChar c : lowered) {
        if (separators().contains(c))
            flush();
        else
            piece += c;
    }
    // The last piece has no separator after it and would be lost without this call.
    flush();
    return result;
}

QString lead(const QString &text)
{
    const QStringList all = parts(text);
    return all.isEmpty() ? QString() : all.front();
}

QStringList seeds(const QString &name, const std::optional<QString> &subtitle,
                  const std::optional<QString> &category)
{
    const QStringList nameParts = parts(name);
    const QString brand = nameParts.isEmpty() ? QString() : nameParts.front();
    // Subtitle phrases come first and so win when more than three remain; the name adds only what
    // follows its brand.
    QStringList candidates = subtitle ? parts(*subtitle) : QStringList();
    candidates += nameParts.mid(1);

    QStringList kept;
    for (const QString &candidate : candidates) {
        const std::optional<QString> phrase = searchable(candidate);
        // The minimum here is four characters, stricter than in searchable(): "best app" shrinks
        // to "app" and is dropped.
        if (phrase && UnicodeText::graphemeCount(*phrase) >= 4 && *phrase != brand &&
            !kept.contains(*phrase))
            kept.append(*phrase);
    }
    if (kept.isEmpty()) {
        // The category stands in only when no phrase is left, and it skips the phrase checks.
        if (category && !category->isEmpty())
            return {category->toLower()};
        return {};
    }
    return kept.mid(0, 3);
}

QStringList withoutBrands(const QStringList &terms, const QStringList &appNames,
                          const QString &describing)
{
    const QString described = normalForm(describing);
    std::vector<QString> brands;
    for (const QString &appName : appNames) {
        const QString brand = normalForm(lead(appName));
        // Two surrounding spaces and at least three characters of the brand itself.
        if (UnicodeText::scalarCount(brand) >= 5 && !described.contains(brand))
            brands.push_back(brand);
    }
    QStringList result;
    QStringList keptForms;
    for (const QString &term : terms) {
        const QString form = normalForm(term);
        const bool namesABrand = std::any_of(brands.begin(), brands.end(), [&](const QString &b) {
            // The outer spaces make this a whole-word match: " art " is not found in " cartoon ".
            return form.contains(b);
        });
        // Duplicates are judged by normal form, so of "to-do list" and "to do list" the first is
        // kept, in its own spelling.
        if (namesABrand || keptForms.contains(form))
            continue;
        keptForms.append(form);
        result.append(term);
    }
    return result;
}

} // namespace Orvane::KeywordSeeds
