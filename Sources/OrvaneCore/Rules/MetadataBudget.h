#pragma once

#include "Rules/FieldLimits.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Orvane {

// How the search metadata (title, subtitle, keyword field) is spent: used, wasted on words
// counted elsewhere, and left. Limits from FieldLimits; lengths in user-perceived characters.
struct MetadataBudget {
    static constexpr int titleLimit = FieldLimits::max(FieldLimits::Field::Name);
    static constexpr int subtitleLimit = FieldLimits::max(FieldLimits::Field::Subtitle);
    static constexpr int keywordLimit = FieldLimits::max(FieldLimits::Field::Keywords);
    static constexpr int capacity = titleLimit + subtitleLimit + keywordLimit;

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
