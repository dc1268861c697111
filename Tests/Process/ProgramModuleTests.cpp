// The programs' own modules: one of this build's version is used; one of another version, one
// stating none, one missing or one that isn't a library is refused, with a text that names it
// and says to reinstall, and nothing of the refused module is called.
#include "Support/ProgramModule.h"

#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

const QString moduleFile = QStringLiteral("liborvane-test.so");

QString built(const char *kind)
{
    return QStringLiteral(ORVANE_TEST_BINARY_DIR "/test-modules/") + QString::fromLatin1(kind);
}

TEST(ProgramModule, UsesOnlyAModuleOfThisVersionAndSaysWhichToReinstall)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QFile garbage(scratch.filePath(moduleFile));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not an ELF file");
    garbage.close();
    QTemporaryDir empty;

    const QString otherVersion = "liborvane-test.so is from another version of Orvane. Reinstall Orvane.";
    const QString damaged = "liborvane-test.so couldn't be loaded. Reinstall Orvane.";
    const struct {
        const char *name;
        QStringList directories;
        const char *entry;
        QString failure; // none when the entry is reached
    } cases[] = {
        {"this version", {built("this-version")}, "orvane_test_module_entry", {}},
        // The first folder that has the file is the one used, even when another has a good one.
        {"another version", {built("other-version"), built("this-version")}, "orvane_test_module_entry", otherVersion},
        {"no version stated", {built("no-version")}, "orvane_test_module_entry", otherVersion},
        {"missing", {empty.path()}, "orvane_test_module_entry",
         "liborvane-test.so is missing from this copy of Orvane. Reinstall Orvane."},
        {"not a library", {scratch.path()}, "orvane_test_module_entry", damaged},
        {"without the entry asked for", {built("this-version")}, "orvane_no_such_entry", damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramModule module(moduleFile, c.directories);
        // Asked twice: the second answer is the first one, not a crash or a retry's success.
        for (int round = 0; round < 2; ++round) {
            using Entry = int();
            Entry *entry = module.entry<Entry>(c.entry);
            if (c.failure.isEmpty()) {
                ASSERT_NE(entry, nullptr) << module.failure();
                EXPECT_EQ(entry(), 42);
                EXPECT_EQ(module.failure(), "");
            } else {
                EXPECT_EQ(entry, nullptr);
                EXPECT_EQ(module.failure(), c.failure);
            }
        }
    }
}

} // namespace
