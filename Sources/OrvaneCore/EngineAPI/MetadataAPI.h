#pragma once

#include "EngineAPI/EngineCall.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The typed calls behind the search-metadata budget: the live title and subtitle of a storefront,
// and the keyword field as App Store Connect holds it.
namespace Orvane::MetadataAPI {

// MARK: analyze_metadata

struct AnalysisRequest {
    static inline const QString tool = QStringLiteral("analyze_metadata");
    std::int64_t appID = 0;
    QString country;
    bool operator==(const AnalysisRequest &) const = default;
};

struct Analysis {
    // Empty when the answer has none.
    QString title;
    // None when the storefront's page has no subtitle.
    std::optional<QString> subtitle;
    std::optional<int> subtitleChars;
    std::optional<int> subtitleLimit;
    // Description words that neither the title nor the subtitle holds, in the engine's order.
    QStringList descriptionTermsNotInTitleOrSubtitle;
    bool operator==(const Analysis &) const = default;
};

// "analyze_metadata": how the title and subtitle of one storefront read.
QCoro::Task<Analysis> analyzeMetadata(EngineCaller engine, AnalysisRequest request,
                                      CancellationToken cancellation = {});
JSONValue::Object arguments(const AnalysisRequest &request);
Analysis decodeAnalysis(const JSONValue &answer);

// MARK: get_my_listing, the keyword field

struct KeywordFieldRequest {
    static inline const QString tool = QStringLiteral("get_my_listing");
    std::int64_t appID = 0;
    bool operator==(const KeywordFieldRequest &) const = default;
};

struct KeywordField {
    // Empty when the chosen version has none, or there is no version.
    QString keywords;
    // The listing's locale; empty when missing.
    QString locale;
    // The chosen version's number.
    std::optional<QString> version;
    bool operator==(const KeywordField &) const = default;
};

// "get_my_listing": the keyword field of the version that can still be edited, else of the live
// one, else of the first listed.
QCoro::Task<KeywordField> readKeywordField(EngineCaller engine, KeywordFieldRequest request,
                                           CancellationToken cancellation = {});
JSONValue::Object arguments(const KeywordFieldRequest &request);
KeywordField decodeKeywordField(const JSONValue &answer);

} // namespace Orvane::MetadataAPI
