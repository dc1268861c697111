/*
 * Carries finished export bytes from a suggested name to a file on disk. The name is cleaned and
 * offered in the save dialog, the chosen path gets its extension, an existing file there needs the
 * user's consent, and the bytes are then written in one commit. CSV and JSON share this route and
 * reach the user only through the callbacks in Panels, so the flow runs without real dialogs when
 * other callbacks are passed. A failed write travels as an exception to the shared routine, which
 * turns it into a message and a false result.
 */
#include "Kit/Exporter.h"

#include "Support/FileSystemError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>

#include <exception>

namespace Orvane::Exporter {

namespace {

QString suffixOf(Format format)
{
    return format == Format::json ? QStringLiteral("json") : QStringLiteral("csv");
}

QString filterOf(Format format)
{
    return format == Format::json ? QStringLiteral("JSON files (*.json)")
                                  : QStringLiteral("CSV files (*.csv)");
}

// QSaveFile writes beside the target and renames over it on commit, so a failure leaves the old
// file whole; it gives a new file the default mode and a replaced one the mode it had.
void write(const QString &path, const QByteArray &bytes)
{
    // Leaving by an exception before commit() keeps the target untouched, because QSaveFile
    // discards uncommitted data when it is destroyed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(QStringLiteral("Couldn't create the file: %1").arg(file.errorString()));
    // A short count and the -1 of an error both fail here. Data still buffered can fail later, so
    // commit() is checked as well.
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting(), so the message carries the reason of the failed write.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(QStringLiteral("Couldn't write the file: %1").arg(reason));
    }
    if (!file.commit())
        throw FileSystemError(QStringLiteral("Couldn't save the file: %1").arg(file.errorString()));
}

bool save(const QByteArray &bytes, const QString &suggestedName, Format format, QWidget *parent,
          const Panels &panels)
{
    const std::optional<QString> chosen = panels.chooseFile(parent, safeFileName(suggestedName), format);
    if (!chosen || chosen->isEmpty())
        return false;
    // The extension goes on before the existence check. If the dialog returns "sales", the
    // question is about "sales.csv", the file that would really be overwritten.
    const QString path = withExtension(*chosen, format);
    if (QFileInfo::exists(path) && !panels.confirmReplace(parent, path))
        return false;
    try {
        write(path, bytes);
        return true;
    } catch (const std::exception &error) {
        panels.showFailure(parent, UserFacingError::from(error));
        return false;
    }
}

} // namespace

QString withExtension(const QString &path, Format format)
{
    // Only the part after the last dot counts, in any case. For CSV, "report.CSV" stays, "v1.2"
    // becomes "v1.2.csv" and "data.json" becomes "data.json.csv".
    if (QFileInfo(path).suffix().compare(suffixOf(format), Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + suffixOf(format);
}

QString withCSVExtension(const QString &path)
{
    return withExtension(path, Format::csv);
}

QString safeFileName(const QString &name)
{
    QString safe;
    // Remembers that characters were dropped. The dash is written only when a kept character
    // follows, so a dropped run at either end leaves none: "Q3 / sales!" gives "Q3-sales".
    bool gap = false;
    for (const QChar c : name) {
        const bool kept = c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                          c == QLatin1Char('.');
        if (kept) {
            if (gap && !safe.isEmpty())
                safe += QLatin1Char('-');
            safe += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    // Dots and dashes are stripped in any mix, since removing one can expose the other: "../tmp"
    // has become "..-tmp" by now and ends as "tmp".
    while (safe.startsWith(QLatin1Char('.')) || safe.startsWith(QLatin1Char('-')))
        safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("export") : safe;
}

std::unique_ptr<QFileDialog> saveDialog(const QString &suggestedName, QWidget *parent, Format format)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filterOf(format));
    // Helps with a name typed without any suffix; a name with a different one is completed by
    // withExtension() after the dialog closes.
    dialog->setDefaultSuffix(suffixOf(format));
    // The dialog would check the name as typed; the check happens once the extension is on.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    dialog->selectFile(withExtension(suggestedName, format));
    return dialog;
}

std::unique_ptr<QMessageBox> failureBox(const UserFacingError &error, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Couldn't save the export"));
    box->setInformativeText(error.message());
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> replaceBox(const QString &path, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("“%1” already exists. Do you want to replace it?")
                     .arg(QFileInfo(path).fileName()));
    box->setInformativeText(QStringLiteral("Replacing it overwrites its current contents."));
    box->addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Enter at once keeps the existing file.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    return box;
}

Panels Panels::standard()
{
    return {
        [](QWidget *parent, const QString &suggestedName, Format format) -> std::optional<QString> {
            const std::unique_ptr<QFileDialog> dialog = saveDialog(suggestedName, parent, format);
            if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
                return std::nullopt;
            return dialog->selectedFiles().constFirst();
        },
        [](QWidget *parent, const QString &path) {
            const std::unique_ptr<QMessageBox> box = replaceBox(path, parent);
            box->exec();
            // Only Replace has the destructive role. Escape or closing the box counts as Cancel in
            // Qt, so both give false.
            return box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole;
        },
        [](QWidget *parent, const UserFacingError &error) { failureBox(error, parent)->exec(); },
    };
}

bool saveCSV(const QString &text, const QString &suggestedName, QWidget *parent, const Panels &panels)
{
    return save(text.toUtf8(), suggestedName, Format::csv, parent, panels);
}

bool saveJSON(const QByteArray &json, const QString &suggestedName, QWidget *parent, const Panels &panels)
{
    return save(json, suggestedName, Format::json, parent, panels);
}

} // namespace Orvane::Exporter
