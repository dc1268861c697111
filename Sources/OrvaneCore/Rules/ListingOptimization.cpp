/*
 * Judges the current texts of a listing by merging the engine's findings with local field checks
 * and reducing them to what a review screen shows. issues() does the merging; checks() calls it
 * and spreads the result over the field table, giving each field one status. strengthSignals()
 * works from the texts alone and reports room for improvement, not errors. FieldAccess is
 * separate: it reads what the account may change, and callers pass read-only fields to issues() as
 * a set. The functions share only constant tables, so they can be called in any order.
 */
#include "Rules/ListingOptimization.h"

#include "Rules/FieldLimits.h"
#include "Rules/JSONFields.h"
#include "Support/JSONValue.h"
#include "Support/UnicodeText.h"

#include <QLocale>

#include <algorithm>

namespace Orvane::ListingOptimization {

namespace {

// Tips that only suggest filling an optional field: not problems.
const std::set<QString> &optionalTips()
{
    static const std::set<QString> rules{"title_unused", "subtitle_unused", "keywords_unused",
                                         "promo_empty"};
    return rules;
}

// "4,000": the method texts group thousands.
QString grouped(int number)
{
    // The fixed locale keeps the grouping comma in these English sentences whatever the user's
    // system settings are.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(number);
}

// Describes the check for one field, with its limits taken from the field table so that text and
// rule cannot drift apart. The map is built once, on the first call. Name and Description must
// have a minimum in that table, because it is dereferenced without a test.
QString method(const QString &field)
{
    using FieldLimits::Field;
    using FieldLimits::max;
    static_assert(FieldLimits::unit(Field::Keywords) == FieldLimits::Unit::Bytes &&
                      FieldLimits::unit(Field::Name) == FieldLimits::Unit::Characters,
                  "the method texts name the units");
    static const std::map<QString, QString> methods{
        {"name", QString::fromUtf8("Required text, %1\u2013%2 characters, and brand-only wording.")
                     .arg(*FieldLimits::of(Field::Name).min)
                     .arg(grouped(max(Field::Name)))},
        {"subtitle", QStringLiteral("%1-character limit, missing text, and repetition of the app "
                                    "name.")
                         .arg(grouped(max(Field::Subtitle)))},
        {"keywords", QStringLiteral("%1-byte limit, comma-separated terms, repeated words across "
                                    "fields, generic words, and known competitor names.")
                         .arg(grouped(max(Field::Keywords)))},
        {"promotional_text", QStringLiteral("%1-character limit. This field is optional.")
                                 .arg(grouped(max(Field::PromotionalText)))},
        {"description",
         QString::fromUtf8("Required text, %1\u2013%2 characters, and opening-line wording.")
             .arg(*FieldLimits::of(Field::Description).min)
             .arg(grouped(max(Field::Description)))},
        {"whats_new", QStringLiteral("%1-character limit. Release facts are not verified.")
                          .arg(grouped(max(Field::WhatsNew)))},
        {"support_url", "Required value and HTTPS URL format. The website is not visited."},
        {"marketing_url", "HTTPS URL format when supplied. The website is not visited."},
        {"privacy_policy_url", "HTTPS URL format when supplied. Policy content is not reviewed."},
    };
    const auto found = methods.find(field);
    // A key without its own sentence still gets a general one, so a new row in the field table
    // does not leave an empty description.
    return found == methods.end() ? QStringLiteral("Listing field rules.") : found->second;
}

// Keeps an absent field apart from an empty one: no value means the listing did not supply the
// field, an empty text means it is there but blank. strengthSignals() depends on the difference.
std::optional<QString> valueOf(const BulkEdit::Values &values, const char *key)
{
    const auto found = values.find(QString::fromLatin1(key));
    return found == values.end() ? std::nullopt : std::optional<QString>(found->second);
}

} // namespace

QString rawValue(CheckStatus status)
{
    switch (status) {
    case CheckStatus::Passed:
        return QStringLiteral("passed");
    case CheckStatus::EmptyOptional:
        return QStringLiteral("emptyOptional");
    case CheckStatus::Attention:
        return QStringLiteral("attention");
    case CheckStatus::Unavailable:
        return QStringLiteral("unavailable");
    case CheckStatus::NotChecked:
        break;
    }
    return QStringLiteral("notChecked");
}

// The right to update is looked at first, so needsVersion matters only while editing is refused
// and goesLiveNow only while it is allowed.
QString FieldAccess::label() const
{
    if (canUpdate) {
        return goesLiveNow ? QString::fromUtf8("Can edit here \u00b7 Goes live immediately")
                           : QString::fromUtf8("Can edit here \u00b7 Needs App Review");
    }
    return needsVersion ? QStringLiteral("Create a new version before updating here")
                        : QStringLiteral("Cannot update here with the current access or version");
}

std::map<QString, FieldAccess> FieldAccess::decode(const JSONValue &listing)
{
    std::map<QString, FieldAccess> result;
    for (const auto &[field, access] : listing["field_access"].objectValue()) {
        if (!JSONFields::isNonEmptyObject(access))
            continue;
        // Without a boolean "can_update" the field gets no entry at all. Absence from the map
        // therefore means "not known", which is different from an entry that denies the update.
        const std::optional<bool> canUpdate = access["can_update"].boolValue();
        if (!canUpdate)
            continue;
        // The other members have defaults: a missing "requires_new_version" counts as false, and
        // any "goes_live" other than "now", or none, means the change is not immediate.
        result.emplace(field, FieldAccess{*canUpdate, access["requires_new_version"].boolOr(false),
                                          JSONFields::text(access, "goes_live") == QString("now"),
                                          JSONFields::text(access, "reason")});
    }
    return result;
}

const QStringList &editableFields()
{
    static const QStringList fields{"name",        "subtitle", "keywords", "promotional_text",
                                    "description", "whats_new"};
    return fields;
}

// Engine findings go in first and local errors after them, an order the final sort relies on. Both
// sources skip fields that are read-only or absent from the listing.
std::vector<Issue> issues(const BulkEdit::Values &current, const std::optional<ListingLint> &lint,
                          const std::set<QString> &readOnly)
{
    std::vector<Issue> list;
    if (lint) {
        for (const ListingLint::Finding &finding : lint->findings) {
            // The engine says "title" where the listing map says "name"; without this step,
            // findings on the app name would fail the editable-field test below and vanish.
            const QString field =
                finding.field == QLatin1String("title") ? QStringLiteral("name") : finding.field;
            // Findings on keys such as "ratings" or "localizations" drop out here, as no text edit
            // in this review can answer them.
            if (editableFields().contains(field) && current.count(field) &&
                !readOnly.count(field) && !optionalTips().count(finding.rule))
                list.push_back({field, finding.message});
        }
    }
    const std::optional<QString> name = valueOf(current, "name");
    const std::optional<QString> subtitle = valueOf(current, "subtitle");
    // Covers each supplied field, including the ones outside editableFields() such as a URL. Name
    // and subtitle go along because a field can be at fault only in relation to them.
    for (const auto &[field, value] : current) {
        if (readOnly.count(field))
            continue;
        for (const BulkEdit::Issue &issue : BulkEdit::issues(field, value, name, subtitle)) {
            // Local warnings are left out; only errors become problems.
            if (issue.level != BulkEdit::Issue::Level::Error)
                continue;
            Issue local{field, issue.message};
            // A local error with the same field and message as an entry already listed is not
            // added again. Different wording for the same problem gives two entries.
            if (std::find(list.begin(), list.end(), local) == list.end())
                list.push_back(std::move(local));
        }
    }
    // Only the field is compared, so stability keeps the insertion order within it: an engine
    // finding on "keywords", one on "name" and a local error on "keywords" come out as keywords
    // (engine), keywords (local), name.
    std::stable_sort(list.begin(), list.end(), [](const Issue &a, const Issue &b) {
        return UnicodeText::less(a.field, b.field);
    });
    return list;
}

std::vector<Check> checks(const BulkEdit::Values &current, const std::optional<ListingLint> &lint,
                          bool completed)
{
    // The empty set means that read-only fields are judged too: a check reports the state of a
    // field, whether or not it can be changed here.
    const std::vector<Issue> problems = issues(current, lint, {});
    std::vector<Check> list;
    for (const BulkEdit::Field &row : BulkEdit::fields()) {
        Check check{row.key, row.label, method(row.key), CheckStatus::Passed, {}};
        for (const Issue &issue : problems) {
            if (issue.field == row.key)
                check.findings.append(issue.message);
        }
        // The first matching case wins. A field the listing lacks is Unavailable even after a
        // finished run, and an unfinished run gives NotChecked even if findings were collected,
        // which stay in the check. Blank text counts as EmptyOptional only when the field is not
        // required and has no findings; otherwise Passed stands.
        const auto value = current.find(row.key);
        if (value == current.end())
            check.status = CheckStatus::Unavailable;
        else if (!completed)
            check.status = CheckStatus::NotChecked;
        else if (!check.findings.isEmpty())
            check.status = CheckStatus::Attention;
        else if (!row.required && UnicodeText::trimmed(value->second).isEmpty())
            check.status = CheckStatus::EmptyOptional;
        list.push_back(std::move(check));
    }
    return list;
}

// A field that is absent gives no signal, as nothing is known about it.
QStringList strengthSignals(const BulkEdit::Values &current)
{
    QStringList weakFields;
    if (const auto keywords = valueOf(current, "keywords")) {
        // Measured after trimming, so blanks at the ends do not count as used room. A field even
        // one byte below the limit is reported; one at or over it is not.
        if (FieldLimits::measure(FieldLimits::Field::Keywords, UnicodeText::trimmed(*keywords)) <
            FieldLimits::max(FieldLimits::Field::Keywords))
            weakFields.append(QStringLiteral("keywords"));
    }
    if (const auto subtitle = valueOf(current, "subtitle")) {
        const QString trimmed = UnicodeText::trimmed(*subtitle);
        // The empty test short-circuits the comparison with the name. If the name is absent, the
        // comparison still runs, with no value in its place.
        if (trimmed.isEmpty() ||
            !BulkEdit::sharedWords(trimmed, valueOf(current, "name")).isEmpty())
            weakFields.append(QStringLiteral("subtitle"));
    }
    return weakFields;
}

} // namespace Orvane::ListingOptimization
