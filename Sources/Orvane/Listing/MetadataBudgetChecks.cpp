/*
 * Checks title, subtitle and keyword field for wasted characters and turns the result into short
 * messages, without asking the engine. findings takes the budget's duplicate words and sorts them
 * by where the other copy stands, then adds checks for spaces, length and unused room. The
 * messages come out in a fixed order, and the all-clear line appears only when nothing else was
 * reported. saveBlocked is a separate test in bytes, while findings measures in characters as a
 * reader sees them.
 */
#include "Listing/MetadataBudgetChecks.h"

#include "Support/UnicodeText.h"

#include <algorithm>
#include <set>

namespace Orvane::MetadataBudgetChecks {

namespace {

int characters(const QString &text) { return int(UnicodeText::graphemeCount(text)); }

// Ascending in code-point order, each word once.
QStringList sortedDistinct(QStringList words)
{
    // QString's own order compares UTF-16 units, which puts characters stored as surrogate pairs
    // before some lower code points. Comparing UCS-4 gives true code-point order.
    std::sort(words.begin(), words.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    // unique removes only neighbouring repeats, so the sort has to come first.
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

// Words of a single character are left out, so an "a" in both title and subtitle is not reported
// as a shared word.
std::set<QString> longWords(const QString &text)
{
    std::set<QString> out;
    for (const QString &word : MetadataBudget::words(text))
        if (characters(word) >= 2)
            out.insert(word);
    return out;
}

} // namespace

QString label(Part part)
{
    switch (part) {
    case Part::Title: return QStringLiteral("Title");
    case Part::Subtitle: return QStringLiteral("Subtitle");
    case Part::Keywords: return QStringLiteral("Keyword field");
    case Part::Wasted: return QStringLiteral("Wasted");
    }
    return {};
}

std::array<double, 4> target(const MetadataBudget &budget)
{
    // The order must stay that of the parts array, since the values carry no names of their own.
    return {double(budget.titleUsed()), double(budget.subtitleUsed()),
            double(budget.keywordsUseful()), double(budget.keywordsWasted())};
}

QString quoted(const QStringList &words)
{
    QStringList shown;
    // Six words give the first four in quotes and then " and 2 more"; exactly four give no suffix.
    for (qsizetype i = 0; i < words.size() && i < 4; ++i)
        shown.append(QStringLiteral("\u201C") + words[i] + QStringLiteral("\u201D"));
    QString out = shown.join(QStringLiteral(", "));
    if (words.size() > 4)
        out += QStringLiteral(" and ") + QString::number(words.size() - 4) + QStringLiteral(" more");
    return out;
}

std::vector<Check> findings(const QString &title, const std::optional<QString> &subtitle,
                            const QString &keywordField)
{
    const MetadataBudget budget(title, subtitle, keywordField);
    const std::set<QString> t = longWords(title);
    const std::set<QString> s = longWords(subtitle.value_or(QString()));
    QStringList shared;
    for (const QString &word : t)
        if (s.count(word))
            shared.append(word);
    std::set<QString> m = t;
    m.insert(s.begin(), s.end());
    // Unlike m, this set keeps one-character words too. It is used below to tell a word repeated
    // only inside the keyword field from one that also stands in the title or subtitle.
    std::set<QString> inTitleOrSubtitle;
    for (const QString &word : MetadataBudget::words(title))
        inTitleOrSubtitle.insert(word);
    for (const QString &word : MetadataBudget::words(subtitle.value_or(QString())))
        inTitleOrSubtitle.insert(word);
    QStringList inMeta;
    QStringList repeated;
    // A duplicate of two or more characters found in the title or subtitle goes to inMeta, and one
    // found in neither goes to repeated. A one-character word that is in the title or subtitle
    // goes to neither list, though the budget still counts it as a duplicate.
    for (const QString &word : budget.duplicateWords) {
        if (m.count(word))
            inMeta.append(word);
        else if (!inTitleOrSubtitle.count(word))
            repeated.append(word);
    }
    shared = sortedDistinct(shared);
    inMeta = sortedDistinct(inMeta);
    repeated = sortedDistinct(repeated);
    const int spaces = int(keywordField.count(u' '));
    // A title of 22 characters and a subtitle of 25 leave 8 + 5 = 13. The min keeps an over-long
    // text at zero room, so it cannot eat into the room of the other field.
    const int spare = (30 - std::min(characters(title), 30)) +
                      (subtitle ? 30 - std::min(characters(*subtitle), 30) : 0);
    const int wasted = budget.keywordsWasted();

    std::vector<Check> out;
    if (!shared.isEmpty())
        out.push_back({QStringLiteral("shared"), false,
                       quoted(shared) + (shared.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
                           QStringLiteral(" in both title and subtitle. The second copy adds nothing to search.")});
    // With an empty keyword field these checks are skipped, and the all-clear text below speaks of
    // the title and subtitle only.
    if (!keywordField.isEmpty()) {
        if (!inMeta.isEmpty())
            out.push_back({QStringLiteral("inmeta"), false,
                           QStringLiteral("Keyword field repeats ") + quoted(inMeta) +
                               QStringLiteral(" from the title or subtitle.")});
        if (!repeated.isEmpty())
            out.push_back({QStringLiteral("rep"), false,
                           QStringLiteral("Keyword field lists ") + quoted(repeated) +
                               QStringLiteral(" more than once.")});
        if (spaces >= 1)
            out.push_back({QStringLiteral("sp"), false,
                           QString::number(spaces) + (spaces == 1 ? QStringLiteral(" space") : QStringLiteral(" spaces")) +
                               QStringLiteral(" in the keyword field. Separate words with commas only.")});
        if (characters(keywordField) > MetadataBudget::keywordLimit)
            out.push_back({QStringLiteral("over"), false,
                           QStringLiteral("Keyword field is ") + QString::number(characters(keywordField)) +
                               QStringLiteral(" characters. App Store Connect allows ") +
                               QString::number(MetadataBudget::keywordLimit) + u'.'});
        // The words "Removing these" point back at the messages above, so this one has to follow
        // them.
        if (wasted >= 1)
            out.push_back({QStringLiteral("waste"), false,
                           QStringLiteral("Removing these frees ") + QString::number(wasted) +
                               QStringLiteral(" characters for new keywords.")});
    }
    // Taken before the unused-room message is added. The all-clear line needs both no earlier
    // finding and fewer than 5 characters to spare.
    const bool anyBefore = !out.empty();
    if (spare >= 5)
        out.push_back({QStringLiteral("free"), false,
                       QString::number(spare) +
                           QStringLiteral(" characters unused in the title and subtitle. These weigh "
                                          "more in search than the keyword field.")});
    else if (!anyBefore)
        out.push_back({QStringLiteral("ok"), true,
                       keywordField.isEmpty()
                           ? QStringLiteral("No repeated words in the title and subtitle.")
                           : QStringLiteral("No repeated words or spaces. Every character counts.")});
    return out;
}

std::optional<QString> saveBlocked(const QString &keywordField)
{
    const int bytes = int(keywordField.toUtf8().size());
    if (bytes <= MetadataBudget::keywordLimit)
        return std::nullopt;
    // The field is already too long in bytes; the character count only chooses the explanation.
    // Sixty letters of two bytes each are within 100 characters but take 120 bytes, so they get
    // the message about bytes.
    const int chars = characters(keywordField);
    if (chars > MetadataBudget::keywordLimit)
        return QStringLiteral("Shorten the keyword field to 100 characters to save it.");
    return QStringLiteral("App Store Connect counts the keyword field in bytes: this one takes ") +
           QString::number(bytes) +
           QStringLiteral(" of 100 (letters outside plain English take 2 to 4 each). Shorten it to save.");
}

} // namespace Orvane::MetadataBudgetChecks
