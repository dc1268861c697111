#pragma once

#include "ReviewAnalysis/ReviewAnalysis.h"
#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What review analysis says to the AI (system prompt, answer schema, the user message of one
// chunk) and how a set of reviews is recognised again later (its fingerprint). Prompt version 2.
namespace Orvane::ReviewAnalysisPrompt {

struct VersionStat {
    QString version;
    int count = 0;
    double average = 0;

    bool operator==(const VersionStat &) const = default;
};

const QString &system();
// Built once; shared read-only afterwards.
const JSONValue &schema();
// Compact, keys sorted.
QString schemaJSON();

QString userMessage(const std::vector<ReviewInput> &reviews, const QStringList &refs,
                    const std::optional<QString> &appName, const QString &country, int chunk,
                    int of);

// Versions held by at least two reviews (not empty, not "—"), in numeric version order.
std::vector<VersionStat> versionStats(const std::vector<ReviewInput> &reviews);
// "<" and ">" become their full-width forms, so review text cannot open or close a tag.
QString escape(const QString &text);
// UTF-8 bytes of title and text over 3, plus 40.
int estimatedTokens(const ReviewInput &review);
// SHA-256 (64 lower-case hex digits) over every field of the reviews, in id order.
QString fingerprint(const std::vector<ReviewInput> &reviews);

} // namespace Orvane::ReviewAnalysisPrompt
