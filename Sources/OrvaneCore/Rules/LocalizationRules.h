#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

// The six localisable listing fields, the checks shown under a translated value, and the export
// of translated locales as CSV or JSON. Limits and units are those of FieldLimits.
namespace Orvane::LocalizationRules {

enum class Field { Name, Subtitle, Keywords, PromotionalText, Description, WhatsNew };

// In declaration order, which is also the export order.
const std::array<Field, 6> &allFields();
QString rawValue(Field field);
std::optional<Field> fieldFromRawValue(const QString &raw);
QString label(Field field);
int max(Field field);
bool countsBytes(Field field);
bool required(Field field);

struct Row {
    QString locale;
    QString status;
    std::map<Field, QString> fields;

    bool operator==(const Row &) const = default;
};

// The length as the store counts it, untrimmed.
int measure(Field field, const QString &value);
// "12/30", or "97/100 B" for keywords, of the trimmed value.
QString countLabel(Field field, const QString &value);
// The messages under one value; `name` and `subtitle` matter only for keywords.
QStringList issues(Field field, const QString &value, const QString &name = QString(),
                   const QString &subtitle = QString());

QString csv(const std::vector<Row> &rows);
// Pretty-printed, keys sorted, slashes not escaped.
QByteArray json(const std::vector<Row> &rows);

// Exposed for the tests and the listing review.
QStringList keywordIssues(const QString &value, const QString &name, const QString &subtitle);
QStringList words(const QString &text);

} // namespace Orvane::LocalizationRules
