/*
 * Keeps the user's edits as a layer over each row's current values and derives everything else
 * from the two. Editing, filling and importing change the edits and leave the current values
 * alone; the counts, the checks and the proposal then ask isChanged which cells matter. An edit
 * may therefore exist without being a change. The CSV import works on copies and commits at its
 * end, while the JSON pair saves and restores a draft and refuses a damaged one as a whole.
 */
#include "Rules/BulkEditGrid.h"

#include "Rules/CSV.h"
#include "Support/UnicodeText.h"

#include <QHash>

#include <algorithm>

namespace Orvane::BulkEdit {

namespace {

namespace Text = UnicodeText;

// A field without a current value reads as empty, so emptying such a field is no change.
QString valueOr(const Values &values, const QString &key)
{
    const auto found = values.find(key);
    return found == values.end() ? QString() : found->second;
}

bool hasError(const std::vector<Issue> &issues)
{
    return std::any_of(issues.begin(), issues.end(),
                       [](const Issue &issue) { return issue.level == Issue::Level::Error; });
}

// How an import matches a CSV row to a grid row: ids compared without letter case.
QString rowKey(const QString &id)
{
    // The import's index and its lookup must both pass through here to meet: "123|en-US" and
    // "123|EN-us" both lower to "123|en-us".
    return Text::canonical(id.toLower());
}

// An index past the end gives empty text, so a line cut short before its key columns still yields
// an id to look up.
QString cell(const QStringList &row, qsizetype index)
{
    return index >= 0 && index < row.size() ? row[index] : QString();
}

// It does not return, which lets callers use the checked value right after the call without
// another branch.
[[noreturn]] void decodingFailure(const QString &what)
{
    throw GridDecodingError(QStringLiteral("The saved listing draft can't be read (") + what +
                            QStringLiteral(")."));
}

JSONValue member(const JSONValue &object, const char *key)
{
    const std::optional<JSONValue> value = object.find(QString::fromLatin1(key));
    if (!value)
        decodingFailure(QStringLiteral("missing \"%1\"").arg(QLatin1String(key)));
    return *value;
}

QString stringMember(const JSONValue &object, const char *key)
{
    const JSONValue value = member(object, key);
    if (!value.isString())
        decodingFailure(QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
    return *value.string();
}

// One value that is not text fails the whole draft, unlike batch decoding, which drops the bad
// entry and goes on.
Values valuesMember(const JSONValue &object, const char *key)
{
    const JSONValue value = member(object, key);
    if (!value.isObject())
        decodingFailure(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
    Values values;
    for (const auto &[field, text] : value.objectValue()) {
        if (!text.isString())
            decodingFailure(
                QStringLiteral("\"%1\" holds a value that is not text").arg(QLatin1String(key)));
        values[field] = *text.string();
    }
    return values;
}

JSONValue valuesJSON(const Values &values)
{
    JSONValue::Object object;
    for (const auto &[key, text] : values)
        object.emplace(key, JSONValue(text));
    return JSONValue(std::move(object));
}

} // namespace

// An edit wins even when it is empty, so a cleared field reads as empty and not as its current
// text. The text is returned untrimmed.
QString Row::value(const QString &field) const
{
    if (const auto edit = edits.find(field); edit != edits.end())
        return edit->second;
    return valueOr(current, field);
}

// This test, not the presence of an edit, decides what counts as changed, because filling and
// importing can store an edit that equals the current text. With current "Notes", the edit "Notes
// " is no change.
bool Row::isChanged(const QString &field) const
{
    const auto edit = edits.find(field);
    if (edit == edits.end())
        return false;
    return !Text::same(Text::trimmed(edit->second), Text::trimmed(valueOr(current, field)));
}

Grid::ImportError::ImportError(Kind kind, QStringList payload, QString description)
    : OrvaneError(std::move(description)), m_kind(kind), m_payload(std::move(payload))
{
}

Grid::ImportError Grid::ImportError::missingColumns(QStringList columns)
{
    // The text is built before the list is moved into the error; after the move there might be
    // nothing left to join.
    const QString description =
        QStringLiteral("The CSV needs the columns ") + columns.join(QLatin1String(", ")) + '.';
    return ImportError(Kind::MissingColumns, std::move(columns), description);
}

Grid::ImportError Grid::ImportError::unknownField(QString column)
{
    const QString description = QStringLiteral("Unknown field column \"") + column + "\".";
    return ImportError(Kind::UnknownField, {std::move(column)}, description);
}

Grid::ImportError Grid::ImportError::unknownRow(QString rowID)
{
    const QString description =
        QStringLiteral("Row ") + rowID +
        QStringLiteral(" isn't in the grid. Pick that app and language first.");
    return ImportError(Kind::UnknownRow, {std::move(rowID)}, description);
}

const QStringList &Grid::csvKeyColumns()
{
    static const QStringList keys{"app_id", "app_name", "locale"};
    return keys;
}

Grid::Grid(const std::vector<App> &apps, const QStringList &locales, QStringList columns)
    : columns(std::move(columns))
{
    rows.reserve(apps.size() * size_t(locales.size()));
    for (const App &app : apps) {
        // Current values and edits start empty. Two apps with three locales give six rows, the
        // second app starting at index 3.
        for (const QString &locale : locales)
            rows.push_back(Row{app.id, app.name, locale, {}, {}});
    }
}

// Returns the first match, or null when there is none. The pointer goes into the rows vector, so
// it must not be kept across a change of its size.
Row *Grid::row(const QString &rowID)
{
    for (Row &candidate : rows) {
        if (Text::same(candidate.id(), rowID))
            return &candidate;
    }
    return nullptr;
}

void Grid::set(const QString &rowID, const QString &field, const QString &value)
{
    Row *target = row(rowID);
    if (!target)
        return;
    // The comparison trims but the stored edit does not. With current "Notes", setting " Notes"
    // drops the edit, while " Memo" is kept with its space. An unknown row was already ignored
    // above.
    if (Text::same(Text::trimmed(value), Text::trimmed(valueOr(target->current, field))))
        target->edits.erase(field);
    else
        target->edits[field] = value;
}

void Grid::revert(const QString &rowID, const QString &field)
{
    if (Row *target = row(rowID))
        target->edits.erase(field);
}

void Grid::fillDown(const QString &fromRowID, const QString &field)
{
    const auto from = std::find_if(rows.begin(), rows.end(),
                                   [&](const Row &r) { return Text::same(r.id(), fromRowID); });
    if (from == rows.end())
        return;
    const QString value = from->value(field);
    // Overwrites edits in later rows, including those of other apps, and stores the value even
    // where it equals the current one; isChanged sorts those out.
    for (auto later = std::next(from); later != rows.end(); ++later)
        later->edits[field] = value;
}

void Grid::applyToAll(const QString &field, const QString &value, const std::set<QString> &rowIDs)
{
    for (Row &target : rows) {
        if (rowIDs.empty() || rowIDs.count(target.id()))
            target.edits[field] = value;
    }
}

std::vector<Issue> Grid::issues(const Row &row, const QString &field) const
{
    // Current text that breaks a rule is not reported until the user changes that field.
    if (!row.isChanged(field))
        return {};
    // Name and subtitle are read through the row's edits, so checks that depend on them see the
    // pending texts, not the current ones.
    return BulkEdit::issues(field, row.value(field), row.value(QStringLiteral("name")),
                            row.value(QStringLiteral("subtitle")));
}

int Grid::changedCount() const
{
    int count = 0;
    for (const Row &r : rows) {
        // Only fields listed in columns are counted, and the proposal follows the same list, so an
        // edit of another field is neither counted nor sent.
        for (const QString &field : columns)
            count += r.isChanged(field) ? 1 : 0;
    }
    return count;
}

int Grid::errorCount() const
{
    int count = 0;
    for (const Row &r : rows) {
        for (const QString &field : columns) {
            // Counts cells, not issues: a cell with two errors adds one, and a cell with warnings
            // alone adds none.
            if (r.isChanged(field) && hasError(issues(r, field)))
                ++count;
        }
    }
    return count;
}

JSONValue::Array Grid::proposalItems() const
{
    JSONValue::Array items;
    for (const Row &r : rows) {
        JSONValue::Object fieldValues;
        for (const QString &field : columns) {
            if (!r.isChanged(field))
                continue;
            // Trimming comes before the empty test, so an edit of spaces alone over "Notes" is
            // sent as null.
            const QString value = Text::trimmed(r.value(field));
            fieldValues.insert_or_assign(field, value.isEmpty() ? JSONValue() : JSONValue(value));
        }
        if (fieldValues.empty())
            continue;
        items.push_back(JSONValue::object({{"app_id", r.appID},
                                           {"locale", r.locale},
                                           {"fields", JSONValue(std::move(fieldValues))}}));
    }
    return items;
}

QString Grid::csv() const
{
    QStringList header = csvKeyColumns();
    header += columns;
    std::vector<QStringList> lines;
    lines.reserve(rows.size());
    for (const Row &r : rows) {
        QStringList line{r.appID, r.appName, r.locale};
        line.reserve(3 + columns.size());
        for (const QString &field : columns)
            line.append(r.value(field));
        lines.push_back(std::move(line));
    }
    return CSV::make(header, lines);
}

// Checks the header first, then applies the lines to copies, and replaces the grid's members after
// the last point that can throw.
int Grid::importCSV(const QString &text)
{
    const std::vector<QStringList> parsed = CSV::parse(text);
    if (parsed.empty())
        return 0;

    // Header names lose their outer spaces here, but cells in later lines are taken as they stand.
    QStringList header;
    for (const QString &cellText : parsed.front())
        header.append(Text::trimmedHorizontal(cellText));
    const qsizetype appColumn = header.indexOf(QStringLiteral("app_id"));
    const qsizetype localeColumn = header.indexOf(QStringLiteral("locale"));
    QStringList missing;
    if (appColumn < 0)
        missing.append(QStringLiteral("app_id"));
    if (localeColumn < 0)
        missing.append(QStringLiteral("locale"));
    if (!missing.isEmpty())
        throw ImportError::missingColumns(missing);

    QStringList fieldColumns;
    for (const QString &name : header) {
        if (csvKeyColumns().contains(name))
            continue;
        if (!field(name))
            throw ImportError::unknownField(name);
        fieldColumns.append(name);
    }

    // Columns the grid lacks are added at the end; those it has keep their order.
    QStringList newColumns = columns;
    for (const QString &name : fieldColumns) {
        if (!newColumns.contains(name))
            newColumns.append(name);
    }

    // Cell index of each field column's first header cell, and the first row of each id
    // (matched regardless of letter case).
    std::vector<std::pair<QString, qsizetype>> fieldCells;
    // If "name" heads two columns, the first index is stored twice. The second pass finds the cell
    // already equal, so it adds nothing to the count, and the later column is not read.
    for (const QString &name : fieldColumns)
        fieldCells.emplace_back(name, header.indexOf(name));
    std::vector<Row> newRows = rows;
    QHash<QString, size_t> rowByID;
    rowByID.reserve(qsizetype(newRows.size()));
    for (size_t i = 0; i < newRows.size(); ++i) {
        const QString key = rowKey(newRows[i].id());
        if (!rowByID.contains(key))
            rowByID.insert(key, i);
    }

    int changed = 0;
    for (auto line = std::next(parsed.begin()); line != parsed.end(); ++line) {
        // Lines with no text at all are skipped. A cell of spaces is not empty here, so such a
        // line goes on to the row lookup.
        if (std::all_of(line->begin(), line->end(), [](const QString &c) { return c.isEmpty(); }))
            continue;
        const QString id = cell(*line, appColumn) + QLatin1Char('|') + cell(*line, localeColumn);
        const auto found = rowByID.constFind(rowKey(id));
        if (found == rowByID.cend())
            throw ImportError::unknownRow(id);
        Row &target = newRows[*found];
        for (const auto &[name, index] : fieldCells) {
            // A line cut short says nothing of its missing fields: they keep their text.
            if (index >= line->size())
                continue;
            const QString value = cell(*line, index);
            // Counted before the edit is touched, since value() reads the edits. With current
            // "Notes" and edit "Memo", a cell "Notes" counts as one change and removes the edit.
            // If two lines name the same row, the second is compared with what the first left.
            if (!Text::same(value, target.value(name)))
                ++changed;
            // Compared without trimming, unlike set: "Notes " over "Notes" is stored and counted
            // here, though isChanged then ignores it.
            if (Text::same(value, valueOr(target.current, name)))
                target.edits.erase(name);
            else
                target.edits[name] = value;
        }
    }
    columns = std::move(newColumns);
    rows = std::move(newRows);
    return changed;
}

JSONValue Grid::toJSON() const
{
    JSONValue::Array columnValues;
    for (const QString &column : columns)
        columnValues.emplace_back(column);
    JSONValue::Array rowValues;
    for (const Row &r : rows) {
        // These key names must stay the same as those decode asks for, or saved drafts no longer
        // load.
        rowValues.push_back(JSONValue::object({{"appID", r.appID},
                                               {"appName", r.appName},
                                               {"locale", r.locale},
                                               {"current", valuesJSON(r.current)},
                                               {"edits", valuesJSON(r.edits)}}));
    }
    return JSONValue::object({{"columns", JSONValue(std::move(columnValues))},
                              {"rows", JSONValue(std::move(rowValues))}});
}

Grid Grid::decode(const JSONValue &json)
{
    if (!json.isObject())
        decodingFailure(QStringLiteral("not an object"));
    const JSONValue columnValues = member(json, "columns");
    const JSONValue rowValues = member(json, "rows");
    if (!columnValues.isArray() || !rowValues.isArray())
        decodingFailure(QStringLiteral("\"columns\" and \"rows\" must be lists"));
    // The grid is built locally, so an exception from a bad column or row leaves no half-read
    // draft with the caller.
    Grid grid;
    for (const JSONValue &column : columnValues.arrayValue()) {
        if (!column.isString())
            decodingFailure(QStringLiteral("a column is not text"));
        grid.columns.append(*column.string());
    }
    for (const JSONValue &value : rowValues.arrayValue()) {
        if (!value.isObject())
            decodingFailure(QStringLiteral("a row is not an object"));
        grid.rows.push_back(Row{stringMember(value, "appID"), stringMember(value, "appName"),
                                stringMember(value, "locale"), valuesMember(value, "current"),
                                valuesMember(value, "edits")});
    }
    return grid;
}

} // namespace Orvane::BulkEdit
