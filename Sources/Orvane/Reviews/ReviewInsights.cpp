/*
 * Plain substring rules turn a list of reviews into shares, requests, version averages and quotes.
 * A review enters the text rules as the lower-cased string from matchText, which containsAny tests
 * against the theme words or the request phrases. wordsOf is the single lookup from a theme key to
 * its words, so quotes and the "Read" term draw on the same table. Apart from the two constant
 * word tables no state is kept, and the functions can be called in any order.
 */
#include "Reviews/ReviewInsights.h"


#include <algorithm>
#include <set>

namespace Orvane::ReviewInsights {

const std::vector<std::pair<QString, QStringList>> &themeWords()
{
    // Entries must be lower case, because they are compared case-sensitively with lower-cased
    // text. The space in " ads" keeps "downloads" from counting, and a text that opens with "ads"
    // still matches through the space matchText puts before it. The first word of each list is
    // also what readTerm returns, so reordering a list changes that search.
    static const std::vector<std::pair<QString, QStringList>> words{
        {QStringLiteral("subscription"), {"subscription", "subscribe", "trial"}},
        {QStringLiteral("pricing"), {"price", "expensive", "cost", "pay"}},
        {QStringLiteral("ads"), {" ads", "advert"}},
        {QStringLiteral("bugs_crashes"), {"crash", "bug", "freez", "broken", "not working", "doesn't work"}},
        {QStringLiteral("missing_features"), {"missing", "wish", "please add", "would love", "feature"}},
        {QStringLiteral("data_loss_sync"), {"sync", "lost", "data"}},
        {QStringLiteral("support"), {"support", "customer service", "refund"}}};
    return words;
}

const QStringList &requestPhrases()
{
    static const QStringList phrases{"please add",     "wish",          "would love",      "would be nice",
                                     "would be great", "feature request", "add an option", "add the ability",
                                     "should add",     "hope you",      "it would be"};
    return phrases;
}

namespace {

// Returns null for a key outside the table, and both callers then fall back to the key itself.
const QStringList *wordsOf(const QString &key)
{
    // The binding must stay a reference: the address returned points into the static table, while
    // that of a copy would dangle.
    for (const auto &[theme, words] : themeWords()) {
        if (theme == key)
            return &words;
    }
    return nullptr;
}

// Runs of digits compare by their value ("1.10" after "1.9"), everything else as text.
int compareVersions(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype si = i;
            const qsizetype sj = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            // Leading zeros are dropped but one digit is kept, so "02" equals "2" and "0" stays
            // "0". With the zeros gone, the longer run is the larger number: "10" beats "9" on
            // length alone. Nothing is converted to an integer, so a very long run cannot
            // overflow.
            QStringView x = QStringView(a).mid(si, i - si);
            QStringView y = QStringView(b).mid(sj, j - sj);
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0)
                return order < 0 ? -1 : 1;
            // Both indexes already stand past their runs, so the increments below must be skipped.
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // One string is used up here. The one with something left is the higher, so "1.2.1" comes
    // after "1.2".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool containsAny(const QString &text, const QStringList &words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString &word) { return text.contains(word); });
}

} // namespace

QString matchText(const Review &review)
{
    return (review.title + u' ' + review.text).toLower();
}

std::vector<Review> lowStar(const std::vector<Review> &reviews)
{
    std::vector<Review> out;
    // Two stars or fewer is the same limit negativeShare uses. Three-star reviews count as neither
    // positive nor negative.
    std::copy_if(reviews.begin(), reviews.end(), std::back_inserter(out),
                 [](const Review &review) { return review.rating <= 2; });
    return out;
}

double positiveShare(const std::vector<Review> &reviews)
{
    const auto positive = std::count_if(reviews.begin(), reviews.end(), [](const Review &r) { return r.rating >= 4; });
    // The divisor is at least 1, so an empty list gives 0 instead of dividing by zero.
    return double(positive) / double(std::max<std::size_t>(reviews.size(), 1));
}

double negativeShare(const std::vector<Review> &reviews)
{
    const auto negative = std::count_if(reviews.begin(), reviews.end(), [](const Review &r) { return r.rating <= 2; });
    return double(negative) / double(std::max<std::size_t>(reviews.size(), 1));
}

std::vector<Review> requests(const std::vector<Review> &reviews)
{
    std::vector<Review> out;
    for (const Review &review : reviews) {
        if (containsAny(matchText(review), requestPhrases()))
            out.push_back(review);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Review &a, const Review &b) { return a.sortDate() > b.sortDate(); });
    return out;
}

std::vector<VersionRating> byVersion(const std::vector<Review> &reviews)
{
    std::vector<VersionRating> groups;
    for (const Review &review : reviews) {
        if (!review.hasVersion())
            continue;
        // Versions are grouped by exact text, so "1.2" and "1.02" stay separate groups even though
        // compareVersions calls them equal.
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const VersionRating &group) { return group.version == review.version; });
        if (found == groups.end()) {
            groups.push_back({review.version, 0, 0});
            found = groups.end() - 1;
        }
        // Until the division below, average holds the sum of the ratings. Ratings 5, 4 and 2 add
        // up to 11 and become 11 / 3, about 3.67.
        found->average += review.rating;
        ++found->count;
    }
    std::vector<VersionRating> out;
    for (VersionRating group : groups) {
        if (group.count < 3)
            continue;
        group.average /= group.count;
        out.push_back(group);
    }
    std::stable_sort(out.begin(), out.end(), [](const VersionRating &a, const VersionRating &b) {
        return compareVersions(a.version, b.version) > 0;
    });
    // The cut must follow the sort, or it would keep the versions met first instead of the
    // highest.
    if (out.size() > 6)
        out.resize(6);
    return out;
}

std::map<QString, QString> distinctQuotes(const std::vector<Review> &reviews, const QStringList &keys)
{
    std::map<QString, QString> out;
    std::set<QString> used;
    const std::vector<Review> low = lowStar(reviews);
    for (const QString &key : keys) {
        const QStringList *table = wordsOf(key);
        // A key without an entry is searched for as its own word.
        const QStringList words = table ? *table : QStringList{key};
        for (const Review &review : low) {
            // An id already used is passed over, so a review naming both a crash and the price
            // quotes for whichever key comes first. A theme whose matches are all taken gets no
            // entry in the result.
            if (used.count(review.id) || !containsAny(matchText(review), words))
                continue;
            used.insert(review.id);
            out[key] = ReviewExplorer::leadingCharacters(review.text, 160);
            break;
        }
    }
    return out;
}

QString readTerm(const QString &key)
{
    const QStringList *words = wordsOf(key);
    return words && !words->isEmpty() ? words->first().trimmed() : key;
}

} // namespace Orvane::ReviewInsights
