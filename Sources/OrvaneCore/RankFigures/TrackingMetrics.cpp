/*
 * Judges keywords and rank series by plain computation, with no state beyond the word sets a
 * ListingWords keeps. Listing texts and keywords both pass through words(), so they are compared
 * in the same lower-cased, normalised form. visibility() feeds its entries to a VisibilitySum,
 * which weights them with rankWeight().
 */
#include "RankFigures/TrackingMetrics.h"

#include "Support/UnicodeText.h"

#include <QSet>

namespace Orvane::TrackingMetrics {

TrendDirection trend(const QList<std::int64_t> &ranks)
{
    if (ranks.size() < 2 || ranks.front() == ranks.back())
        return TrendDirection::Flat;
    return ranks.back() < ranks.front() ? TrendDirection::Up : TrendDirection::Down;
}

std::optional<QString> changeLabel(const QString &engineField)
{
    static const std::pair<const char *, const char *> labels[] = {
        {"name", "title"},
        {"subtitle", "subtitle"},
        {"keywords", "keyword field"},
        {"promotional_text", "promotional text"},
        {"description", "description"},
        {"whats_new", "release notes"},
    };
    for (const auto &[name, label] : labels) {
        if (engineField == QLatin1String(name))
            return QString::fromLatin1(label);
    }
    return std::nullopt;
}

QStringList words(const QString &text)
{
    // NFC first, so a composed and a decomposed accent are the same word.
    return UnicodeText::words(UnicodeText::canonical(text.toLower()));
}

std::optional<ListingCoverage> listingCoverage(const QString &keyword, const ListingText &listing)
{
    return ListingWords(listing).coverage(keyword);
}

ListingWords::ListingWords(const ListingText &listing)
{
    // This order must match ListingField's, because coverage() turns an index back into a field
    // through allCases().
    const std::optional<QString> *texts[] = {&listing.title, &listing.subtitle, &listing.keywords};
    for (std::size_t index = 0; index < m_fields.size(); ++index) {
        if (!*texts[index])
            continue;
        // A known but empty text still stores a set, an empty one, so the field counts as known.
        const QStringList fieldWords = words(**texts[index]);
        m_fields[index] = QSet<QString>(fieldWords.begin(), fieldWords.end());
    }
}

std::optional<ListingCoverage> ListingWords::coverage(const QString &keyword) const
{
    const QStringList keywordWords = words(keyword);
    const QSet<QString> wanted(keywordWords.begin(), keywordWords.end());
    if (wanted.isEmpty())
        return std::nullopt;

    QList<ListingField> found;
    QSet<QString> foundWords;
    bool allKnown = true;
    for (std::size_t index = 0; index < m_fields.size(); ++index) {
        if (!m_fields[index]) {
            allKnown = false;
            continue;
        }
        bool hit = false;
        for (const QString &word : wanted) {
            if (m_fields[index]->contains(word)) {
                foundWords.insert(word);
                hit = true;
            }
        }
        if (hit)
            found.append(ListingField::allCases()[index]);
    }
    // A hit decides the matter even while another field is unknown: "photo editor" against the
    // title "Photo Lab" is Partial, though an unknown subtitle might hold the other word.
    if (!found.isEmpty()) {
        const auto kind = foundWords.size() == wanted.size() ? ListingCoverage::Kind::Covered
                                                             : ListingCoverage::Kind::Partial;
        return ListingCoverage{kind, found};
    }
    if (allKnown)
        return ListingCoverage{ListingCoverage::Kind::NotFound, {}};
    // An unknown field could still hold the words, so NotFound would be premature.
    return std::nullopt;
}

bool looksLikeAppTitle(const QString &keyword)
{
    int pieces = 0;
    bool inPiece = false;
    for (QChar c : keyword) {
        const bool space = c.isSpace();
        // Counts starts of non-space runs, so repeated or leading spaces add nothing.
        if (!space && !inPiece)
            ++pieces;
        inPiece = !space;
    }
    if (pieces >= 5)
        return true;
    return keyword.contains(QStringLiteral(" - ")) || keyword.contains(QLatin1Char(':'));
}

double rankWeight(std::optional<std::int64_t> rank)
{
    if (!rank || *rank < 1 || *rank > 50)
        return 0;
    // Rank 1 gives 49/49 = 1, rank 25 gives 25/49, about 0.51, and rank 50 gives 0.
    return double(50 - *rank) / 49.0;
}

std::optional<double> visibility(const std::vector<std::pair<std::optional<std::int64_t>,
                                                             std::optional<std::int64_t>>> &entries)
{
    VisibilitySum sum;
    // A scored entry without a rank adds to the total alone and so lowers the result. Rank 1 with
    // score 60 and no rank with score 40 give 60/100 = 0.6.
    for (const auto &[rank, score] : entries)
        sum.add(rank, score);
    return sum.value();
}

} // namespace Orvane::TrackingMetrics
