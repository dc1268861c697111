#include "Storage/UserDefaults.h"
#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

using Orvane::JSONValue;
using Orvane::UserDefaults;
using Orvane::UserDefaultsError;
using Orvane::Testing::ScopedEnv;
using Orvane::Testing::TempDir;
using Orvane::Testing::writeFile;

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Replaces the file the way another process would, without going through the object.
void writeBehindTheBack(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    EXPECT_TRUE(defaults->set(QStringLiteral("gone"), std::optional<JSONValue>()));

    const JSONValue onDisk = JSONValue::parse(readFile(defaults->filePath()));
    EXPECT_EQ(onDisk, JSONValue::object({{"flag", true}, {"record", record}}));
    EXPECT_EQ(defaults->value(QStringLiteral("flag")), JSONValue(true));
    EXPECT_FALSE(defaults->contains(QStringLiteral("gone")));
    EXPECT_EQ(defaults->keys(), (QStringList{"flag", "record"}));

    EXPECT_EQ(QFile::permissions(defaults->filePath()) & 0x7077, ownerOnly);
    EXPECT_EQ(QFile::permissions(folder) & 0x7077, ownerOnly | QFileDevice::ExeOwner);
    // One object per file within the process, so observers see every writer.
    EXPECT_EQ(UserDefaults::suite(QStringLiteral("app.test.suite")), defaults);
}

TEST_F(UserDefaultsTest, RefusesSuiteNamesThatAreNotPlainFileNames)
{
    for (const char *name : {"", ".hidden", "../escape", "a/b", "a b", "..", "a\\b"})
        EXPECT_THROW(UserDefaults::suite(QString::fromUtf8(name)), UserDefaultsError) << name;
    EXPECT_NO_THROW(UserDefaults::suite(QStringLiteral("app.x.workspace.123")));
}

TEST_F(UserDefaultsTest, ConfigFolderFallsBackToHome)
{
    ScopedEnv home("HOME", m_dir.file(QStringLiteral("home")).toUtf8());
    ScopedEnv config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(UserDefaults::directory(), m_dir.file(QStringLiteral("home/.config/Orvane")));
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
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(defaults->value(QStringLiteral("storefront")), JSONValue("GB"));
    EXPECT_EQ(changes, 1);

    // An in-place rewrite is seen too.
    writeFile(defaults->filePath(), R"({"storefront":"DE"})");
    EXPECT_EQ(defaults->value(QStringLiteral("storefront")), JSONValue("DE"));

    // The other writer deleting the file empties the domain.
    QFile::remove(defaults->filePath());
    EXPECT_FALSE(defaults->contains(QStringLiteral("storefront")));
    EXPECT_EQ(changes, 3);
}

TEST_F(UserDefaultsTest, WritesMergeWithWhatAnotherWriterStored)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("merge"));
    ASSERT_TRUE(defaults->set(QStringLiteral("mine"), JSONValue(1)));
    writeBehindTheBack(defaults->filePath(), R"({"mine":1,"agent":"ran"})");

    ASSERT_TRUE(defaults->set(QStringLiteral("mine"), JSONValue(2)));
    EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())),
              JSONValue::object({{"mine", 2}, {"agent", "ran"}}));
}

TEST_F(UserDefaultsTest, KeepsADamagedFileAsideAndStartsEmpty)
{
    struct Case {
        const char *label;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated", R"({"storefront":"US","myApps":[)"},
        {"not an object", R"(["US"])"},
        {"invalid UTF-8", "{\"name\":\"\xff\"}"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto defaults = UserDefaults::suite(QStringLiteral("damaged%1").arg(++n));
        writeFile(defaults->filePath(), c.bytes);

        EXPECT_FALSE(defaults->contains(QStringLiteral("storefront")));
        const std::optional<QString> kept = defaults->damagedFile();
        ASSERT_TRUE(kept.has_value());
        EXPECT_TRUE(kept->startsWith(defaults->filePath() + ".damaged-")) << kept->toStdString();
        EXPECT_EQ(readFile(*kept), c.bytes);
        EXPECT_FALSE(defaults->lastError().isEmpty());

        // New values go to a fresh file; the damaged copy is never overwritten.
        ASSERT_TRUE(defaults->set(QStringLiteral("storefront"), JSONValue("FR")));
        EXPECT_EQ(readFile(*kept), c.bytes);
        EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())),
                  JSONValue::object({{"storefront", "FR"}}));
    }
}

TEST_F(UserDefaultsTest, SecondDamageIsKeptBesideTheFirst)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("twice"));
    writeFile(defaults->filePath(), "first{");
    const QString first = defaults->damagedFile().value();
    writeFile(defaults->filePath(), "second{");
    const QString second = defaults->damagedFile().value();
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(first), "first{");
    EXPECT_EQ(readFile(second), "second{");
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsNeverReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const auto defaults = UserDefaults::suite(QStringLiteral("locked"));
    writeFile(defaults->filePath(), R"({"keep":true})");
    QFile::setPermissions(defaults->filePath(), QFileDevice::WriteOwner);

    EXPECT_FALSE(defaults->set(QStringLiteral("other"), JSONValue(1)));
    QFile::setPermissions(defaults->filePath(), ownerOnly);
    EXPECT_EQ(readFile(defaults->filePath()), R"({"keep":true})");
    EXPECT_EQ(defaults->value(QStringLiteral("keep")), JSONValue(true));
}

TEST_F(UserDefaultsTest, AFileThatCannotBeOpenedIsLeftAlone)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(defaults->filePath() + "/inside"));
    EXPECT_FALSE(defaults->contains(QStringLiteral("a")));
    EXPECT_FALSE(defaults->damagedFile().has_value());
    EXPECT_FALSE(defaults->set(QStringLiteral("a"), JSONValue(1)));
    EXPECT_FALSE(defaults->lastError().isEmpty());
    EXPECT_TRUE(QFileInfo(defaults->filePath() + "/inside").isDir());
}

TEST_F(UserDefaultsTest, RemovingThePersistentDomainDeletesItsFiles)
{
    const auto defaults = UserDefaults::suite(QStringLiteral("doomed"));
    writeFile(defaults->filePath(), "broken");
    ASSERT_TRUE(defaults->damagedFile().has_value());
    ASSERT_TRUE(defaults->set(QStringLiteral("a"), JSONValue(1)));
    const auto sibling = UserDefaults::suite(QStringLiteral("doomed.sibling"));
    ASSERT_TRUE(sibling->set(QStringLiteral("b"), JSONValue(2)));

    int changes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++changes; });
    EXPECT_TRUE(defaults->removePersistentDomain());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(defaults->keys().isEmpty());
    EXPECT_FALSE(defaults->damagedFile().has_value());
    const QStringList left =
        QDir(UserDefaults::directory()).entryList({QStringLiteral("doomed*.json*")}, QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("doomed.sibling.json")});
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
        threads.emplace_back(QThread::create([defaults, t] {
            for (int i = 0; i < 10; ++i)
                defaults->set(QStringLiteral("k%1.%2").arg(t).arg(i), JSONValue(i));
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    EXPECT_EQ(JSONValue::parse(readFile(defaults->filePath())).count(), 40u);
}

TEST_F(UserDefaultsTest, ObserversHearOfWritesByOthersWithoutAsking)
{
    int argc = 1;
    char name[] = "UserDefaultsTests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const auto defaults = UserDefaults::suite(QStringLiteral("watched"));
    ASSERT_TRUE(defaults->set(QStringLiteral("lastSync"), JSONValue(1)));
    std::atomic<int> changes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++changes; });
    QCoreApplication::processEvents();

    writeBehindTheBack(defaults->filePath(), R"({"lastSync":2})");
    QElapsedTimer timer;
    timer.start();
    while (changes == 0 && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    EXPECT_EQ(changes, 1);
}

} // namespace
