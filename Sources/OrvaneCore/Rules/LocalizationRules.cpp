/*
 * Checks the six localisable listing fields and exports rows of translated values as CSV or JSON.
 * One static table ties a field to its limit record, its label and whether it is required, and the
 * small accessors read keys, maximums and units through it. The issue list and the count label
 * both trim a value before measuring it, so their numbers agree, and non-empty keywords get a
 * second set of checks against the name and subtitle. Both exports walk the same field list, which
 * fixes their columns and keys.
 */
#include "Rules/LocalizationRules.h"

#include "Rules/CSV.h"
#include "Rules/FieldLimits.h"
#include "Support/JSONValue.h"
#include "Support/UnicodeText.h"


#include <set>

namespace Orvane::LocalizationRules {

namespace {

namespace Text = UnicodeText;

// Keys, limits and units come from the store's field table.
struct FieldRule {
    Field field;
    FieldLimits::Field limits;
    const char *label;
    bool required;
};

const std::array<FieldRule, 6> &rules()
{
    // Rows must stay in the declaration order of Field, because rule() uses the enum value as an
    // index: Field::Keywords is 2 and has to find the third row. Labels are read as Latin-1, so
    // keep them plain ASCII, like the straight apostrophe in "What's New".
    static const std::array<FieldRule, 6> table{{
        {Field::Name, FieldLimits::Field::Name, "App Name", true},
        {Field::Subtitle, FieldLimits::Field::Subtitle, "Subtitle", false},
        {Field::Keywords, FieldLimits::Field::Keywords, "Keywords", false},
        {Field::PromotionalText, FieldLimits::Field::PromotionalText, "Promo Text", false},
        {Field::Description, FieldLimits::Field::Description, "Description", true},
        {Field::WhatsNew, FieldLimits::Field::WhatsNew, "What's New", false},
    }};
    return table;
}

const FieldRule &rule(Field field)
{
    return rules()[size_t(field)];
}

const FieldLimits::Limit &limit(Field field)
{
    return FieldLimits::of(rule(field).limits);
}

std::string_view key(Field field)
{
    return limit(field).key;
}

// Scripts written without spaces between words, where a keyword can hide inside a longer
// run of text. Hangul uses spaces and is not among them.
bool isUnspacedScript(char32_t c)
{
    // Thai and Lao, Hiragana and Katakana, CJK ideographs with Extension A, and the compatibility
    // ideographs.
    return (c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool hasUnspacedScript(const QString &word)
{
    // Going through UCS-4 makes a surrogate pair one code point instead of two halves. A single
    // matching character is enough, so a word mixing Latin letters and Kanji counts too.
    for (char32_t c : word.toUcs4()) {
        if (isUnspacedScript(c))
            return true;
    }
    return false;
}

bool hasSpaceNextToComma(const QString &value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != QLatin1Char(','))
            continue;
        // The index tests keep a comma at either end from reading outside the string. In "a, b"
        // the comma at 1 has a space at 2, so the answer is true.
        if ((i > 0 && value.at(i - 1).isSpace()) ||
            (i + 1 < value.size() && value.at(i + 1).isSpace()))
            return true;
    }
    return false;
}

bool inTitle(const QString &word, const Text::TextSet &titleWords, const QString &title)
{
    // Spaced scripts match on whole words only, since a substring test would find "art" inside
    // "smart". `word` and `title` must already be lower-cased, as keywordIssues does.
    return titleWords.count(word) ||
           (hasUnspacedScript(word) && Text::canonical(title).contains(Text::canonical(word)));
}

} // namespace

const std::array<Field, 6> &allFields()
{
    static const std::array<Field, 6> fields{Field::Name,        Field::Subtitle,
                                             Field::Keywords,    Field::PromotionalText,
                                             Field::Description, Field::WhatsNew};
    return fields;
}

QString rawValue(Field field)
{
    return QString::fromLatin1(key(field).data(), qsizetype(key(field).size()));
}

std::optional<Field> fieldFromRawValue(const QString &raw)
{
    for (const FieldRule &r : rules()) {
        if (raw == rawValue(r.field))
            return r.field;
    }
    return std::nullopt;
}

QString label(Field field)
{
    return QString::fromLatin1(rule(field).label);
}

int max(Field field)
{
    return limit(field).max;
}

bool countsBytes(Field field)
{
    return limit(field).unit == FieldLimits::Unit::Bytes;
}

bool required(Field field)
{
    return rule(field).required;
}

int measure(Field field, const QString &value)
{
    return int(FieldLimits::measure(limit(field).unit, value));
}

QString countLabel(Field field, const QString &value)
{
    QString text =
        QStringLiteral("%1/%2").arg(measure(field, Text::trimmed(value))).arg(max(field));
    if (countsBytes(field))
        text += QStringLiteral(" B");
    return text;
}

QStringList issues(Field field, const QString &value, const QString &name, const QString &subtitle)
{
    QStringList messages;
    const QString v = Text::trimmed(value);
    if (v.isEmpty() && required(field))
        messages.append(label(field) + QStringLiteral(" can't be empty."));
    const int n = measure(field, v);
    if (n > max(field)) {
        messages.append(QStringLiteral("%1 %2; the limit is %3.")
                            .arg(n)
                            .arg(FieldLimits::unitWord(limit(field).unit))
                            .arg(max(field)));
    }
    // Splitting an empty string still yields one empty piece, so without the second test an empty
    // optional keyword field would be reported as having an empty item.
    if (field == Field::Keywords && !v.isEmpty())
        messages += keywordIssues(v, name, subtitle);
    return messages;
}

QStringList words(const QString &text)
{
    return Text::words(text);
}

QStringList keywordIssues(const QString &value, const QString &name, const QString &subtitle)
{
    QStringList messages;
    if (hasSpaceNextToComma(value))
        messages.append(QStringLiteral("Spaces next to commas waste bytes."));

    QStringList items;
    for (const QString &piece : value.split(QLatin1Char(',')))
        items.append(Text::trimmedHorizontal(piece));
    if (items.contains(QString()))
        messages.append(QStringLiteral("Empty item (double or trailing comma)."));

    Text::TextSet seen;
    QStringList repeated;
    for (const QString &item : items) {
        // Case is ignored, but the typed spelling is reported, once for each extra occurrence:
        // "a,b,A,a" gives "Repeated: A, a." Empty items are left out because they have their own
        // message.
        if (!item.isEmpty() && !seen.insert(item.toLower()).second)
            repeated.append(item);
    }
    if (!repeated.isEmpty())
        messages.append(QStringLiteral("Repeated: ") + repeated.join(QLatin1String(", ")) + '.');

    // The space keeps the last word of the name and the first word of the subtitle from running
    // together into one word that matches neither.
    const QString title = (name + QLatin1Char(' ') + subtitle).toLower();
    const QStringList titleList = words(title);
    const Text::TextSet titleWords(titleList.begin(), titleList.end());
    Text::TextSet covered;
    for (const QString &item : items) {
        // Items are compared word by word, so "photo editor" under the name "Photo Lab" reports
        // just "photo". The set names a word once even when several items contain it.
        for (const QString &word : words(item.toLower())) {
            if (inTitle(word, titleWords, title))
                covered.insert(word);
        }
    }
    if (!covered.empty()) {
        messages.append(QStringLiteral("Already in the name or subtitle: ") +
                        QStringList(covered.begin(), covered.end()).join(QLatin1String(", ")) +
                        '.');
    }
    return messages;
}

QString csv(const std::vector<Row> &rows)
{
    QStringList header{QStringLiteral("locale"), QStringLiteral("status")};
    for (Field field : allFields())
        header.append(rawValue(field));
    std::vector<QStringList> records;
    records.reserve(rows.size());
    for (const Row &row : rows) {
        QStringList record{row.locale, row.status};
        for (Field field : allFields()) {
            const auto value = row.fields.find(field);
            // A field the row lacks still gets an empty cell; skipping it would shift the later
            // values under the wrong headers.
            record.append(value == row.fields.end() ? QString() : value->second);
        }
        records.push_back(std::move(record));
    }
    return CSV::make(header, records);
}

QByteArray json(const std::vector<Row> &rows)
{
    // Keys in order, "key" : value, two-space indents: the layout of the platform's own writer.
    JSONValue::Array records;
    for (const Row &row : rows) {
        JSONValue::Object members{{QStringLiteral("locale"), JSONValue(row.locale)},
                                  {QStringLiteral("status"), JSONValue(row.status)}};
        for (Field field : allFields()) {
            const auto value = row.fields.find(field);
            const std::string_view name = key(field);
            // Here too a missing field is written as an empty string, so each record has the same
            // keys.
            members.insert_or_assign(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                     JSONValue(value == row.fields.end() ? QString() : value->second));
        }
        records.push_back(JSONValue(std::move(members)));
    }
    return JSONValue(std::move(records)).serialize({.indent = 2, .keySeparator = " : "});
}

} // namespace Orvane::LocalizationRules
