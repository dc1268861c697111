#pragma once

#include "Rules/BulkEdit.h"
#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QString>
#include <QStringList>

#include <set>
#include <utility>
#include <vector>

// The listing editor's working grid: one row per app and language with the listing's current
// values and the user's pending edits, its counts, its batch proposal and its CSV.
namespace Orvane::BulkEdit {

struct Row {
    QString appID;
    QString appName;
    QString locale;
    Values current;
    // Present only while the user has an edit for that field.
    Values edits;

    QString id() const { return appID + QLatin1Char('|') + locale; }
    // The edit, else the current value, else empty text.
    QString value(const QString &field) const;
    // The edit differs from the current value once both are trimmed.
    bool isChanged(const QString &field) const;
    bool operator==(const Row &) const = default;
};

// A saved draft that cannot be read back.
class GridDecodingError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

struct Grid {
    struct App {
        QString id;
        QString name;
    };

    class ImportError final : public OrvaneError {
    public:
        enum class Kind { MissingColumns, UnknownField, UnknownRow };

        static ImportError missingColumns(QStringList columns);
        static ImportError unknownField(QString column);
        static ImportError unknownRow(QString rowID);

        Kind kind() const { return m_kind; }
        // The absent columns, or the one column or row id.
        const QStringList &payload() const { return m_payload; }
        bool operator==(const ImportError &other) const
        {
            return m_kind == other.m_kind && m_payload == other.m_payload;
        }

    private:
        ImportError(Kind kind, QStringList payload, QString description);
        Kind m_kind;
        QStringList m_payload;
    };

    QStringList columns;
    std::vector<Row> rows;

    // The fixed leading CSV columns.
    static const QStringList &csvKeyColumns();

    Grid() = default;
    Grid(QStringList columns, std::vector<Row> rows)
        : columns(std::move(columns)), rows(std::move(rows))
    {
    }
    // App-major: every locale of the first app, then the next app.
    Grid(const std::vector<App> &apps, const QStringList &locales, QStringList columns);

    // Stores the value as the edit, or drops the edit when it matches the current value.
    void set(const QString &rowID, const QString &field, const QString &value);
    void revert(const QString &rowID, const QString &field);
    // Copies the row's value of the field into every later row.
    void fillDown(const QString &fromRowID, const QString &field);
    // Every row when `rowIDs` is empty, otherwise only those rows.
    void applyToAll(const QString &field, const QString &value, const std::set<QString> &rowIDs);

    std::vector<Issue> issues(const Row &row, const QString &field) const;
    int changedCount() const;
    int errorCount() const;
    // The "items" of a batch proposal: one per row with a changed cell; an emptied field is
    // sent as null, which clears it.
    JSONValue::Array proposalItems() const;

    QString csv() const;
    // The number of cells whose value changed. Throws ImportError and then leaves the grid
    // exactly as it was.
    int importCSV(const QString &text);

    JSONValue toJSON() const;
    // Throws GridDecodingError when a key is missing or of the wrong kind.
    static Grid decode(const JSONValue &json);

    bool operator==(const Grid &) const = default;

private:
    Row *row(const QString &rowID);
};

} // namespace Orvane::BulkEdit
