/*
 * Decodes the engine's JSON for a staged batch and answers from it what can be applied, retried or
 * undone, how pending changes are grouped, and what the results CSV holds. Decoding runs from the
 * batch down through its children to their rows and field outcomes; an entry that cannot be
 * decoded is dropped without failing its parent. The later questions compare status words exactly,
 * so a new engine word has to be considered in each of those checks.
 */
#include "Rules/BulkEditBatch.h"

#include <algorithm>

#include "Rules/CSV.h"
#include "Rules/JSONFields.h"

namespace Orvane::BulkEdit {

namespace {

using JSONFields::exactInteger;
using JSONFields::isNonEmptyObject;
using JSONFields::text;

// A member without an exact integer is left out, so a missing key means "no usable count", not
// zero.
std::map<QString, std::int64_t> countsOf(const JSONValue &value)
{
    std::map<QString, std::int64_t> counts;
    for (const auto &[key, member] : value.objectValue()) {
        if (const auto count = exactInteger(member))
            counts.emplace(key, *count);
    }
    return counts;
}

// T needs a static decode that returns an optional. Survivors keep their order, but their indexes
// can differ from the JSON array's.
template <typename T> std::vector<T> listOf(const JSONValue &value)
{
    std::vector<T> items;
    for (const JSONValue &element : value.arrayValue()) {
        if (auto item = T::decode(element))
            items.push_back(std::move(*item));
    }
    return items;
}

bool isOneOf(const QString &status, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (status == QLatin1String(word))
            return true;
    }
    return false;
}

const QString newLanguageSuffix = QStringLiteral(", new language");

} // namespace

std::optional<ChangeRow> ChangeRow::decode(const JSONValue &json)
{
    const std::optional<QString> field = text(json, "field");
    if (!field)
        return std::nullopt;
    // A row without "goes_live" is taken as waiting for review. The before and after texts stay
    // optional to keep absent text apart from empty text.
    return ChangeRow{*field,
                     text(json, "label").value_or(*field),
                     text(json, "before"),
                     text(json, "after"),
                     text(json, "goes_live").value_or(QStringLiteral("after_review")),
                     text(json, "where").value_or(QString())};
}

std::optional<FieldResult> FieldResult::decode(const JSONValue &json)
{
    if (!isNonEmptyObject(json))
        return std::nullopt;
    const std::optional<QString> status = text(json, "status");
    if (!status)
        return std::nullopt;
    return FieldResult{*status, text(json, "error")};
}

std::optional<Child> Child::decode(const JSONValue &json)
{
    const std::optional<QString> id = text(json, "id");
    const std::optional<QString> status = text(json, "status");
    if (!json.isObject() || !id || !status)
        return std::nullopt;
    Child child;
    child.id = *id;
    child.revision = text(json, "revision");
    child.status = *status;
    child.appID = text(json, "app_id").value_or(QString());
    child.appName = text(json, "app_name");
    child.locale = text(json, "locale");
    child.rows = listOf<ChangeRow>(json["rows"]);
    const JSONValue result = json["result"];
    // An outcome that cannot be decoded leaves no entry, and statusOf then falls back to the
    // conflict list and the child's own status.
    for (const auto &[key, member] : result["fields"].objectValue()) {
        if (auto outcome = FieldResult::decode(member))
            child.fields.emplace(key, std::move(*outcome));
    }
    child.error = text(result, "error");
    child.undoError = text(result, "undo_error");
    child.retryError = text(result, "retry_error");
    for (const JSONValue &conflict : result["conflicts"].arrayValue()) {
        if (!isNonEmptyObject(conflict))
            continue;
        if (const auto field = text(conflict, "field"))
            child.conflicts.append(*field);
    }
    return child;
}

// The order of the checks decides the answer. For a "conflict" child with "name" in its conflicts
// and no outcomes, "name" gives "conflict" and "subtitle" gives "skipped". In a "partial" child, a
// field with neither outcome nor conflict gives "failed".
QString Child::statusOf(const QString &field) const
{
    // These words hold for the whole child and hide single outcomes: a reverted child reports
    // "reverted" even for a field whose outcome says "applied".
    if (isOneOf(status, {"pending", "expired", "discarded", "reverted", "applying", "reverting"}))
        return status;
    if (const auto outcome = fields.find(field); outcome != fields.end())
        return outcome->second.status;
    if (conflicts.contains(field))
        return QStringLiteral("conflict");
    if (status == QLatin1String("applied"))
        return QStringLiteral("applied");
    if (status == QLatin1String("conflict"))
        return QStringLiteral("skipped");
    return QStringLiteral("failed");
}

// The field's own error wins. The child's error stands in only when the whole child failed, so a
// "partial" child gives none for a field without its own.
std::optional<QString> Child::errorOf(const QString &field) const
{
    if (const auto outcome = fields.find(field); outcome != fields.end() && outcome->second.error)
        return outcome->second.error;
    if (status == QLatin1String("failed"))
        return error;
    return std::nullopt;
}

std::optional<Rejected> Rejected::decode(const JSONValue &json)
{
    if (!isNonEmptyObject(json))
        return std::nullopt;
    const std::optional<QString> appID = text(json, "app_id");
    const std::optional<QString> error = text(json, "error");
    if (!appID || !error)
        return std::nullopt;
    return Rejected{*appID, text(json, "locale"), *error, json["needs_version"].boolOr(false)};
}

QString Batch::ReviewGroup::id() const
{
    return app + QLatin1Char('|') + location + QLatin1Char('|') +
           (goesLiveNow ? QStringLiteral("true") : QStringLiteral("false"));
}

bool Batch::ReviewGroup::operator==(const ReviewGroup &other) const
{
    if (id() != other.id() || lines.size() != other.lines.size())
        return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!(lines[i].row == other.lines[i].row))
            return false;
    }
    return true;
}

std::optional<Batch> Batch::decode(const JSONValue &json)
{
    const std::optional<QString> id = text(json, "id");
    const std::optional<QString> status = text(json, "status");
    if (!json.isObject() || !id || !status)
        return std::nullopt;
    Batch batch;
    batch.id = *id;
    batch.createdAt = text(json, "created_at").value_or(QString());
    batch.summary = text(json, "summary");
    batch.status = *status;
    // This is the engine's number and is not recomputed, so it can exceed changes.size() when a
    // child was dropped in decoding.
    batch.itemCount = exactInteger(json["item_count"]).value_or(0);
    batch.counts = countsOf(json["counts"]);
    batch.fieldCounts = countsOf(json["field_counts"]);
    batch.changes = listOf<Child>(json["changes"]);
    batch.nextStep = text(json, "next_step").value_or(QString());
    batch.rejected = listOf<Rejected>(json["rejected"]);
    return batch;
}

std::optional<Batch> Batch::fromToolResult(const JSONValue &result)
{
    if (!isNonEmptyObject(result))
        return std::nullopt;
    const std::optional<JSONValue> batch = result.find("batch");
    return batch ? decode(*batch) : std::nullopt;
}

bool Batch::canApply() const
{
    for (const Child &child : changes) {
        if (child.status == QLatin1String("pending"))
            return true;
    }
    return false;
}

// Pending children count here only in a cancelled batch; otherwise canApply covers them. Children
// that are all in "conflict" give false.
bool Batch::canRetry() const
{
    // A stopped step leaves children it never reached pending; retrying writes them.
    if (status == QLatin1String("cancelled") &&
        std::any_of(changes.begin(), changes.end(),
                    [](const Child &child) { return child.status == QLatin1String("pending"); }))
        return true;
    for (const Child &child : changes) {
        if (isOneOf(child.status, {"partial", "failed"}))
            return true;
        // An "applied" child can still hold unfinished fields: with "name" applied and "subtitle"
        // unverified, the batch can be retried.
        if (child.status != QLatin1String("applied"))
            continue;
        for (const auto &[field, outcome] : child.fields) {
            if (isOneOf(outcome.status, {"unverified", "failed", "skipped"}))
                return true;
        }
    }
    return false;
}

bool Batch::canUndo() const
{
    for (const Child &child : changes) {
        if (isOneOf(child.status, {"applied", "partial"}))
            return true;
    }
    return false;
}

std::vector<Batch::ReviewGroup> Batch::reviewGroups() const
{
    std::vector<ReviewGroup> groups;
    // Maps a group id to its index in the vector, which keeps the groups in the order they first
    // appear; the sorted map alone would lose it.
    std::map<QString, size_t> indexByID;
    for (const Child &child : changes) {
        if (child.status != QLatin1String("pending") || child.rows.empty())
            continue;
        for (const ChangeRow &row : child.rows) {
            ReviewGroup group;
            group.app = child.appName.value_or(child.appID);
            // With the suffix removed, "Version 2, new language" and "Version 2" fall into one
            // group. The line's own row keeps the full text.
            group.location = QString(row.location).remove(newLanguageSuffix);
            group.goesLiveNow = row.goesLive == QLatin1String("now");
            const QString id = group.id();
            // The stored index is the one the new group is about to get. The first id stores 0 and
            // pushes its group; a second row with that id finds 0 and adds just its line.
            auto [slot, inserted] = indexByID.emplace(id, groups.size());
            if (inserted)
                groups.push_back(std::move(group));
            groups[slot->second].lines.push_back({child.locale.value_or(QString()), row});
        }
    }
    return groups;
}

QString Batch::resultsCSV() const
{
    std::vector<QStringList> lines;
    for (const Child &child : changes) {
        // A child without rows gives no line. Absent before or after text becomes an empty cell,
        // the same as empty text.
        for (const ChangeRow &row : child.rows) {
            lines.push_back(
                {child.appID, child.appName.value_or(QString()), child.locale.value_or(QString()),
                 row.field, row.before.value_or(QString()), row.after.value_or(QString()),
                 child.statusOf(row.field), child.errorOf(row.field).value_or(QString())});
        }
    }
    return CSV::make(
        {"app_id", "app_name", "locale", "field", "before", "after", "status", "error"}, lines);
}

QString statusLabel(const QString &status)
{
    // Words absent here, such as "partial" or "cancelled", go through the capitalising below,
    // which gives "Partial" and "Cancelled".
    static const std::map<QString, QString> labels{
        {"applied", "Applied"},     {"failed", "Failed"},         {"conflict", "Conflict"},
        {"skipped", "Skipped"},     {"unverified", "Unverified"}, {"pending", "Pending"},
        {"applying", "Applying"},   {"reverting", "Undoing"},     {"reverted", "Undone"},
        {"discarded", "Discarded"}, {"expired", "Expired"},
    };
    if (const auto label = labels.find(status); label != labels.end())
        return label->second;
    // Each word capitalised: first letter upper case, the rest lower case.
    QString result = status.toLower();
    bool atWordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        // Only white space starts a new word, so "not sent" becomes "Not Sent" but "not_sent"
        // becomes "Not_sent".
        if (result.at(i).isSpace()) {
            atWordStart = true;
        } else if (atWordStart) {
            atWordStart = false;
            // A character stored as a surrogate pair is changed as a whole, since one half has no
            // upper case by itself.
            if (result.at(i).isHighSurrogate() && i + 1 < result.size()) {
                const QString upper = result.mid(i, 2).toUpper();
                result.replace(i, 2, upper);
                i += upper.size() - 1;
            } else {
                const QString upper = QString(result.at(i)).toUpper();
                result.replace(i, 1, upper);
                // Upper case can be longer: "ß" becomes "SS", so i moves one further and the loop
                // goes on after the inserted text.
                i += upper.size() - 1;
            }
        }
    }
    return result;
}

} // namespace Orvane::BulkEdit
