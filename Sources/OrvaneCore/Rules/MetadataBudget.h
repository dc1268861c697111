#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Orvane {

// How the 160 characters of search metadata (title, subtitle, keyword field) are spent: what
// the title and subtitle use, what the keyword field uses usefully, what it wastes on words
// already counted elsewhere, and what is left. Lengths are user-perceived characters.
struct MetadataBudget {
    static constexpr int titleLimit = 30;
    static constexpr int subtitleLimit = 30;
    static constexpr int keywordLimit = 100;
    static constexpr int capacity = 160;

    QString title;
    QString subtitle;
    QString keywordField;
    // The useful keyword words, lower-cased, joined with "," and no spaces.
    QString cleanedKeywords;
    // The wasted keyword words, lower-cased, once per wasted occurrence.
    QStringList duplicateWords;

    MetadataBudget(QString title, std::optional<QString> subtitle, QString keywordField);

    // Search words: lower-cased, split at every character that is not a letter, mark or digit.
    static QStringList words(const QString &text);

    int titleUsed() const;
    int subtitleUsed() const;
    int keywordsUseful() const;
    int keywordsWasted() const;
    int used() const;
    int unused() const;
    bool keywordFieldOver() const;

    bool operator==(const MetadataBudget &) const = default;
};

} // namespace Orvane
