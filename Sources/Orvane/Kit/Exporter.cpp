#include "Kit/Exporter.h"

#include "Support/PrivateFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <exception>

namespace Orvane::Exporter {

QString withCSVExtension(const QString &path)
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0)
        return path;
    return path + QStringLiteral(".csv");
}

std::unique_ptr<QFileDialog> saveDialog(const QString &suggestedName, QWidget *parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("CSV files (*.csv)"));
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    dialog->selectFile(withCSVExtension(suggestedName));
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

Panels Panels::standard()
{
    return {
        [](QWidget *parent, const QString &suggestedName) -> std::optional<QString> {
            const std::unique_ptr<QFileDialog> dialog = saveDialog(suggestedName, parent);
            if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
                return std::nullopt;
            return dialog->selectedFiles().constFirst();
        },
        [](QWidget *parent, const UserFacingError &error) { failureBox(error, parent)->exec(); },
    };
}

bool saveCSV(const QString &text, const QString &suggestedName, QWidget *parent, const Panels &panels)
{
    const std::optional<QString> chosen = panels.chooseFile(parent, suggestedName);
    if (!chosen || chosen->isEmpty())
        return false;
    try {
        PrivateFile::writeAtomically(withCSVExtension(*chosen), text.toUtf8());
        return true;
    } catch (const std::exception &error) {
        panels.showFailure(parent, UserFacingError::from(error));
        return false;
    }
}

} // namespace Orvane::Exporter
