/*
 * Works out how much of the title, subtitle and keyword limits is spent, wasted or free. The
 * constructor splits the keywords into useful and repeated words once, and the counting methods
 * derive their numbers from those results, so changing a public string afterwards leaves the word
 * lists stale.
 */
#include "Rules/MetadataBudget.h"

#include "Support/UnicodeText.h"

#include <algorithm>

namespace Orvane {

namespace {

int characters(const QString &text)
{
    return int(UnicodeText::graphemeCount(text));
}

} // namespace

MetadataBudget::MetadataBudget(QString title, std::optional<QString> subtitle, QString keywordField)
    : title(std::move(title)), subtitle(std::move(subtitle).value_or(QString())),
      keywordField(std::move(keywordField))
{
    // The parameters hide the members and have been moved from, so `this->` is needed to read the
    // stored text.
    QStringList coveredList = words(this->title);
    coveredList += words(this->subtitle);
    const UnicodeText::TextSet covered(coveredList.begin(), coveredList.end());
    UnicodeText::TextSet kept;
    QStringList keptWords;
    for (const QString &word : words(this->keywordField)) {
        if (covered.count(word) || !kept.insert(word).second)
            duplicateWords.append(word);
        else
            keptWords.append(word);
    }
    cleanedKeywords = keptWords.join(QLatin1Char(','));
}

QStringList MetadataBudget::words(const QString &text)
{
    return UnicodeText::words(text.toLower());
}

int MetadataBudget::titleUsed() const
{
    return std::min(characters(title), titleLimit);
}

int MetadataBudget::subtitleUsed() const
{
    return std::min(characters(subtitle), subtitleLimit);
}

int MetadataBudget::keywordsUseful() const
{
    return std::min(characters(cleanedKeywords), keywordLimit);
}

int MetadataBudget::keywordsWasted() const
{
    // Separators dropped in cleaning count as waste too: "photo,edit,edit" under the title "Photo"
    // keeps "edit", so 15 - 4 = 11 characters are wasted.
    return std::max(std::min(characters(keywordField), keywordLimit) - keywordsUseful(), 0);
}

int MetadataBudget::used() const
{
    return titleUsed() + subtitleUsed() + keywordsUseful() + keywordsWasted();
}

int MetadataBudget::unused() const
{
    return std::max(capacity - used(), 0);
}

bool MetadataBudget::keywordFieldOver() const
{
    return characters(keywordField) > keywordLimit;
}

} // namespace Orvane
