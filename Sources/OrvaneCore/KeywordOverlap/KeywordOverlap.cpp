/*
 * Turns the engine's overlap answer into lists of apps and candidate words, ranks those words, and
 * writes the texts shown beside them. Candidates are read from the JSON first, their leading words
 * go out for a demand check, and enrich() merges the estimates back by lowercased word and sorts
 * again. Badges and advice are then worked out from the merged figures. No state is kept between
 * calls, so each result depends on the arguments and, for numbers in text, on the default locale.
 */
#include "KeywordOverlap/KeywordOverlap.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <map>

namespace Orvane {

namespace {

// Plain text order: Unicode scalars after canonical normalisation (UTF-16 units would put
// characters above the surrogate range before emoji).
bool scalarLess(const QString &a, const QString &b)
{
    // Normalising first makes an accented letter equal to the same letter followed by a combining
    // accent, so neither sorts before the other.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

QString localized(std::int64_t value)
{
    return QLocale().toString(qlonglong(value));
}

} // namespace

// Ids 5 and 9 with sync time 100 give "5,9|100". The ids are not sorted, so the same ids in
// another order give a different key.
QString KeywordOverlap::loadKey(const QList<std::int64_t> &trackedIDs, std::int64_t syncSeconds)
{
    QStringList ids;
    for (std::int64_t id : trackedIDs)
        ids.append(QString::number(id));
    return ids.join(u',') + u'|' + QString::number(syncSeconds);
}

QList<AppTerms> KeywordOverlap::apps(const JSONValue &overlap)
{
    QList<AppTerms> apps;
    for (const JSONValue &entry : overlap[QStringLiteral("per_app")].arrayValue()) {
        const std::optional<std::int64_t> id = entry[QStringLiteral("id")].intValue();
        if (!id)
            continue;
        AppTerms app;
        app.id = *id;
        // An app without a name string is still kept: id 42 becomes "App 42". Only a missing
        // integer id drops an entry.
        app.name = entry[QStringLiteral("name")].string().value_or(QStringLiteral("App ")
                                                                   + QString::number(*id));
        for (const JSONValue &term : entry[QStringLiteral("terms")].arrayValue()) {
            if (term.isString())
                app.terms.append(*term.string());
        }
        apps.append(std::move(app));
    }
    return apps;
}

// Both lists share one result type but count usage under different JSON keys, and a count that
// can't be read becomes 0. The missing words are gathered first because the second loop needs the
// finished set to skip them. The comparison is exact, so "Photo" and "photo" can both appear, and
// repeats within one list are kept.
QList<PriorityTerm> KeywordOverlap::candidates(const JSONValue &overlap)
{
    QList<PriorityTerm> list;
    QSet<QString> missing;
    for (const JSONValue &entry : overlap[QStringLiteral("gap_terms_for_target")].arrayValue()) {
        const JSONValue term = entry[QStringLiteral("term")];
        if (!term.isString())
            continue;
        PriorityTerm word;
        word.term = *term.string();
        word.usedBy = entry[QStringLiteral("used_by_others")].intValue().value_or(0);
        word.missing = true;
        missing.insert(word.term);
        list.append(std::move(word));
    }
    for (const JSONValue &entry : overlap[QStringLiteral("shared_by_most")].arrayValue()) {
        const JSONValue term = entry[QStringLiteral("term")];
        if (!term.isString() || missing.contains(*term.string()))
            continue;
        PriorityTerm word;
        word.term = *term.string();
        word.usedBy = entry[QStringLiteral("apps")].intValue().value_or(0);
        list.append(std::move(word));
    }
    return list;
}

// Takes words in the order given, so the caller's sorting decides which ones are analysed. A list
// shorter than the limit is used whole.
QStringList KeywordOverlap::analysisWords(const QList<PriorityTerm> &list)
{
    QStringList words;
    for (const PriorityTerm &entry : list.mid(0, analysedWords))
        words.append(entry.term);
    return words;
}

QList<PriorityTerm> KeywordOverlap::enrich(QList<PriorityTerm> list,
                                           const QList<DemandEstimate> &estimates)
{
    // Keys are lowercased here and again at the lookup, so an estimate for "Photo" reaches the
    // entry "photo".
    std::map<QString, DemandEstimate> scored;
    for (const DemandEstimate &estimate : estimates)
        scored.insert_or_assign(estimate.keyword.toLower(), estimate);
    for (PriorityTerm &entry : list) {
        const auto found = scored.find(entry.term.toLower());
        if (found == scored.end())
            continue;
        // A match overwrites all three figures, even with empty ones. Entries without a match keep
        // what they had.
        entry.demand = found->second.demand;
        entry.competition = found->second.competition;
        entry.opportunity = found->second.opportunity;
    }
    order(list);
    return list;
}

void KeywordOverlap::order(QList<PriorityTerm> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const PriorityTerm &a, const PriorityTerm &b) {
        // With -1 standing for none, a word scored 0 still ranks above an unscored one. Unscored
        // words tie here and fall through to usage, then to text.
        const std::int64_t left = a.opportunity.value_or(-1);
        const std::int64_t right = b.opportunity.value_or(-1);
        if (left != right)
            return left > right;
        if (a.usedBy != b.usedBy)
            return a.usedBy > b.usedBy;
        return scalarLess(a.term, b.term);
    });
}

std::optional<QString> KeywordOverlap::analysisNote(std::int64_t count)
{
    if (count <= 0)
        return std::nullopt;
    return QStringLiteral("Demand and competition were unavailable for %1 word%2; those sit at the "
                          "bottom, ordered by competitor usage.")
        .arg(localized(count), count == 1 ? QString() : QStringLiteral("s"));
}

QString KeywordOverlap::analysisFailedNote()
{
    return QStringLiteral("Couldn't check search demand; ordered by how many competitors use each "
                          "word.");
}

QString KeywordOverlap::levelName(Level level)
{
    switch (level) {
    case Level::Low:
        return QStringLiteral("Low");
    case Level::Medium:
        return QStringLiteral("Medium");
    case Level::High:
        return QStringLiteral("High");
    }
    return {};
}

// The bounds are 39 Low, 40 and 69 Medium, 70 High. Values outside 0 to 100 are not rejected: -5
// is Low and 130 is High. advice() repeats these limits as literals, so change both together.
KeywordOverlap::Level KeywordOverlap::level(std::int64_t value)
{
    if (value < 40)
        return Level::Low;
    if (value < 70)
        return Level::Medium;
    return Level::High;
}

// The level depends on the value alone; higherIsBetter decides whether that level is good or bad,
// and also picks the wording, about searches when true and about competing apps when false. For
// example, value 75 with false gives High, an up arrow and a Bad tone, and the accessibility text
// ends "75 out of 100, high, bad for you".
KeywordOverlap::Badge KeywordOverlap::metric(const QString &label, std::int64_t value,
                                             bool higherIsBetter)
{
    Badge badge;
    badge.label = label;
    badge.value = value;
    badge.level = level(value);
    switch (badge.level) {
    case Level::Low:
        badge.symbol = QStringLiteral("arrow.down");
        badge.tone = higherIsBetter ? Tone::Bad : Tone::Good;
        badge.detail = higherIsBetter
                           ? QStringLiteral("Few shoppers search this.")
                           : QStringLiteral("Few strong apps compete here, so it's easier to break in.");
        break;
    case Level::Medium:
        badge.symbol = QStringLiteral("minus");
        badge.tone = Tone::Mixed;
        badge.detail = higherIsBetter ? QStringLiteral("Shoppers search this a moderate amount.")
                                      : QStringLiteral("Some established apps compete here.");
        break;
    case Level::High:
        badge.symbol = QStringLiteral("arrow.up");
        badge.tone = higherIsBetter ? Tone::Good : Tone::Bad;
        badge.detail = higherIsBetter ? QStringLiteral("Shoppers search this a lot.")
                                      : QStringLiteral("Strong, well-rated apps compete here, so "
                                                       "it's hard to break in.");
        break;
    }
    const QString level = levelName(badge.level).toLower();
    const QString number = localized(value);
    badge.help = label + u' ' + number + QStringLiteral("/100: ") + level + QStringLiteral(". ")
                 + badge.detail + QStringLiteral(" Estimate, not a search count.");
    const QString tone = badge.tone == Tone::Good  ? QStringLiteral("good")
                         : badge.tone == Tone::Bad ? QStringLiteral("bad")
                                                   : QStringLiteral("mixed");
    badge.accessibility = label + u' ' + number + QStringLiteral(" out of 100, ") + level
                          + QStringLiteral(", ") + tone + QStringLiteral(" for you");
    return badge;
}

// The checks run in order and the first match wins, so strong competition outweighs high demand:
// demand 90 with competition 75 gives "Add carefully".
std::optional<KeywordOverlap::Advice> KeywordOverlap::advice(const PriorityTerm &term)
{
    if (!term.missing || !term.demand || !term.competition)
        return std::nullopt;
    const std::int64_t demand = *term.demand;
    const std::int64_t competition = *term.competition;
    if (competition >= 70)
        return Advice{QStringLiteral("Add carefully"), Tint::Warning,
                      QStringLiteral("Many strong apps compete for this word. Test it in your "
                                     "title or subtitle and watch your rankings before keeping it.")};
    if (demand >= 40 && competition <= 39)
        return Advice{QStringLiteral("Worth adding"), Tint::Success,
                      QStringLiteral("Decent demand and weak competition. A good candidate to test.")};
    // Weak competition doesn't rescue a rarely searched word: demand 10 with competition 20 fails
    // the check above and ends here.
    if (demand <= 39)
        return Advice{QStringLiteral("Low demand"), Tint::Muted,
                      QStringLiteral("Few shoppers search this word. Don't spend limited "
                                     "characters on it.")};
    // What remains is demand of 40 or more with competition from 40 to 69.
    return Advice{QStringLiteral("Test first"), Tint::Muted,
                  QStringLiteral("Moderate opportunity. Try it before committing.")};
}

} // namespace Orvane
