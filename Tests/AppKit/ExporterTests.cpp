#include "KitTestSupport.h"

#include "Kit/Exporter.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A save dialog that answers with a chosen path, or cancels, and remembers what it was asked.
struct ScriptedPanels {
    std::optional<QString> answer;
    QStringList suggestions;
    std::vector<UserFacingError> failures;

    Exporter::Panels panels()
    {
        return {[this](QWidget *, const QString &suggested) {
                    suggestions.append(suggested);
                    return answer;
                },
                [this](QWidget *, const UserFacingError &error) { failures.push_back(error); }};
    }
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class ExporterTest : public KitTest {
protected:
    TempDir dir;
    ScriptedPanels dialog;
};

TEST(ExporterNameTest, TheFileEndsInCSV)
{
    const std::pair<const char *, const char *> cases[] = {
        {"keywords.csv", "keywords.csv"}, {"keywords.CSV", "keywords.CSV"}, {"keywords", "keywords.csv"},
        {"keywords.txt", "keywords.txt.csv"}, {"/tmp/a.b/report", "/tmp/a.b/report.csv"}, {".csv", ".csv"},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(Exporter::withCSVExtension(QString::fromUtf8(path)), QString::fromUtf8(expected)) << path;
}

TEST_F(ExporterTest, CancellingWritesNothingAndShowsNothing)
{
    EXPECT_FALSE(Exporter::saveCSV("a,b\n", "keywords-US.csv", nullptr, dialog.panels()));
    EXPECT_EQ(dialog.suggestions, QStringList{"keywords-US.csv"});
    EXPECT_TRUE(dialog.failures.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(ExporterTest, WritesTheTextAsUTF8ExactlyAsGiven)
{
    const QString text = QStringLiteral("Country,Flag,Note\r\nCôte d’Ivoire,🇨🇮,\"a, b\"\nÅland,🇦🇽,\n");
    dialog.answer = dir.file("countries.csv");
    EXPECT_TRUE(Exporter::saveCSV(text, "countries.csv", nullptr, dialog.panels()));
    const QByteArray written = contents(dir.file("countries.csv"));
    EXPECT_EQ(written, text.toUtf8());
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    EXPECT_TRUE(dialog.failures.empty());

    dialog.answer = dir.file("empty.csv");
    EXPECT_TRUE(Exporter::saveCSV(QString(), "empty.csv", nullptr, dialog.panels()));
    EXPECT_EQ(contents(dir.file("empty.csv")), QByteArray());

    dialog.answer = dir.file("no-extension");
    EXPECT_TRUE(Exporter::saveCSV("x\n", "x", nullptr, dialog.panels()));
    EXPECT_EQ(contents(dir.file("no-extension.csv")), QByteArray("x\n"));
}

TEST_F(ExporterTest, SavingOverAFileReplacesItWhole)
{
    dir.write("report.csv", QByteArray(10000, 'o'));
    dialog.answer = dir.file("report.csv");
    EXPECT_TRUE(Exporter::saveCSV("new\n", "report.csv", nullptr, dialog.panels()));
    EXPECT_EQ(contents(dir.file("report.csv")), QByteArray("new\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{"report.csv"})
        << "no temporary file left beside it";
}

TEST_F(ExporterTest, AFailedWriteShowsTheMessageAndLeavesWhatWasThere)
{
    // What stands at the chosen path cannot be replaced by a file: a folder with a file in it.
    dir.write("taken.csv/inside.txt", "kept");
    dialog.answer = dir.file("taken.csv");
    EXPECT_FALSE(Exporter::saveCSV("new\n", "taken.csv", nullptr, dialog.panels()));
    ASSERT_EQ(dialog.failures.size(), 1u);
    EXPECT_FALSE(dialog.failures[0].message().isEmpty());
    EXPECT_FALSE(dialog.failures[0].message().contains(dir.path())) << "no user paths in the message";
    EXPECT_EQ(contents(dir.file("taken.csv/inside.txt")), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{"taken.csv"});

    dialog.answer = dir.file("no/such/folder/out.csv");
    EXPECT_FALSE(Exporter::saveCSV("new\n", "out.csv", nullptr, dialog.panels()));
    EXPECT_EQ(dialog.failures.size(), 2u);
}

TEST_F(ExporterTest, TheDialogAllowsCSVFilesAndTheFailureMessageHasItsFixedTitle)
{
    const std::unique_ptr<QFileDialog> save = Exporter::saveDialog("tracked-keywords", nullptr);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->nameFilters(), QStringList{"CSV files (*.csv)"});
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("csv"));

    const UserFacingError error{"Couldn't write the file", "The disk is full.", "Free some space and try again.",
                                std::nullopt};
    const std::unique_ptr<QMessageBox> box = Exporter::failureBox(error, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Couldn't save the export"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("The disk is full. Free some space and try again."));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    renderToPNG(*box, QStringLiteral("export-failure"), QSize(420, 160));
}

} // namespace
