/*
 * Turns draft rows into a file in three steps: keep the rows worth exporting, build a file name
 * from the app's name, and hand the CSV or JSON text to the exporter, whose answer is returned as
 * it is.
 */
#include "Localize/LocalizationExport.h"

namespace Orvane::LocalizationExport {

QString suggestedName(const QString &appName, Exporter::Format format)
{
    QStringList pieces;
    QString piece;
    // "My App: Go 2" gives the pieces My, App, Go and 2, and so "my-app-go-2-localizations.csv".
    // Several separators in a row make one dash, because an empty piece is not added.
    for (const QChar c : appName) {
        if (c.isLetterOrNumber()) {
            piece.append(c);
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    // A name ending in a letter or digit leaves its last piece open, as no separator came to close
    // it.
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.join(QLatin1Char('-')).toLower() + QStringLiteral("-localizations.") +
           (format == Exporter::Format::csv ? QStringLiteral("csv") : QStringLiteral("json"));
}

std::vector<LocalizationRules::Row> exportedRows(const std::vector<LocalizationAPI::LocDraftRow> &rows)
{
    std::vector<LocalizationRules::Row> out;
    // Rows with any other status are left out, so the result may be empty; save still passes it on
    // to the exporter.
    for (const LocalizationAPI::LocDraftRow &row : rows)
        if (row.status == QLatin1String("draft") || row.status == QLatin1String("staged"))
            out.push_back({row.locale, row.status, row.fields});
    return out;
}

bool save(const QString &appName, const std::vector<LocalizationAPI::LocDraftRow> &rows, Exporter::Format format,
          QWidget *parent, const Exporter::Panels &panels)
{
    const std::vector<LocalizationRules::Row> out = exportedRows(rows);
    const QString name = suggestedName(appName, format);
    if (format == Exporter::Format::csv)
        return Exporter::saveCSV(LocalizationRules::csv(out), name, parent, panels);
    return Exporter::saveJSON(LocalizationRules::json(out), name, parent, panels);
}

} // namespace Orvane::LocalizationExport
