#pragma once

#include "EngineAPI/LocalizationAPI.h"
#include "Kit/Exporter.h"

#include <vector>

class QWidget;

// Saving the app's translation drafts as CSV or JSON.
namespace Orvane::LocalizationExport {

// The app's runs of letters and digits, lower-cased and joined by "-", then "-localizations.csv"
// (or ".json").
QString suggestedName(const QString &appName, Exporter::Format format);
// The draft and staged rows, in the store's order.
std::vector<LocalizationRules::Row> exportedRows(const std::vector<LocalizationAPI::LocDraftRow> &rows);
// Asks for the file and writes it; false when cancelled or failed (the exporter tells why).
bool save(const QString &appName, const std::vector<LocalizationAPI::LocDraftRow> &rows,
          Exporter::Format format, QWidget *parent = nullptr,
          const Exporter::Panels &panels = Exporter::Panels::standard());

} // namespace Orvane::LocalizationExport
