/*
 * Checks the typed idea and builds the tool arguments, either from a list of search terms or from
 * one free description. Input is trimmed first, then split and de-duplicated for keywords or kept
 * whole for a description. The first rule that fails throws, so no partial arguments are returned.
 */
#include "Rules/OpportunityInput.h"

#include <QStringList>

#include <algorithm>

namespace Orvane::OpportunityInput {

namespace {

// The messages in arguments() spell these limits out as text, so change both together.
constexpr qsizetype maxTerms = 8;
constexpr qsizetype minTerm = 2;
constexpr qsizetype maxTerm = 60;
constexpr qsizetype minDescription = 2;
constexpr qsizetype maxDescription = 2000;

bool isTermSeparator(QChar c)
{
    // The last two are the fullwidth comma and the ideographic comma.
    return c == u',' || c == u';' || c == u'\n' || c == QChar(0xFF0C) || c == QChar(0x3001);
}

QStringList terms(const QString &input)
{
    QStringList found;
    QStringList seen; // compatibility forms in lower case
    qsizetype start = 0;
    // The loop runs one step past the end so that the last term is closed as well; the size test
    // comes first and guards input[i].
    for (qsizetype i = 0; i <= input.size(); ++i) {
        if (i < input.size() && !isTermSeparator(input[i]))
            continue;
        const QString term = input.mid(start, i - start).trimmed();
        start = i + 1;
        if (term.isEmpty())
            continue;
        // Fullwidth letters, ligatures and letter case do not make a new term.
        const QString form = term.normalized(QString::NormalizationForm_KC).toLower();
        if (seen.contains(form))
            continue;
        seen.append(form);
        // The first spelling is kept as typed: "Photo, PHOTO, scan" gives "Photo" and "scan".
        found.append(term);
    }
    return found;
}

JSONValue seedsArgument(const QStringList &seeds)
{
    JSONValue::Array values(seeds.begin(), seeds.end());
    return JSONValue(std::move(values));
}

} // namespace

QString rawValue(Kind kind)
{
    return kind == Kind::Description ? QStringLiteral("description")
                                     : QStringLiteral("keywords");
}

std::optional<Kind> kind(const QString &rawValue)
{
    for (const Kind candidate : allKinds) {
        // The namespace is needed because the parameter hides the function of the same name.
        if (OpportunityInput::rawValue(candidate) == rawValue)
            return candidate;
    }
    return std::nullopt;
}

JSONValue::Object arguments(const QString &input, Kind kind)
{
    const QString trimmed = input.trimmed();
    if (kind == Kind::Keywords) {
        const QStringList seeds = terms(trimmed);
        if (seeds.isEmpty())
            throw InvalidInput(QStringLiteral("Enter at least one search term."));
        // Repeats are already gone, so nine typed terms with one duplicate still pass.
        if (seeds.size() > maxTerms)
            throw InvalidInput(QStringLiteral(
                "Use up to 8 search terms. Remove some terms before continuing."));
        if (std::any_of(seeds.begin(), seeds.end(), [](const QString &term) {
                return term.size() < minTerm || term.size() > maxTerm;
            }))
            throw InvalidInput(QStringLiteral("Each search term must be 2\u201360 characters. "
                                              "Choose Idea description for a longer explanation."));
        return {{"input_kind", rawValue(kind)}, {"seeds", seedsArgument(seeds)}};
    }
    if (trimmed.size() < minDescription)
        throw InvalidInput(
            QStringLiteral("Describe what the app helps people do and who it is for."));
    if (trimmed.size() > maxDescription)
        throw InvalidInput(QStringLiteral("Keep the idea description under 2,000 characters."));
    // A description is not split at its commas; it becomes the single entry of the seeds array.
    return {{"input_kind", rawValue(kind)}, {"seeds", seedsArgument({trimmed})}};
}

} // namespace Orvane::OpportunityInput
