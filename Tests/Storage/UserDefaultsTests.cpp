/*
 * Checks UserDefaults against real files: a test takes a handle, changes values through it or
 * rewrites the file behind its back, and compares what the handle answers with the bytes on disk.
 * set() can return before its change is saved, so a test flushes or waits for the background save
 * before it reads the file for that change. The fixture tests work in a temporary config folder of
 * their own, while the quit and crash tests open an explicit path with atPath(). The quit tests
 * start this same program again, with environment variables that turn the test body into the
 * writer whose ending is observed. The save delay is shared by the whole process, so a test that
 * changes it in the main program sets 300 ms again before it ends.
 */
#include "Storage/UserDefaults.h"

#include "Support/CountingFiles.h"
#include "Support/HostileFiles.h"
#include "Support/KillLoop.h"
#include "Support/LockHolder.h"
#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>
#include <stdexcept>
#include <unistd.h>

using Orvane::JSONValue;
using Orvane::UserDefaults;
using Orvane::UserDefaultsError;
using Orvane::Testing::CountingFiles;
using Orvane::Testing::FifoGuard;
using Orvane::Testing::Hostile;
using Orvane::Testing::HostilePath;
using Orvane::Testing::isRegularFile;
using Orvane::Testing::nameOf;
using Orvane::Testing::KillLoop;
using Orvane::Testing::LockHolder;
using Orvane::Testing::ScopedEnv;
using Orvane::Testing::spinEventLoop;
using Orvane::Testing::TempDir;
using Orvane::Testing::waitUntil;
using Orvane::Testing::writeFile;

namespace {

// Read and write for the owner alone, 0600 in Unix terms. In Qt's flags that is 0x4000 | 0x2000 =
// 0x6000.
constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Replaces the file the way another process would, without going through the object.
void writeBehindTheBack(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes a temporary file and renames it over the path in commit(), so the path ends
    // up naming a different file and no reader sees half of the bytes. A failed ASSERT only leaves
    // this helper: the calling test goes on with the old file.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

// A file that can't be opened and an empty file both give empty bytes, so callers can't tell the
// two apart.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The warnings logged while it lives.
class WarningLog {
public:
    // Qt takes a plain function pointer as its message handler, so the recorded lines have to be
    // static rather than belong to the object. Two logs alive at once would therefore share one
    // list, and the first to go would empty it for both.
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::record)) {}
    ~WarningLog()
    {
        // The old handler goes back before the list is cleared, so messages logged from then on
        // are no longer directed here and the next log starts empty.
        qInstallMessageHandler(m_previous);
        const std::lock_guard guard(mutex());
        lines().clear();
    }
    QStringList warnings() const
    {
        // The lock is needed because saves run on another thread, which may log a warning while
        // the test reads the list. The list is returned as a copy, so the caller can use it after
        // the lock is released.
        const std::lock_guard guard(mutex());
        return lines();
    }

private:
    static std::mutex &mutex()
    {
        static std::mutex lock;
        return lock;
    }
    static QStringList &lines()
    {
        static QStringList recorded;
        return recorded;
    }
    static void record(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Other kinds of message are dropped: they are neither recorded nor passed to the previous
        // handler, so they don't show while a log lives.
        if (type != QtWarningMsg)
            return;
        const std::lock_guard guard(mutex());
        lines().append(message);
    }
    QtMessageHandler m_previous;
};

// Hidden files beside the domain's file: its lock and any temporary files.
QStringList hiddenFiles(const QString &folder)
{
    // The name filter asks for a leading dot: ".killed.json.Ab12Cd" would be listed,
    // "killed.json.lock" would not. QDir leaves dot files out unless Hidden is given, so without
    // that flag the list would be empty.
    return QDir(folder).entryList({QStringLiteral(".*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// The order of the members matters: m_config is initialised from m_dir's path, so m_dir must be
// declared first. They are destroyed in reverse, so the variable's guard goes while the folder
// object still exists. gtest builds a new fixture for each test, so no settings file carries over.
class UserDefaultsTest : public ::testing::Test {
protected:
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.path().toUtf8()};
};

TEST_F(UserDefaultsTest, KeepsTypedValuesInAPrivateFilePerSuite)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("app.test.suite"));
    const QString folder = m_dir.file(QStringLiteral("Orvane"));
    EXPECT_EQ(defaults->filePath(), folder + QStringLiteral("/app.test.suite.json"));
    EXPECT_EQ(UserDefaults::standard()->filePath(),
              folder + QLatin1Char('/') + UserDefaults::applicationIdentifier() + ".json");

    const JSONValue record = JSONValue::object({{"name", "Draft"}, {"count", 3}});
    EXPECT_TRUE(defaults->set(QStringLiteral("flag"), JSONValue(true)));
    EXPECT_TRUE(defaults->set(QStringLiteral("record"), record));
    // An empty optional stands for "no value": the call succeeds, but the key appears neither in
    // memory nor in the file, as the checks below show.
    EXPECT_TRUE(defaults->set(QStringLiteral("gone"), std::optional<JSONValue>()));
    defaults->flush();

    const JSONValue onDisk = JSONValue::parse(readFile(defaults->filePath()));
    EXPECT_EQ(onDisk, JSONValue::object({{"flag", true}, {"record", record}}));
    EXPECT_EQ(defaults->value(QStringLiteral("flag")), JSONValue(true));
    EXPECT_FALSE(defaults->contains(QStringLiteral("gone")));
    EXPECT_EQ(defaults->keys(), (QStringList{"flag", "record"}));

    // Qt reports the owner's rights in 0x7000, the current user's in 0x0700, the group's in 0x0070
    // and everyone else's in 0x0007. The mask drops the current user's digit, which depends on who
    // runs the test. What remains must be 0x6000 for the file and, with the right to enter it,
    // 0x7000 for the folder.
    EXPECT_EQ(QFile::permissions(defaults->filePath()) & 0x7077, ownerOnly);
    EXPECT_EQ(QFile::permissions(folder) & 0x7077, ownerOnly | QFileDevice::ExeOwner);
    // One object per file within the process, so observers see every writer.
    EXPECT_EQ(UserDefaults::suite(QStringLiteral("app.test.suite")), defaults);
}

TEST_F(UserDefaultsTest, RefusesSuiteNamesThatAreNotPlainFileNames)
{
    // The suite name becomes part of a file name, so "../escape" would otherwise lead out of the
    // settings folder. The list covers the empty name, leading dots, both kinds of slash and a
    // space; the name accepted below shows that dots further in and digits are fine.
    for (const char *name : {"", ".hidden", "../escape", "a/b", "a b", "..", "a\\b"})
        EXPECT_THROW(UserDefaults::suite(QString::fromUtf8(name)), UserDefaultsError) << name;
    EXPECT_NO_THROW(UserDefaults::suite(QStringLiteral("app.x.workspace.123")));
}

TEST_F(UserDefaultsTest, ConfigFolderFallsBackToHome)
{
    ScopedEnv home("HOME", m_dir.file(QStringLiteral("home")).toUtf8());
    // The variable is set but empty, which must count as not set. Otherwise the folder would be
    // built from an empty prefix instead of HOME. This guard covers the fixture's value until the
    // test ends.
    ScopedEnv config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(UserDefaults::directory(), m_dir.file(QStringLiteral("home/.config/Orvane")));
    // The test never creates this folder itself, so asking for the directory must have made it.
    EXPECT_TRUE(QFileInfo(UserDefaults::directory()).isDir());
}

TEST_F(UserDefaultsTest, ReReadsAFileAnotherWriterReplaced)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("shared"));
    ASSERT_TRUE(defaults->set(QStringLiteral("storefront"), JSONValue("US")));
    int changes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++changes; });

    // Same length as before, written at once: only the file's identity and times differ.
    writeBehindTheBack(defaults->filePath(), R"({"storefront":"GB"})");
    EXPECT_EQ(defaults->value(QStringLiteral("storefront")), JSONValue("GB"));
    // The second read finds the file as the first one left it, so it must add no further signal to
    // the count awaited below.
    EXPECT_EQ(defaults->value(QStringLiteral("storefront")), JSONValue("GB"));
    // The signal for a change found by reading comes some time after the read, not within it, so
    // the count has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));

    // An in-place rewrite is seen too.
    writeFile(defaults->filePath(), R"({"storefront":"DE"})");
    EXPECT_EQ(defaults->value(QStringLiteral("storefront")), JSONValue("DE"));
    EXPECT_TRUE(waitUntil([&] { return changes == 2; }));

    // The other writer deleting the file empties the domain.
    QFile::remove(defaults->filePath());
    EXPECT_FALSE(defaults->contains(QStringLiteral("storefront")));
    EXPECT_TRUE(waitUntil([&] { return changes == 3; }));
}

TEST_F(UserDefaultsTest, ReadingNeverSignalsTheChangeItFindsButItIsAnnouncedOnce)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("reader"));
    ASSERT_TRUE(defaults->set(QStringLiteral("a"), JSONValue(1)));
    int changes = 0;
    std::vector<JSONValue> seen;
    // The connection names no receiver object, so the lambda runs directly in the thread that
    // emits the signal.
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] {
        ++changes;
        // An observer reads in its handler; that read must not signal again.
        seen.push_back(defaults->value(QStringLiteral("a")).value_or(JSONValue()));
    });

    struct Read {
        const char *label;
        std::function<void()> read;
    };
    // One entry for each reading method, since any of them may be the first to notice that the
    // file was replaced. They all go through the same round below.
    const Read reads[] = {
        {"value", [&] { defaults->value(QStringLiteral("a")); }},
        {"contains", [&] { defaults->contains(QStringLiteral("a")); }},
        {"keys", [&] { defaults->keys(); }},
        {"dictionary", [&] { defaults->dictionary(); }},
        {"damagedFile", [&] { defaults->damagedFile(); }},
    };
    std::vector<JSONValue> written;
    for (const Read &r : reads) {
        SCOPED_TRACE(r.label);
        // The size is taken before the new element is added, so the rounds store 2, 3, 4, 5 and 6.
        // Each differs from the value before it, starting from the 1 set above; an equal value
        // would be no change and the round would wait in vain.
        written.emplace_back(int(written.size()) + 2);
        writeBehindTheBack(defaults->filePath(),
                           QByteArray(R"({"a":)") + written.back().serialize() + '}');
        r.read();
        // In the first round one value has been written, so the count must still be 0 right after
        // the read and reach 1 only in the wait below. In the second it must go from 1 to 2, and
        // so on.
        EXPECT_EQ(changes, int(written.size()) - 1) << "the read itself signalled";
        EXPECT_TRUE(waitUntil([&] { return changes == int(written.size()); }));
    }
    spinEventLoop(50); // room for a second signal of the last change, which must not come
    EXPECT_EQ(changes, int(std::size(reads)));
    // Equal lists show that the handler ran once per rewrite, in order, and that it already saw
    // the new value when it ran.
    EXPECT_EQ(seen, written);
}

TEST_F(UserDefaultsTest, WritesMergeWithWhatAnotherWriterStored)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("merge"));
    ASSERT_TRUE(defaults->set(QStringLiteral("mine"), JSONValue(1)));
    // The other writer keeps "mine" and adds a key this handle has not read yet.
    writeBehindTheBack(defaults->filePath(), R"({"mine":1,"agent":"ran"})");

    // The save must take in the file as it is now and change only its own key. Writing out what
    // the handle last knew would give {"mine":2} and lose "agent".
    ASSERT_TRUE(defaults->set(QStringLiteral("mine"), JSONValue(2)));
    defaults->flush();
    EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())),
              JSONValue::object({{"mine", 2}, {"agent", "ran"}}));
}

TEST_F(UserDefaultsTest, KeepsADamagedFileAsideAndStartsEmpty)
{
    struct Case {
        const char *label;
        QByteArray bytes;
    };
    // Three ways to be unusable: the text breaks off, the text is valid JSON but its root is an
    // array, and a string holds the byte 0xFF, which never occurs in UTF-8.
    const Case cases[] = {
        {"truncated", R"({"storefront":"US","myApps":[)"},
        {"not an object", R"(["US"])"},
        {"invalid UTF-8", "{\"name\":\"\xff\"}"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The counter gives the suites damaged1, damaged2 and damaged3, so no case inherits the
        // handle or the kept copy of the one before.
        const auto defaults = UserDefaults::suite(QStringLiteral("damaged%1").arg(++n));
        writeFile(defaults->filePath(), c.bytes);

        // This first read is what finds the damage. The truncated bytes do contain a "storefront"
        // entry, yet the answer is no: nothing is salvaged from a file that fails to parse.
        EXPECT_FALSE(defaults->contains(QStringLiteral("storefront")));
        const std::optional<QString> kept = defaults->damagedFile();
        ASSERT_TRUE(kept.has_value());
        EXPECT_TRUE(kept->startsWith(defaults->filePath() + ".damaged-")) << kept->toStdString();
        EXPECT_EQ(readFile(*kept), c.bytes);
        EXPECT_FALSE(defaults->lastError().isEmpty());

        // New values go to a fresh file; the damaged copy is never overwritten.
        ASSERT_TRUE(defaults->set(QStringLiteral("storefront"), JSONValue("FR")));
        defaults->flush();
        EXPECT_EQ(readFile(*kept), c.bytes);
        EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())),
                  JSONValue::object({{"storefront", "FR"}}));
    }
}

TEST_F(UserDefaultsTest, SecondDamageIsKeptBesideTheFirst)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("twice"));
    writeFile(defaults->filePath(), "first{");
    // damagedFile() looks at the file itself, so no other read is needed first. value() throws if
    // no copy was kept, which fails the test here rather than at a later comparison.
    const QString first = defaults->damagedFile().value();
    writeFile(defaults->filePath(), "second{");
    const QString second = defaults->damagedFile().value();
    // Both copies are made moments apart within one test, so the names must differ even then, or
    // the second copy would take the place of the first.
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(first), "first{");
    EXPECT_EQ(readFile(second), "second{");
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsNeverReplaced)
{
    // Permission bits don't keep root from reading, so the file would be readable after all and
    // the test would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const auto defaults = UserDefaults::suite(QStringLiteral("locked"));
    writeFile(defaults->filePath(), R"({"keep":true})");
    // The file can still be written, only not read. A save could thus replace it without any error
    // from the system, so the refusal has to come from the failed read.
    QFile::setPermissions(defaults->filePath(), QFileDevice::WriteOwner);

    EXPECT_FALSE(defaults->set(QStringLiteral("other"), JSONValue(1)));
    // The rights are restored first because readFile() would otherwise return empty bytes,
    // whatever the file holds.
    QFile::setPermissions(defaults->filePath(), ownerOnly);
    EXPECT_EQ(readFile(defaults->filePath()), R"({"keep":true})");
    // The earlier failure must not stick: once the file can be read again, the same handle returns
    // its contents.
    EXPECT_EQ(defaults->value(QStringLiteral("keep")), JSONValue(true));
}

TEST_F(UserDefaultsTest, AFileThatCannotBeOpenedIsLeftAlone)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("folder"));
    // A folder now stands where the settings file belongs. The inner folder serves as a marker: it
    // would be missing below if the outer one had been removed, replaced or moved aside.
    ASSERT_TRUE(QDir().mkpath(defaults->filePath() + "/inside"));
    EXPECT_FALSE(defaults->contains(QStringLiteral("a")));
    // Something that can't be read as a file is not a damaged file, so no copy is reported,
    // although lastError() must say something.
    EXPECT_FALSE(defaults->damagedFile().has_value());
    EXPECT_FALSE(defaults->set(QStringLiteral("a"), JSONValue(1)));
    EXPECT_FALSE(defaults->lastError().isEmpty());
    EXPECT_TRUE(QFileInfo(defaults->filePath() + "/inside").isDir());
}

TEST_F(UserDefaultsTest, AFIFOOrADeviceIsRefusedWithoutWaitingAndTheProgramGoesOn)
{
    for (const Hostile kind : {Hostile::Fifo, Hostile::Device, Hostile::LinkToDevice}) {
        SCOPED_TRACE(nameOf(kind));
        const auto defaults = UserDefaults::suite(QStringLiteral("hostile%1").arg(int(kind)));
        HostilePath hostile;
        // Some kinds may be impossible to create where the test runs. Such a case is reported and
        // skipped, and the remaining kinds are still tried.
        if (!hostile.make(kind, defaults->filePath(), m_dir.file("user"))) {
            std::printf("skipped: %s: %s\n", nameOf(kind), hostile.skipReason);
            continue;
        }
        const WarningLog log;
        // An ordinary open of a FIFO for reading blocks until some process opens it for writing. A
        // settings read that did this would hang here, which is what fired() is asked about after
        // the flush.
        const FifoGuard guard(defaults->filePath(), 20);
        EXPECT_FALSE(defaults->contains(QStringLiteral("a")));
        // Kept in memory, never written over what is there.
        EXPECT_FALSE(defaults->set(QStringLiteral("a"), JSONValue(1)));
        EXPECT_EQ(defaults->value(QStringLiteral("a")), JSONValue(1));
        defaults->flush();
        EXPECT_FALSE(guard.fired()) << "the settings read waited on the FIFO";
        EXPECT_FALSE(isRegularFile(defaults->filePath()));
        // The warnings are joined because the text may come in any one of them; neither their
        // number nor their order is checked.
        EXPECT_TRUE(log.warnings().join('\n').contains("not a regular file"))
            << log.warnings().join('\n').toStdString();
        hostile.expectUntouched();
    }
}

TEST_F(UserDefaultsTest, ALinkedSettingsFileIsReadAndWrittenThroughItsLink)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("linked"));
    writeFile(m_dir.file("dotfiles/linked.json"), R"({"theme":"dark"})");
    // The first argument is the file pointed to, the second the link to create. The link takes the
    // place where the handle expects its settings file.
    ASSERT_TRUE(QFile::link(m_dir.file("dotfiles/linked.json"), defaults->filePath()));
    EXPECT_EQ(defaults->value(QStringLiteral("theme")), JSONValue("dark"));
    EXPECT_TRUE(defaults->set(QStringLiteral("size"), JSONValue(2)));
    defaults->flush();
    // A save that renamed its new file onto this path would replace the link with a regular file
    // and leave the linked one with the old contents. Both ends are checked: the link is still a
    // link, and the file behind it has the merged values.
    EXPECT_TRUE(QFileInfo(defaults->filePath()).isSymLink());
    EXPECT_EQ(JSONValue::parse(readFile(m_dir.file("dotfiles/linked.json"))),
              JSONValue::object({{"theme", "dark"}, {"size", 2}}));
}

TEST_F(UserDefaultsTest, RemovingThePersistentDomainDeletesItsFiles)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("doomed"));
    // Starting from a damaged file gives the domain a second file, the kept copy, so the removal
    // has more to delete than the settings file.
    writeFile(defaults->filePath(), "broken");
    ASSERT_TRUE(defaults->damagedFile().has_value());
    ASSERT_TRUE(defaults->set(QStringLiteral("a"), JSONValue(1)));
    // The sibling's name begins with the same word, so a removal that matched "doomed*" too
    // broadly would take its files as well.
    const auto sibling = UserDefaults::suite(QStringLiteral("doomed.sibling"));
    ASSERT_TRUE(sibling->set(QStringLiteral("b"), JSONValue(2)));
    sibling->flush();

    int changes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++changes; });
    EXPECT_TRUE(defaults->removePersistentDomain());
    // Unlike a change found by reading, this one is signalled before the call returns, so there is
    // nothing to wait for.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(defaults->keys().isEmpty());
    EXPECT_FALSE(defaults->damagedFile().has_value());
    // The lock files stay (a lock file is never deleted, or two writers could hold "it").
    const QStringList left =
        QDir(UserDefaults::directory()).entryList({QStringLiteral("doomed*.json*")}, QDir::Files);
    // entryList() sorts by name by default, which fixes this order. Missing from it are
    // doomed.json and its damaged copy, the two kinds of file the removal has to delete.
    EXPECT_EQ(left, (QStringList{QStringLiteral("doomed.json.lock"),
                                 QStringLiteral("doomed.sibling.json"),
                                 QStringLiteral("doomed.sibling.json.lock")}));
    EXPECT_EQ(sibling->value(QStringLiteral("b")), JSONValue(2));
}

TEST_F(UserDefaultsTest, SignalsOnlyRealChanges)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("quiet"));
    int changes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++changes; });
    ASSERT_TRUE(defaults->set(QStringLiteral("n"), JSONValue(1)));
    ASSERT_TRUE(defaults->set(QStringLiteral("n"), JSONValue(1)));
    ASSERT_TRUE(defaults->remove(QStringLiteral("absent")));
    // Only the first set changed anything. Storing an equal value and removing an absent key both
    // succeed, but stay silent.
    EXPECT_EQ(changes, 1);
    // A number and its text are different values.
    ASSERT_TRUE(defaults->set(QStringLiteral("n"), JSONValue("1")));
    EXPECT_EQ(changes, 2);
}

TEST_F(UserDefaultsTest, ConcurrentWritersInOneProcessLoseNothing)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("threads"));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // The handle and t are captured by value: the thread runs on after this pass of the loop,
        // when a reference to t would already show another number or none at all.
        threads.emplace_back(QThread::create([defaults, t] {
            for (int i = 0; i < 10; ++i)
                defaults->set(QStringLiteral("k%1.%2").arg(t).arg(i), JSONValue(i));
        }));
        threads.back()->start();
    }
    // Each thread must have finished before its unique_ptr goes, since destroying a QThread that
    // is still running ends the program. It also means that the flush below sees every change.
    for (auto &thread : threads)
        thread->wait();
    defaults->flush();
    // Four threads with ten keys each, from k0.0 to k3.9, make 40 different keys, so a lower count
    // means that a write was lost.
    EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())).count(), 40u);
}

TEST_F(UserDefaultsTest, ObserversHearOfWritesByOthersWithoutAsking)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("watched"));
    ASSERT_TRUE(defaults->set(QStringLiteral("lastSync"), JSONValue(1)));
    // The count is atomic because the lambda runs in whichever thread emits the signal, while the
    // test reads it here.
    std::atomic<int> changes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++changes; });
    // Lets events already queued by the first set be delivered before the file is replaced.
    QCoreApplication::processEvents();

    writeBehindTheBack(defaults->filePath(), R"({"lastSync":2})");
    // No method of the handle is called after the replacement, so the signal can only come from
    // the handle noticing the file by itself.
    EXPECT_TRUE(waitUntil([&] { return changes > 0; }));
    EXPECT_EQ(changes, 1);
}

TEST_F(UserDefaultsTest, WritesRemoveTemporaryFilesThatKilledWritersLeft)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("swept"));
    const QDir folder(UserDefaults::directory());
    // The names to sweep are a dot, the settings file's name, another dot and exactly six letters
    // or digits.
    const QStringList leftovers{".swept.json.Ab12Cd", ".swept.json.000000", ".swept.json.zzzzzz"};
    // Each of these misses that form by one detail: five or seven characters at the end, no
    // leading dot, a hyphen among the six, another domain, an X where a dot belongs, a second
    // leading dot, or a four-letter ending. The X would slip through a pattern whose dot matches
    // any character, and the double dot through one not tied to the start of the name.
    const QStringList unrelated{".swept.json.Ab12C",   ".swept.json.Ab12Cde", "swept.json.Ab12Cd",
                                ".swept.json.Ab-2Cd",  ".other.json.Ab12Cd",  ".swept.jsonXAb12Cd",
                                "..swept.json.Ab12Cd", ".swept.json.lock"};
    const auto plant = [&](const QStringList &names) {
        for (const QString &name : names)
            writeFile(folder.filePath(name), R"({"token":"old"})");
    };
    plant(leftovers);
    plant(unrelated);

    ASSERT_TRUE(defaults->set(QStringLiteral("a"), JSONValue(1)));
    defaults->flush();
    for (const QString &name : leftovers)
        EXPECT_FALSE(folder.exists(name)) << name.toStdString();
    for (const QString &name : unrelated)
        EXPECT_TRUE(folder.exists(name)) << name.toStdString();

    // Removing the domain takes them too.
    plant(leftovers);
    // No value is set after the second planting, so the removal has to sweep the files itself.
    ASSERT_TRUE(defaults->removePersistentDomain());
    for (const QString &name : leftovers)
        EXPECT_FALSE(folder.exists(name)) << name.toStdString();
}

TEST_F(UserDefaultsTest, ALockFileLeftByAKilledWriterDoesNotHoldUpTheNextWrite)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("stale"));
    const QString lockFile = defaults->filePath() + QStringLiteral(".lock");
    // What writers killed while taking their lock left: an empty file, or one with their id.
    for (const QByteArray &left : {QByteArray(), QByteArray("4242\nhost\nOrvane\n")}) {
        writeFile(lockFile, left);
        const WarningLog log;
        // The value is the length of the leftover, 0 for the empty file and 5 + 5 + 7 = 17 for the
        // other. The rounds thus store different numbers, and the second can't pass on what the
        // first one wrote.
        ASSERT_TRUE(defaults->set(QStringLiteral("n"), JSONValue(left.size())));
        defaults->flush();
        // A writer that took the mere existence of the lock file for a held lock would wait and
        // then warn. The empty list shows that the leftover counted for nothing.
        EXPECT_EQ(log.warnings(), QStringList()) << log.warnings().join("; ").toStdString();
        EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())),
                  JSONValue::object({{"n", int(left.size())}}));
    }
}

TEST_F(UserDefaultsTest, AWriteWaitsForAnotherProcessAndPastTwoSecondsWritesAnyway)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("contended"));
    ASSERT_TRUE(defaults->set(QStringLiteral("n"), JSONValue(0)));
    const QString lockFile = defaults->filePath() + QStringLiteral(".lock");
    {
        // This lock is given up in time, so it costs the save only a wait: the value is written
        // under the lock and no warning is logged.
        LockHolder holder(lockFile, 0.3);
        const WarningLog log;
        ASSERT_TRUE(defaults->set(QStringLiteral("n"), JSONValue(1)));
        defaults->flush();
        EXPECT_EQ(log.warnings(), QStringList()) << log.warnings().join("; ").toStdString();
    }
    {
        LockHolder holder(lockFile);
        const WarningLog log;
        QElapsedTimer clock;
        clock.start();
        // Dropping the user's change would be worse than racing a stuck writer.
        ASSERT_TRUE(defaults->set(QStringLiteral("n"), JSONValue(2)));
        defaults->flush();
        // flush() returns only when the save is done, so the time measured includes the whole wait
        // for the lock. Less than 2000 ms would mean that the save gave up early or didn't heed
        // the lock.
        EXPECT_GE(clock.elapsed(), 2000);
        // Exactly one warning is demanded with ASSERT, because first() on an empty list is not
        // allowed.
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings().first().contains("without its lock"));
    }
    EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())), JSONValue::object({{"n", 2}}));
}

// A change is there at once for every reader, and what follows it goes into the same save,
// made on the saver's thread: a writer holding the lock holds up only that thread.
TEST_F(UserDefaultsTest, ChangesLandAtOnceAndOneBackgroundSaveWritesThem)
{
    CountingFiles files;
    const auto defaults = UserDefaults::suite(QStringLiteral("typed"));
    ASSERT_TRUE(defaults->set(QStringLiteral("kept"), JSONValue(true)));
    // This flush saves on the test's own thread. It is the one write that the per-thread counts
    // near the end still expect there.
    defaults->flush();
    int changes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++changes; });
    writeBehindTheBack(defaults->filePath(), R"({"kept":true,"agent":"ran"})");
    // synchronize() takes in the other writer's file and signals before it returns, so the count
    // is 1 without waiting. The changes below then start from a known state.
    defaults->synchronize();
    ASSERT_EQ(changes, 1);
    const int before = files.writes();

    // From here until open() no save may get through, which keeps the changes below together for a
    // single save and lets the test show that neither set() nor value() waits for the disk.
    files.close();
    const QString typed = QStringLiteral("habit tracker");
    // The prefixes grow from "h" to the full 13 characters, as if typed. Each differs from the one
    // before, so each is a change of its own.
    for (qsizetype length = 1; length <= typed.size(); ++length) {
        ASSERT_TRUE(defaults->set(QStringLiteral("query"), JSONValue(typed.left(length))));
        EXPECT_EQ(defaults->value(QStringLiteral("query")), JSONValue(typed.left(length)));
    }
    ASSERT_TRUE(defaults->remove(QStringLiteral("kept")));
    EXPECT_FALSE(defaults->contains(QStringLiteral("kept")));
    // One signal from synchronize(), 13 from the prefixes and one from removing "kept" make 15,
    // all given while nothing has been written yet.
    EXPECT_EQ(changes, 1 + int(typed.size()) + 1);
    EXPECT_EQ(files.writes(), before);
    files.open();

    ASSERT_TRUE(files.waitForWritesAbove(before));
    const auto self = std::this_thread::get_id();
    // The total has grown by a save, but this thread's count has not, so that save was made on
    // another thread. The same holds for the lock.
    EXPECT_EQ(files.writesOn(self), 1) << "only the first flush";
    EXPECT_EQ(files.locksOn(self), 1);
    spinEventLoop(50); // room for a second save, which must not come
    EXPECT_EQ(files.writes(), before + 1);
    // Merged with the other writer's change as the single save found it.
    EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())),
              JSONValue::object({{"agent", "ran"}, {"query", typed}}));
}

// A value the other program wrote after ours, before ours was saved, is the newer one.
TEST_F(UserDefaultsTest, AnotherWritersLaterChangeOfAPendingKeyWins)
{
    // With a delay of an hour neither change is saved by itself, so the other writer's file is
    // certain to land before the flush.
    UserDefaults::setSaveDelay(std::chrono::hours(1));
    const auto defaults = UserDefaults::suite(QStringLiteral("later"));
    ASSERT_TRUE(defaults->set(QStringLiteral("mine"), JSONValue(1)));
    ASSERT_TRUE(defaults->set(QStringLiteral("shared"), JSONValue("ours")));
    writeBehindTheBack(defaults->filePath(), R"({"shared":"theirs"})");
    defaults->flush();
    // The delay is static and would otherwise stay at an hour for the tests that run after this
    // one in the same process.
    UserDefaults::setSaveDelay(std::chrono::milliseconds(300));
    EXPECT_EQ(defaults->value(QStringLiteral("shared")), JSONValue("theirs"));
    // The merge goes key by key. "mine" is missing from the other writer's file and is kept as
    // pending, while "shared" was written there later and replaces ours.
    EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())),
              JSONValue::object({{"mine", 1}, {"shared", "theirs"}}));
}

// The program quits the ordinary way while its change still waits for the save, whose delay
// never ends: quitting saves it. The handle is never destroyed, so only the quit can.
TEST(UserDefaultsQuit, APendingChangeIsOnDiskAfterANormalQuit)
{
    // The same test body plays two parts: with the variable set it is the writer, and without it
    // the parent that starts the writer and checks the file.
    const QByteArray writerPath = qgetenv("ORVANE_QUIT_WRITER");
    if (!writerPath.isEmpty()) {
        UserDefaults::setSaveDelay(std::chrono::hours(1));
        auto *handle = new std::shared_ptr<UserDefaults>(
            UserDefaults::atPath(QString::fromUtf8(writerPath)));
        (*handle)->set(QStringLiteral("lastKeywordQuery"), JSONValue("habit tracker"));
        // quit() has no effect before the event loop runs, so the call is queued and carried out
        // once exec() has started.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        QCoreApplication::exec();
        // _exit() skips static destructors, exit handlers and the flushing of stdio buffers. The
        // first two must not get a chance to save the change, but the buffered output has to be
        // written by hand.
        std::fflush(stdout);
        ::_exit(0);
    }

    TempDir dir;
    const QString path = dir.file(QStringLiteral("quit.json"));
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_QUIT_WRITER"), path);
    writer.setProcessEnvironment(environment);
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    // The filter matches both quit tests. gtest runs them in the order they are defined unless
    // told to shuffle, so the child ends in this one before it reaches the next.
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=UserDefaultsQuit.*")});
    // The wait of a minute is far shorter than the child's save delay of an hour, so a file saved
    // by the ordinary timer can't make the test pass.
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(JSONValue::parse(readFile(path)),
              JSONValue::object({{"lastKeywordQuery", "habit tracker"}}));
}

// A change made just before the program ends reaches the file: when main returns (the mains end
// saving) with its save under way or still waiting, and when the program exits from elsewhere
// while it waits (at exit). The handle is held by a static, as long-lived objects hold theirs, so
// it goes with the program's statics. Several programs end at once, round after round, so that
// the ends fall at every point of a save. (An exit() in the middle of a save is not a way our
// programs end: statics made after the handle, simdjson's among them, would go before the save
// is joined.)
TEST(UserDefaultsQuit, AChangeRightBeforeTheEndReachesTheFile)
{
    const QByteArray writerPath = qgetenv("ORVANE_END_WRITER");
    if (!writerPath.isEmpty()) {
        const QByteArray how = qgetenv("ORVANE_END_HOW");
        // "waiting" sets a delay that can't run out during the test, so only the end of the
        // program can save. "saving" sets none, so the save may already be under way when main
        // returns.
        UserDefaults::setSaveDelay(how.endsWith("waiting") ? std::chrono::milliseconds(std::chrono::hours(1))
                                                           : std::chrono::milliseconds(0));
        // The static is initialised here, on the only pass through this code in the child, and
        // destroyed when the program runs down its statics.
        static const std::shared_ptr<UserDefaults> handle =
            UserDefaults::atPath(QString::fromUtf8(writerPath));
        handle->set(QStringLiteral("lastKeywordQuery"), JSONValue(QString::fromUtf8(qgetenv("ORVANE_END_VALUE"))));
        // "exit-waiting" ends the program from inside the test: main never returns, but exit
        // handlers and static destructors still run. The other two return, so gtest finishes and
        // main ends in the usual way.
        if (how.startsWith("exit"))
            std::exit(0);
        return;
    }

    TempDir dir;
    const QStringList hows{"exit-waiting", "return-saving", "return-waiting"};
    for (int round = 0; round < 5; ++round) {
        // QProcess can be neither copied nor moved, so the vector holds pointers. All three
        // writers are started before the first is waited for, which makes them compete as they
        // end.
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const QString &how : hows) {
            const QString path = dir.file(how + ".json");
            auto writer = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ORVANE_END_WRITER"), path);
            environment.insert(QStringLiteral("ORVANE_END_HOW"), how);
            // The file of each way of ending is reused in every round, so the value carries the
            // round: if round 2 saved nothing, the file would still say "query 1" and the
            // comparison would fail.
            environment.insert(QStringLiteral("ORVANE_END_VALUE"), QStringLiteral("query %1").arg(round));
            writer->setProcessEnvironment(environment);
            // Only the error output is passed through. The child's gtest report on standard output
            // stays out of the parent's.
            writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_filter=UserDefaultsQuit.AChangeRightBeforeTheEndReachesTheFile")});
            writers.push_back(std::move(writer));
        }
        // The writers were added in the order of the names, so the same index finds the way of
        // ending that belongs to a process.
        for (size_t index = 0; index < writers.size(); ++index) {
            QProcess &writer = *writers[index];
            const QString how = hows[qsizetype(index)];
            ASSERT_TRUE(writer.waitForFinished(120000)) << how.toStdString();
            EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit) << how.toStdString();
            EXPECT_EQ(writer.exitCode(), 0) << how.toStdString();
            EXPECT_EQ(JSONValue::parse(readFile(dir.file(how + ".json"))),
                      JSONValue::object({{"lastKeywordQuery", QStringLiteral("query %1").arg(round)}}))
                << how.toStdString() << " in round " << round;
        }
    }
}

TEST(UserDefaultsCrash, AKilledWriterLeavesTheLastOrNextWriteAndNothingBehind)
{
    KillLoop loop;
    const QString path = loop.directory() + QStringLiteral("/killed.json");
    const auto defaults = UserDefaults::atPath(path);
    // Large enough that a kill often lands inside a write.
    const QString filler(32768, QLatin1Char('x'));
    // Trial and index make each state different, so a state read back after a kill tells which
    // write it came from.
    const auto state = [filler](int trial, int index) {
        return JSONValue::object({{"trial", trial}, {"index", index}, {"filler", filler}});
    };

    KillLoop::Store store;
    store.write = [defaults, state](int trial, int index) {
        // The writer after a kill (index -1) finds no stale lock: it neither waits nor writes
        // without the lock, which a warning would tell.
        const WarningLog log;
        if (!defaults->set(QStringLiteral("state"), state(trial, index)))
            throw std::runtime_error(defaults->lastError().toStdString());
        // set() answers before the save is made, so a save that fails shows only in lastError()
        // after the flush. Both failures are thrown, which hands them to whoever called write.
        defaults->flush();
        if (!defaults->lastError().isEmpty())
            throw std::runtime_error(defaults->lastError().toStdString());
        if (index < 0) {
            EXPECT_EQ(log.warnings(), QStringList()) << log.warnings().join("; ").toStdString();
        }
    };
    // Straight from the file, as a fresh reader would find it.
    store.read = [path]() -> QByteArray {
        // Empty bytes mean that there is no state yet, as when the kill came before the first
        // write.
        const QByteArray bytes = readFile(path);
        if (bytes.isEmpty())
            return {};
        try {
            const JSONValue root = JSONValue::parse(bytes);
            return root[QStringLiteral("state")].serialize();
        } catch (const std::exception &) {
            // No serialized state begins with this text, so a half-written file can't pass for a
            // valid one. Only 100 bytes are quoted because the filler alone is 32768 characters
            // long.
            return "damaged: " + bytes.left(100);
        }
    };
    store.expected = [state](int trial, int index) { return state(trial, index).serialize(); };
    store.lockFile = path + QStringLiteral(".lock");
    store.temporaries = [folder = loop.directory()] { return hiddenFiles(folder); };

    const KillLoop::Summary summary = loop.run(store);
    EXPECT_EQ(summary.trials, 60);
    // Where a kill lands depends on timing, so these figures are printed for information and not
    // checked.
    std::printf("%d kills, %d before any write, %d left a temporary file\n", summary.trials,
                summary.killedBeforeAnyWrite, summary.leftTemporaries);
    // Files, hidden ones included, are compared with the full list, so a leftover temporary file
    // or a kept damaged copy would fail the test as well.
    EXPECT_EQ(QDir(loop.directory()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"killed.json", "killed.json.lock"}));
}

// The same while the writer never waits for its own save: the kill lands in a save made on
// the saver's thread, and a change counts as written once that save has ended.
TEST(UserDefaultsCrash, AKillDuringABackgroundSaveLeavesTheOldOrTheNewFile)
{
    KillLoop loop;
    // Without a delay each change starts its save at once, so kills can land in the background
    // save instead of in an idle wait.
    UserDefaults::setSaveDelay(std::chrono::milliseconds(0));
    CountingFiles files;
    const QString path = loop.directory() + QStringLiteral("/background.json");
    const auto defaults = UserDefaults::atPath(path);
    const QString filler(32768, QLatin1Char('x'));
    const auto state = [filler](int trial, int index) {
        return JSONValue::object({{"trial", trial}, {"index", index}, {"filler", filler}});
    };

    KillLoop::Store store;
    store.write = [&files, defaults, state](int trial, int index) {
        // The count is taken before set(), because the background save may finish before set() has
        // even returned. Taken afterwards, it could already include that save, and the wait below
        // would be for one that never comes.
        const int before = files.writes();
        if (!defaults->set(QStringLiteral("state"), state(trial, index)))
            throw std::runtime_error(defaults->lastError().toStdString());
        if (!files.waitForWritesAbove(before))
            throw std::runtime_error("the background save never came");
        // A write counted for this thread means that the save was not made in the background,
        // which would turn this into the previous test again.
        if (files.writesOn(std::this_thread::get_id()) != 0)
            throw std::runtime_error("the writer saved on its own thread");
        // The write is counted while its save still holds the lock; a flush waits for that
        // save to end (it finds nothing pending), so the lock is ours to test afterwards.
        defaults->flush();
        // The same check again, now for the flush: had it found something pending, it would have
        // saved that on this thread.
        if (files.writesOn(std::this_thread::get_id()) != 0)
            throw std::runtime_error("the flush found a change the background save missed");
    };
    store.read = [path]() -> QByteArray {
        const QByteArray bytes = readFile(path);
        if (bytes.isEmpty())
            return {};
        try {
            return JSONValue::parse(bytes)[QStringLiteral("state")].serialize();
        } catch (const std::exception &) {
            return "damaged: " + bytes.left(100);
        }
    };
    store.expected = [state](int trial, int index) { return state(trial, index).serialize(); };
    store.lockFile = path + QStringLiteral(".lock");
    store.temporaries = [folder = loop.directory()] { return hiddenFiles(folder); };

    const KillLoop::Summary summary = loop.run(store);
    // Sets the shared delay to 300 ms again for the tests that run later in this process.
    UserDefaults::setSaveDelay(std::chrono::milliseconds(300));
    EXPECT_EQ(summary.trials, 60);
    std::printf("%d kills, %d before any write, %d left a temporary file\n", summary.trials,
                summary.killedBeforeAnyWrite, summary.leftTemporaries);
    EXPECT_EQ(QDir(loop.directory()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"background.json", "background.json.lock"}));
}

} // namespace
