#pragma once

#include "Errors/UserFacingError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

// The one way a screen saves an export: it builds the CSV or JSON text itself and hands it over
// with a suggested file name; the user picks the file in a save dialog and the text is written
// there in one step, so an existing file is either replaced whole or left as it was. Exports are
// the user's own documents: a new file gets the usual mode (0666 less the umask), a replaced one
// keeps its mode.
namespace Orvane::Exporter {

enum class Format { csv, json };

// The modal steps, which tests replace.
struct Panels {
    // The chosen path, or none when the user cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QString &suggestedName, Format format)>
        chooseFile;
    // Asked when the path, once its extension is added, names a file that exists already;
    // true replaces it.
    std::function<bool(QWidget *parent, const QString &path)> confirmReplace;
    // Shown after a failed write, until the user dismisses it.
    std::function<void(QWidget *parent, const UserFacingError &error)> showFailure;

    static Panels standard();
};

// Asks for the file, then writes `text` there as UTF-8 (no byte-order mark, exactly as given).
// True when written; false when cancelled or a replace was declined (nothing shown) or when the
// write failed (after the failure message). Main thread; blocks in the modal dialogs.
bool saveCSV(const QString &text, const QString &suggestedName, QWidget *parent = nullptr,
             const Panels &panels = Panels::standard());
// The same for JSON bytes, in a dialog that allows JSON files.
bool saveJSON(const QByteArray &json, const QString &suggestedName, QWidget *parent = nullptr,
              const Panels &panels = Panels::standard());

// The path ending in ".csv" (in any case), else with ".csv" added: the dialog allows CSV files
// only.
QString withCSVExtension(const QString &path);
QString withExtension(const QString &path, Format format);

// A file name safe to suggest, whatever outside text it was built from: letters, digits, "-",
// "_" and "." stay, every other run of characters becomes one "-", and leading dots go, so the
// name can neither leave its folder nor hide. "export" when nothing is left.
QString safeFileName(const QString &name);

// The save dialog, preset to the suggested name and to files of the format. It asks nothing
// about existing files: that is asked once the extension is added.
std::unique_ptr<QFileDialog> saveDialog(const QString &suggestedName, QWidget *parent,
                                        Format format = Format::csv);
// The failure message: "Couldn't save the export", and the error's message under it.
std::unique_ptr<QMessageBox> failureBox(const UserFacingError &error, QWidget *parent);
// "“name” already exists. Do you want to replace it?" with Replace and Cancel.
std::unique_ptr<QMessageBox> replaceBox(const QString &path, QWidget *parent);

} // namespace Orvane::Exporter
