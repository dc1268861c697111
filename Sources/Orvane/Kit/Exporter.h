#pragma once

#include "Errors/UserFacingError.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

// The one way a screen saves an export: it builds the CSV text itself and hands it over with a
// suggested file name; the user picks the file in a save dialog and the text is written there
// in one step, so an existing file is either replaced whole or left as it was.
namespace Orvane::Exporter {

// The modal steps, which tests replace.
struct Panels {
    // The chosen path, or none when the user cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QString &suggestedName)> chooseFile;
    // Shown after a failed write, until the user dismisses it.
    std::function<void(QWidget *parent, const UserFacingError &error)> showFailure;

    static Panels standard();
};

// Asks for the file, then writes `text` there as UTF-8 (no byte-order mark, exactly as given).
// True when written; false when cancelled (nothing shown) or when the write failed (after the
// failure message). Main thread; blocks in the modal dialogs.
bool saveCSV(const QString &text, const QString &suggestedName, QWidget *parent = nullptr,
             const Panels &panels = Panels::standard());

// The path ending in ".csv" (in any case), else with ".csv" added: the dialog allows CSV files
// only.
QString withCSVExtension(const QString &path);

// The save dialog, preset to the suggested name and to CSV files.
std::unique_ptr<QFileDialog> saveDialog(const QString &suggestedName, QWidget *parent);
// The failure message: "Couldn't save the export", and the error's message under it.
std::unique_ptr<QMessageBox> failureBox(const UserFacingError &error, QWidget *parent);

} // namespace Orvane::Exporter
