#pragma once

#include "Support/EnumTable.h"
#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Orvane {

// The decoded answer of the engine's listing checks ("lint_listing", "lint_draft") and the
// small pieces every screen that shows it shares.
struct ListingLint {
    enum class Level { Error, Warning, Tip };
    static constexpr auto levels = enumTable<Level>(
        {{Level::Error, "error"}, {Level::Warning, "warning"}, {Level::Tip, "tip"}});

    struct Finding {
        QString rule;
        Level level = Level::Tip;
        // "Apple rule" marks a store requirement.
        QString source;
        QString field;
        std::int64_t impact = 0;
        QString message;
        QString fix;
        std::optional<QString> fixedValue;
        QStringList evidence;

        const QString &id() const { return rule; }
        QString fieldLabel() const { return ListingLint::fieldLabel(field); }
        bool isAppleRule() const { return source == QLatin1String("Apple rule"); }
        bool operator==(const Finding &) const = default;
    };

    struct Skipped {
        QString rule;
        QString reason;
        bool operator==(const Skipped &) const = default;
    };

    std::int64_t score = 0;
    QString scoreNote;
    std::vector<Finding> findings;
    // At most one per distinct reason.
    std::vector<Skipped> skipped;
    QString locale;
    std::optional<QString> appName;
    std::optional<QString> keywordSource;

    static const std::array<Level, 3> &allLevels();
    static QString rawValue(Level level);
    static std::optional<Level> levelFromRawValue(const QString &raw);
    static QString label(Level level);

    // None when the answer is not an object or has no usable score.
    static std::optional<ListingLint> decode(const JSONValue &json);

    int count(Level level) const;
    // "0 errors · 1 warning · 0 tips".
    static QString countsLine(const ListingLint &lint);
    // The distinct field keys of the findings, in display order.
    QStringList fields() const;
    static QString fieldLabel(const QString &field);
    static QString grade(std::int64_t score);
    static QString localeForStorefront(const QString &storefront);
    // The "fields" object of a "lint_draft" call.
    static JSONValue draftFields(const std::map<QString, QString> &fields);
    // The context attached to a chat request about one finding; listing text travels as data.
    static QString chatContext(const Finding &finding, std::int64_t appID, const QString &appName,
                               const QString &locale, const std::optional<QString> &fieldText);
    static QString chatPrompt(const Finding &finding);

    bool operator==(const ListingLint &) const = default;
};

} // namespace Orvane
