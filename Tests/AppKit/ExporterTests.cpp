/*
 * Runs Exporter against a temporary folder, from the chosen path to the bytes, mode and neighbours
 * of the written file. ScriptedPanels takes the place of the three dialogs a save can raise:
 * choosing a path, confirming a replacement and reporting a failure. A test sets the answers,
 * calls saveCSV() or saveJSON(), then reads what the panels recorded and what is on disk. The save
 * returns true once the file is written, and false when it is cancelled, declined or fails. The
 * real dialogs are built and inspected but never run, so nothing waits for a user.
 */
#include "KitTestSupport.h"

#include "Kit/Exporter.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A save dialog that answers with a chosen path, or cancels, and remembers what it was asked.
struct ScriptedPanels {
    // Empty means the user cancelled, which is also the state each test starts in.
    std::optional<QString> answer;
    // Yes by default, so a test that overwrites a file needs no extra setup.
    bool replace = true;
    QStringList suggestions;
    std::vector<Exporter::Format> formats;
    QStringList replaceAsked;
    std::vector<UserFacingError> failures;

    // The callbacks hold a pointer to this object, so it must outlive the returned panels. They
    // read the answers when called, not when built, so a test may change them between saves. The
    // path and replace callbacks record the request before answering, which leaves a trace even of
    // a cancelled save.
    Exporter::Panels panels()
    {
        return {[this](QWidget *, const QString &suggested, Exporter::Format format) {
                    suggestions.append(suggested);
                    formats.push_back(format);
                    return answer;
                },
                [this](QWidget *, const QString &path) {
                    replaceAsked.append(QFileInfo(path).fileName());
                    return replace;
                },
                [this](QWidget *, const UserFacingError &error) { failures.push_back(error); }};
    }
};

// Keeps the nine owner, group and other bits. On Unix Qt also reports what the current user may
// do, in separate flags, and those would spoil a comparison with a plain mode.
QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// The umask of the process for the length of one test.
class Umask {
public:
    // umask() sets the new mask and returns the old one, which the destructor puts back. Being
    // tied to scope, this also works when an ASSERT leaves the test early.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A file that won't
// open gives empty bytes, so when a test expects an empty file it is this check that tells empty
// from missing.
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
    // The extension is matched in any case and kept as typed. Another extension is not replaced
    // but added to, and a dot in a folder name does not count as one. A bare ".csv" is left alone.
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
    // Mixes both line endings, accents, a curly apostrophe, flags beyond the 16-bit range and a
    // quoted comma. Nothing may be normalised on the way to disk.
    const QString text = QStringLiteral("Country,Flag,Note\r\nCôte d’Ivoire,🇨🇮,\"a, b\"\nÅland,🇦🇽,\n");
    dialog.answer = dir.file("countries.csv");
    EXPECT_TRUE(Exporter::saveCSV(text, "countries.csv", nullptr, dialog.panels()));
    const QByteArray written = contents(dir.file("countries.csv"));
    EXPECT_EQ(written, text.toUtf8());
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    EXPECT_TRUE(dialog.failures.empty());

    dialog.answer = dir.file("empty.csv");
    // An empty text is still an export: it makes a file of zero bytes and counts as success.
    EXPECT_TRUE(Exporter::saveCSV(QString(), "empty.csv", nullptr, dialog.panels()));
    EXPECT_EQ(contents(dir.file("empty.csv")), QByteArray());

    dialog.answer = dir.file("no-extension");
    EXPECT_TRUE(Exporter::saveCSV("x\n", "x", nullptr, dialog.panels()));
    EXPECT_EQ(contents(dir.file("no-extension.csv")), QByteArray("x\n"));
}

TEST_F(ExporterTest, SavingOverAFileReplacesItWhole)
{
    // Far longer than the new text, so a write that failed to shorten the file would leave a tail
    // of old bytes.
    dir.write("report.csv", QByteArray(10000, 'o'));
    dialog.answer = dir.file("report.csv");
    EXPECT_TRUE(Exporter::saveCSV("new\n", "report.csv", nullptr, dialog.panels()));
    EXPECT_EQ(contents(dir.file("report.csv")), QByteArray("new\n"));
    EXPECT_EQ(dialog.replaceAsked, QStringList{"report.csv"});
    // Hidden entries are listed too, because a temporary file may have a name that starts with a
    // dot.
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
    // Stops here if no failure was recorded, as the next lines index the first one.
    ASSERT_EQ(dialog.failures.size(), 1u);
    EXPECT_FALSE(dialog.failures[0].message().isEmpty());
    EXPECT_FALSE(dialog.failures[0].message().contains(dir.path())) << "no user paths in the message";
    EXPECT_EQ(contents(dir.file("taken.csv/inside.txt")), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{"taken.csv"});

    // A missing parent folder is reported, not created. The failures add up, so the count goes
    // from 1 to 2.
    dialog.answer = dir.file("no/such/folder/out.csv");
    EXPECT_FALSE(Exporter::saveCSV("new\n", "out.csv", nullptr, dialog.panels()));
    EXPECT_EQ(dialog.failures.size(), 2u);
}

TEST_F(ExporterTest, TheExtensionIsAddedBeforeAnExistingFileIsReplaced)
{
    // The name typed without its extension names a file that exists once ".csv" is on.
    dir.write("report.csv", "old\n");
    dialog.answer = dir.file("report");
    dialog.replace = false;
    EXPECT_FALSE(Exporter::saveCSV("new\n", "report", nullptr, dialog.panels()));
    EXPECT_EQ(dialog.replaceAsked, QStringList{"report.csv"});
    EXPECT_EQ(contents(dir.file("report.csv")), QByteArray("old\n")) << "declined: left as it was";
    // Declining is the user's choice, not an error, so no message may appear.
    EXPECT_TRUE(dialog.failures.empty());

    dialog.replace = true;
    EXPECT_TRUE(Exporter::saveCSV("new\n", "report", nullptr, dialog.panels()));
    EXPECT_EQ(contents(dir.file("report.csv")), QByteArray("new\n"));

    // The list still holds the questions from the two saves above.
    dialog.replaceAsked.clear();
    dialog.answer = dir.file("fresh");
    EXPECT_TRUE(Exporter::saveCSV("x\n", "fresh", nullptr, dialog.panels()));
    EXPECT_TRUE(dialog.replaceAsked.isEmpty()) << "a new file asks nothing";
}

TEST_F(ExporterTest, ExportsGetTheUsualModeAndAReplacedFileKeepsItsOwn)
{
    // Fixes the mask so the result does not depend on who runs the test: 0666 without the bits of
    // 022 is 0644.
    const Umask mask(022);
    dialog.answer = dir.file("new.csv");
    ASSERT_TRUE(Exporter::saveCSV("a\n", "new.csv", nullptr, dialog.panels()));
    EXPECT_EQ(modeOf(dir.file("new.csv")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)
        << "0644 under a umask of 022, not private";

    // 0600 and 0660. The first is tighter than a new file's 0644, and the second has a group write
    // bit that the mask would strip, so neither can come from the rule for new files.
    for (const auto mode : {QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::WriteGroup}) {
        dir.write("kept.json", "{}");
        ASSERT_TRUE(QFile::setPermissions(dir.file("kept.json"), mode));
        dialog.answer = dir.file("kept.json");
        ASSERT_TRUE(Exporter::saveJSON("[1]", "kept.json", nullptr, dialog.panels()));
        EXPECT_EQ(contents(dir.file("kept.json")), QByteArray("[1]"));
        EXPECT_EQ(modeOf(dir.file("kept.json")), mode);
    }
}

TEST_F(ExporterTest, TheJSONFormHasItsOwnDialogAndExtension)
{
    // toJson() indents its output, so the comparison below would catch an export that reformatted
    // the bytes.
    const QByteArray json = QJsonDocument::fromJson(R"({"fields":{"name":"Pulse"},"locale":"en-US"})").toJson();
    dialog.answer = dir.file("listing-version-12-en-US");
    EXPECT_TRUE(Exporter::saveJSON(json, "listing-version-12-en-US.json", nullptr, dialog.panels()));
    EXPECT_EQ(dialog.formats, std::vector<Exporter::Format>{Exporter::Format::json});
    EXPECT_EQ(contents(dir.file("listing-version-12-en-US.json")), json);

    const std::unique_ptr<QFileDialog> save = Exporter::saveDialog("version", nullptr, Exporter::Format::json);
    EXPECT_EQ(save->nameFilters(), QStringList{"JSON files (*.json)"});
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("json"));
    EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite)) << "asked once, with the extension on";
}

TEST_F(ExporterTest, SuggestedNamesAreMadeSafeInOnePlace)
{
    // Separators, blanks and colons become hyphens, and a run of them becomes one: " – " turns
    // into a single "-". Leading dots and hyphens are then dropped, so "../secret" goes by way of
    // "..-secret" to "secret". Inner dots, underscores and accented letters stay. When nothing is
    // left, as with "///", the name is "export".
    const std::pair<const char *, const char *> cases[] = {
        {"listing-version-12-en-US.json", "listing-version-12-en-US.json"},
        {"listing-version-12-../../../.ssh/x.json", "listing-version-12-..-..-..-.ssh-x.json"},
        {"../secret", "secret"},
        {".hidden.csv", "hidden.csv"},
        {"a b\tc:d/e\\f", "a-b-c-d-e-f"},
        {"Schrittzähler Pro – Schritte.csv", "Schrittzähler-Pro-Schritte.csv"},
        {"under_score.keep", "under_score.keep"},
        {"///", "export"},
        {"", "export"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(Exporter::safeFileName(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;

    // The save dialog is offered the safe name, whatever the screen built.
    EXPECT_FALSE(Exporter::saveJSON("{}", "listing-version-1-../../x", nullptr, dialog.panels()));
    // No answer is set, so the save is cancelled, yet the suggestion was recorded. It carries no
    // ".json", since the extension is added to the chosen path.
    EXPECT_EQ(dialog.suggestions, QStringList{"listing-version-1-..-..-x"});
}

TEST_F(ExporterTest, TheDialogAllowsCSVFilesAndTheFailureMessageHasItsFixedTitle)
{
    // Leaving out the format means CSV.
    const std::unique_ptr<QFileDialog> save = Exporter::saveDialog("tracked-keywords", nullptr);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->nameFilters(), QStringList{"CSV files (*.csv)"});
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("csv"));

    // The error's own title does not reach the box, which has a fixed one. The second and third
    // texts are joined by a space as the informative text.
    const UserFacingError error{"Couldn't write the file", "The disk is full.", "Free some space and try again.",
                                std::nullopt};
    const std::unique_ptr<QMessageBox> box = Exporter::failureBox(error, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Couldn't save the export"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("The disk is full. Free some space and try again."));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    renderToPNG(*box, QStringLiteral("export-failure"), QSize(420, 160));

    // The full path goes in but only the file name is shown. The box does not need the file to
    // exist.
    const std::unique_ptr<QMessageBox> replace = Exporter::replaceBox(dir.file("report.csv"), nullptr);
    EXPECT_EQ(replace->text(), QStringLiteral("“report.csv” already exists. Do you want to replace it?"));
    // Cancel is the default, so pressing Return out of habit keeps the old file. The cast gives
    // both pointers the same type.
    EXPECT_EQ(static_cast<QAbstractButton *>(replace->defaultButton()), replace->button(QMessageBox::Cancel));
}

} // namespace
