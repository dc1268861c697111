/*
 * Holds a price draft as one row per territory and derives from it the list of changes to send. A
 * row starts as bare input from edit(), gains a price point through match(), can then be switched
 * by select(), and is read by changes(). Going back to edit() discards the match. toJSON() and
 * decode() carry the same rows out and back under matching member names.
 */
#include "Rules/PricingDraft.h"

#include "Support/UnicodeText.h"
#include "Support/StrictJSON.h"

#include <algorithm>

namespace Orvane {

namespace {

// Amounts are compared as numbers, so "4.99" and "4.990" count as equal. A missing current price
// never equals a readable amount.
bool sameAmount(const std::optional<QString> &a, const std::optional<QString> &b)
{
    const std::optional<double> x = a ? JSONValue::readNumber(*a) : std::nullopt;
    const std::optional<double> y = b ? JSONValue::readNumber(*b) : std::nullopt;
    return x == y;
}

} // namespace

void PricingDraft::edit(const QString &territory, const QString &amount)
{
    // The whole row is replaced, so an earlier price point, its currency and the selection go too,
    // and the territory stays out of changes() until it is matched again.
    rows[territory] = Row{amount};
}

void PricingDraft::match(const QString &territory, const QString &pointID, const QString &amount,
                         const QString &currency, const std::optional<QString> &current)
{
    const bool unchanged = sameAmount(current, amount);
    // The typed input gives way to the matched amount, and the row is selected exactly when the
    // price differs. With a current "4.99", matching "5.99" selects the row and matching "4.99"
    // does not.
    rows[territory] = Row{amount, pointID, amount, currency, !unchanged, unchanged};
}

void PricingDraft::select(const QString &territory, bool selected)
{
    const auto row = rows.find(territory);
    // find() is used because operator[] would create an empty row for an unknown territory.
    if (row == rows.end() || !row->second.pointID || row->second.unchanged)
        return;
    row->second.selected = selected;
}

bool PricingDraft::hasUnmatchedEdits() const
{
    return std::any_of(rows.begin(), rows.end(), [](const auto &entry) {
        // Spaces and tabs do not make an edit; a line break does.
        return !entry.second.pointID &&
               !UnicodeText::trimmedHorizontal(entry.second.input).isEmpty();
    });
}

std::vector<JSONValue> PricingDraft::changes() const
{
    std::vector<QString> territories;
    for (const auto &[territory, row] : rows) {
        // decode() restores the flags as stored without checking how they combine, so all three
        // conditions are tested here. The pointID test also guards the dereference below.
        if (row.selected && !row.unchanged && row.pointID)
            territories.push_back(territory);
    }
    // The map orders QString keys by UTF-16 code unit, which can differ from code-point order when
    // surrogate pairs occur.
    std::sort(territories.begin(), territories.end(), UnicodeText::less);
    std::vector<JSONValue> changes;
    changes.reserve(territories.size());
    for (const QString &territory : territories)
        changes.push_back(JSONValue::object(
            {{"territory", territory}, {"point_id", *rows.at(territory).pointID}}));
    return changes;
}

JSONValue PricingDraft::toJSON() const
{
    JSONValue::Object members;
    for (const auto &[territory, row] : rows) {
        JSONValue::Object fields = {{"input", row.input},
                                    {"selected", row.selected},
                                    {"unchanged", row.unchanged}};
        // Absent optional fields are left out, never written as null.
        if (row.pointID)
            fields.emplace("pointID", *row.pointID);
        if (row.appleAmount)
            fields.emplace("appleAmount", *row.appleAmount);
        if (row.currency)
            fields.emplace("currency", *row.currency);
        members.emplace(territory, JSONValue(std::move(fields)));
    }
    return JSONValue::object({{"rows", JSONValue(std::move(members))}});
}

PricingDraft PricingDraft::decode(const JSONValue &value)
{
    const StrictObject root(value);
    const StrictObject rows = root.object(QStringLiteral("rows"));
    PricingDraft draft;
    // root.object() above has already failed for a missing or mistyped "rows", so this loop can
    // rely on an object. Each row gets its territory in its path, which lets an error point at it.
    for (const auto &[territory, member] : value["rows"].objectValue()) {
        const StrictObject row(member, rows.path() + u'.' + territory);
        draft.rows[territory] = Row{row.string(QStringLiteral("input")),
                                    row.optionalString(QStringLiteral("pointID")),
                                    row.optionalString(QStringLiteral("appleAmount")),
                                    row.optionalString(QStringLiteral("currency")),
                                    row.boolean(QStringLiteral("selected")),
                                    row.boolean(QStringLiteral("unchanged"))};
    }
    return draft;
}

} // namespace Orvane
