#include "Secrets/SecretStore.h"

#include "Support/HostileFiles.h"
#include "Support/KillLoop.h"
#include "Support/LockHolder.h"
#include "Support/JSONValue.h"
#include "Support/PrivateFile.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <chrono>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Orvane::PrivateFile;
using Orvane::SecretStore;
using Orvane::SecretStoreError;
using Orvane::Testing::fileMode;
using Orvane::Testing::KillLoop;
using Orvane::Testing::LockHolder;
using Orvane::Testing::ScopedUmask;
using Orvane::Testing::TempDir;
using namespace std::chrono_literals;

namespace {

// Files in the folder besides the secret file and its lock (left-over temporary files).
QStringList strayFiles(const QString &directory)
{
    QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("secrets.json"));
    names.removeAll(QStringLiteral("secrets.json.lock"));
    return names;
}

TEST(SecretStore, FirstWriteCreatesAPrivateFolderAndFile)
{
    const TempDir temp;
    const QString folder = temp.file("data/Orvane");
    const SecretStore store(folder);
    store.writeIntegration("sk-abc", "openaiAPIKey");

    EXPECT_EQ(fileMode(folder), 0700u);
    EXPECT_EQ(fileMode(store.filePath()), 0600u);
    EXPECT_EQ(temp.read("data/Orvane/secrets.json"), QByteArray(R"({"openaiAPIKey":"c2stYWJj"})"));
    EXPECT_TRUE(strayFiles(folder).isEmpty());
}

TEST(SecretStore, DeletingFromAMissingFileCreatesTheEmptyObject)
{
    const TempDir temp;
    const SecretStore store(temp.path());
    EXPECT_EQ(store.readWithoutInteraction("absent"), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(store.filePath())) << "a read never creates the file";

    store.deleteIntegration("absent");
    EXPECT_EQ(temp.read("secrets.json"), QByteArray("{}"));
    EXPECT_EQ(fileMode(store.filePath()), 0600u);
}

TEST(SecretStore, BytesRoundTripExactly)
{
    const TempDir temp;
    const SecretStore store(temp.path());
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    const QByteArray cases[] = {
        {},
        QByteArray("\xff\xfe not UTF-8 \xc3", 15),
        everyByte,
        QByteArray(100000, '\0'),
        QByteArray(" spaced key \n"),
        QByteArray("{\"json\": \"inside\"}"),
    };
    int index = 0;
    for (const QByteArray &bytes : cases) {
        const QString account = QStringLiteral("account%1").arg(index++);
        store.writeIntegration(bytes, account);
        EXPECT_EQ(store.readWithoutInteraction(account), bytes) << account.toStdString();
    }
    // Every entry survives the later rewrites too.
    index = 0;
    for (const QByteArray &bytes : cases)
        EXPECT_EQ(store.get(QStringLiteral("account%1").arg(index++)), bytes);
}

TEST(SecretStore, RewritingOneAccountKeepsTheOthersByteForByte)
{
    const TempDir temp;
    // Written by hand: escaped slash and unicode escape are valid JSON text for the readers.
    temp.write("secrets.json", R"({"other":"QUJD\/w==","mine":"\u0065Hh4"})");
    const SecretStore store(temp.path());
    EXPECT_EQ(store.readWithoutInteraction("other"), QByteArray("ABC\xff"));
    EXPECT_EQ(store.readWithoutInteraction("mine"), QByteArray("xxx"));

    store.writeIntegration("first", "mine");
    store.writeIntegration("second", "mine");
    EXPECT_EQ(store.readWithoutInteraction("mine"), QByteArray("second"));
    EXPECT_EQ(store.readWithoutInteraction("other"), QByteArray("ABC\xff"));
    EXPECT_EQ(temp.read("secrets.json"), QByteArray(R"({"mine":"c2Vjb25k","other":"QUJD/w=="})"));

    store.deleteIntegration("mine");
    EXPECT_EQ(temp.read("secrets.json"), QByteArray(R"({"other":"QUJD/w=="})"));
}

TEST(SecretStore, EveryWriteLeavesMode0600EvenUnderAnOpenUmask)
{
    const ScopedUmask openMask(0);
    const TempDir temp;
    const SecretStore store(temp.path());
    temp.write("secrets.json", "{}");
    QFile::setPermissions(store.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ASSERT_EQ(fileMode(store.filePath()), 0644u);

    store.writeIntegration("a", "one");
    EXPECT_EQ(fileMode(store.filePath()), 0600u);
    store.writeIntegration("b", "two");
    EXPECT_EQ(fileMode(store.filePath()), 0600u);
    store.deleteIntegration("one");
    EXPECT_EQ(fileMode(store.filePath()), 0600u);
    EXPECT_EQ(fileMode(temp.path()), 0700u);
    EXPECT_EQ(fileMode(store.lockFilePath()), 0600u);
    EXPECT_TRUE(strayFiles(temp.path()).isEmpty());
}

TEST(SecretStore, TheTemporaryFileIsPrivateBeforeAnythingIsWritten)
{
    const TempDir temp;
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        const ScopedUmask scoped(mask);
        const PrivateFile::Temporary file = PrivateFile::createTemporary(temp.path(), ".probe.");
        struct stat status {};
        ASSERT_EQ(::fstat(file.descriptor, &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "umask " << mask;
        EXPECT_EQ(status.st_size, 0);
        EXPECT_TRUE(QFileInfo(file.path).fileName().startsWith(".probe."));
        ::close(file.descriptor);
        QFile::remove(file.path);
    }
}

struct DamagedCase {
    const char *name;
    QByteArray bytes;
};

TEST(SecretStore, ADamagedFileIsReportedAndNeverWrittenOver)
{
    const DamagedCase cases[] = {
        {"not JSON", "this is not json"},         {"empty file", ""},
        {"not an object", R"(["QUJD"])"},         {"member not text", R"({"a":12})"},
        {"not Base64", R"({"a":"not base64!"})"}, {"missing padding", R"({"a":"QQ"})"},
        {"truncated", R"({"a":"QUJD")"},
    };
    for (const DamagedCase &c : cases) {
        const TempDir temp;
        temp.write("secrets.json", c.bytes);
        ::chmod(QFile::encodeName(temp.file("secrets.json")).constData(), 0640);
        const SecretStore store(temp.path());

        EXPECT_EQ(store.get("a"), std::nullopt) << c.name;
        EXPECT_FALSE(store.set("x", "a")) << c.name;
        store.remove("a");
        try {
            store.writeIntegration("x", "a");
            ADD_FAILURE() << c.name << ": the write went through";
        } catch (const SecretStoreError &error) {
            EXPECT_EQ(error.kind(), SecretStoreError::Kind::Damaged) << c.name;
            EXPECT_TRUE(error.description().contains("damaged")) << c.name;
        }
        EXPECT_THROW(store.deleteIntegration("a"), SecretStoreError) << c.name;
        EXPECT_THROW(store.readWithoutInteraction("a"), SecretStoreError) << c.name;

        EXPECT_EQ(temp.read("secrets.json"), c.bytes) << c.name;
        EXPECT_EQ(fileMode(temp.file("secrets.json")), 0640u) << c.name;
        EXPECT_TRUE(strayFiles(temp.path()).isEmpty()) << c.name;
    }
}

TEST(SecretStore, AnUnreadableFileIsReportedAndKept)
{
    // A folder, a FIFO or a device where the file should be: never opened, never waited on.
    const std::pair<const char *, std::function<bool(const QString &)>> cases[] = {
        {"a folder", [](const QString &path) { return QDir().mkdir(path); }},
        {"a FIFO", Orvane::Testing::makeFifo},
        {"a device", Orvane::Testing::makeDevice},
    };
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        const TempDir temp;
        const SecretStore store(temp.path());
        if (!make(store.filePath())) {
            std::printf("skipped: %s can't be made here\n", name);
            continue;
        }
        const Orvane::Testing::FifoGuard guard(store.filePath(), 20);
        try {
            store.writeIntegration("x", "a");
            ADD_FAILURE() << "the write went through";
        } catch (const SecretStoreError &error) {
            EXPECT_EQ(error.kind(), SecretStoreError::Kind::Unreadable);
        }
        EXPECT_THROW(store.readWithoutInteraction("a"), SecretStoreError);
        EXPECT_FALSE(guard.fired()) << "the read waited on the FIFO";
        EXPECT_FALSE(Orvane::Testing::isRegularFile(store.filePath()));
    }
}

TEST(SecretStore, ThreadsOfOneProcessLoseNoChange)
{
    const TempDir temp;
    const SecretStore store(temp.path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 15; ++i)
                store.writeIntegration(QByteArray::number(i),
                                       QStringLiteral("t%1.%2").arg(t).arg(i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < 6; ++t) {
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(store.get(QStringLiteral("t%1.%2").arg(t).arg(i)), QByteArray::number(i));
    }
}

int exitCodeOf(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SecretStore, AWriteWaitsWhileAnotherProcessHoldsTheLock)
{
    const TempDir temp;
    // Long enough that the writer never gives up while the test looks, however busy the machine.
    const SecretStore store(temp.path(), 60s);
    store.writeIntegration("before", "kept");

    LockHolder holder(store.lockFilePath());
    std::atomic<bool> written = false;
    std::thread writer([&] {
        store.writeIntegration("during", "new");
        written = true;
    });
    // Once the writer holds the lock file open, it is waiting for the lock.
    EXPECT_TRUE(Orvane::Testing::waitUntil(
        [&] { return Orvane::Testing::holdsOpen(::getpid(), store.lockFilePath()); }));
    std::this_thread::sleep_for(50ms); // room for a write past the lock, which must not come
    EXPECT_FALSE(written) << "the write did not wait for the other process's lock";
    EXPECT_EQ(store.get("new"), std::nullopt);

    holder.release();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(store.get("new"), QByteArray("during"));
    EXPECT_EQ(store.get("kept"), QByteArray("before"));
}

TEST(SecretStore, AWriteGivesUpWhenTheLockIsHeldTooLong)
{
    const TempDir temp;
    const SecretStore store(temp.path(), 150ms);
    store.writeIntegration("before", "kept");
    const QByteArray bytes = temp.read("secrets.json");

    LockHolder holder(store.lockFilePath());
    try {
        store.writeIntegration("late", "other");
        ADD_FAILURE() << "the write went through";
    } catch (const SecretStoreError &error) {
        EXPECT_EQ(error.kind(), SecretStoreError::Kind::Locked);
    }
    holder.release();
    EXPECT_EQ(temp.read("secrets.json"), bytes);
}

TEST(SecretStore, TwoProcessesWritingAtOnceLoseNoChange)
{
    const TempDir temp;
    const SecretStore store(temp.path());
    store.writeIntegration("seed", "seed");
    constexpr int writes = 25;
    // The test process is single-threaded here, so the children may run the store's code.
    std::vector<pid_t> children;
    for (int p = 1; p <= 2; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < writes; ++i)
                ok = store.set(QByteArray::number(i), QStringLiteral("p%1.%2").arg(p).arg(i)) && ok;
            ::_exit(ok ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (int i = 0; i < writes; ++i)
        store.writeIntegration(QByteArray::number(i), QStringLiteral("p0.%1").arg(i));
    for (const pid_t child : children)
        EXPECT_EQ(exitCodeOf(child), 0);
    for (int p = 0; p <= 2; ++p) {
        for (int i = 0; i < writes; ++i)
            EXPECT_EQ(store.get(QStringLiteral("p%1.%2").arg(p).arg(i)), QByteArray::number(i))
                << p << "." << i;
    }
    EXPECT_EQ(store.get("seed"), QByteArray("seed"));
}

TEST(SecretStore, DefaultsToTheDataDirectory)
{
    const TempDir temp;
    const Orvane::Testing::ScopedEnv data("ORVANE_DATA_DIR", QFile::encodeName(temp.file("d")));
    const SecretStore store;
    EXPECT_TRUE(store.set("v", "k"));
    EXPECT_EQ(temp.read("d/secrets.json"), QByteArray(R"({"k":"dg=="})"));
}

TEST(SecretStore, AWriteRemovesTemporaryFilesThatKilledWritersLeft)
{
    const TempDir temp;
    const SecretStore store(temp.path());
    store.writeIntegration("kept", "a");
    // Copies of every secret as they stood, among them one since replaced or deleted.
    const QStringList leftovers{".secrets.json.Ab12Cd", ".secrets.json.000000",
                                ".secrets.json.ZZZZZZ"};
    const QStringList unrelated{".secrets.json.Ab12C", ".secrets.json.Ab12Cde",
                                "secrets.json.Ab12Cd", ".secrets.json.Ab_2Cd",
                                ".other.json.Ab12Cd",  ".secrets.jsonXAb12Cd"};
    for (const QString &name : leftovers + unrelated)
        temp.write(name, R"({"deleted":"c2VjcmV0"})");

    // A read never sweeps: only a writer holding the lock knows no other writer owns them.
    EXPECT_EQ(store.readWithoutInteraction("a"), QByteArray("kept"));
    EXPECT_EQ(strayFiles(temp.path()).size(), leftovers.size() + unrelated.size());

    store.writeIntegration("new", "b");
    QStringList expected = unrelated;
    expected.sort();
    QStringList left = strayFiles(temp.path());
    left.sort();
    EXPECT_EQ(left, expected);

    // A damaged file is left as it is, and so is everything beside it.
    temp.write("secrets.json", "{");
    temp.write(leftovers.first(), "{}");
    EXPECT_THROW(store.writeIntegration("x", "c"), SecretStoreError);
    EXPECT_TRUE(QFileInfo::exists(temp.file(leftovers.first())));
}

TEST(SecretStoreCrash, AKilledWriterLeavesTheLastOrNextWriteAndNoCopyBehind)
{
    KillLoop loop;
    const SecretStore store(loop.directory());
    // Large enough that a kill often lands inside a write.
    const QByteArray filler(48 * 1024, 'k');
    const auto secretOf = [filler](int trial, int index) {
        return QByteArray::number(trial) + '.' + QByteArray::number(index) + ':' + filler;
    };

    KillLoop::Store crashing;
    crashing.write = [store, secretOf](int trial, int index) {
        store.writeIntegration(secretOf(trial, index), "current");
        // Each write also replaces and deletes a secret, whose old value must not linger.
        store.writeIntegration(secretOf(trial, index), "replaced");
        store.deleteIntegration("replaced");
    };
    crashing.read = [store]() -> QByteArray {
        try {
            return store.readWithoutInteraction("current").value_or("<none>");
        } catch (const SecretStoreError &error) {
            return "failed: " + error.description().toUtf8();
        }
    };
    crashing.expected = secretOf;
    crashing.lockFile = store.lockFilePath();
    crashing.temporaries = [folder = loop.directory()] { return strayFiles(folder); };

    const KillLoop::Summary summary = loop.run(crashing);
    EXPECT_EQ(summary.trials, 60);
    std::printf("%d kills, %d before any write, %d left a temporary file\n", summary.trials,
                summary.killedBeforeAnyWrite, summary.leftTemporaries);
    EXPECT_EQ(strayFiles(loop.directory()), QStringList());
    EXPECT_EQ(store.readWithoutInteraction("replaced"), std::nullopt);
}


// What SecretSaveFailures reported while it lives, from whichever thread.
class FailureLog {
public:
    FailureLog()
    {
        m_connection = QObject::connect(&Orvane::SecretSaveFailures::shared(),
                                        &Orvane::SecretSaveFailures::failed,
                                        [this](const QString &description) {
                                            std::lock_guard guard(m_mutex);
                                            m_failures.append(description);
                                        });
    }
    ~FailureLog() { QObject::disconnect(m_connection); }
    QStringList failures()
    {
        std::lock_guard guard(m_mutex);
        return m_failures;
    }

private:
    QMetaObject::Connection m_connection;
    std::mutex m_mutex;
    QStringList m_failures;
};

TEST(SecretStoreLater, ASaveReturnsAtOnceWhileTheLockWaitsAndEveryReadSeesIt)
{
    const TempDir temp;
    const SecretStore store(temp.path(), 60s);
    store.writeIntegration("before", "kept");
    const QByteArray bytes = temp.read("secrets.json");

    LockHolder holder(store.lockFilePath());
    FailureLog log;
    // Returning here at all is the point: the other program still holds the lock.
    store.writeLater("typed", "key");
    store.removeLater("kept");
    EXPECT_EQ(store.get("key"), QByteArray("typed"));
    EXPECT_EQ(SecretStore(temp.path()).get("key"), QByteArray("typed")) << "any store of the file";
    EXPECT_EQ(store.get("kept"), std::nullopt);
    EXPECT_EQ(temp.read("secrets.json"), bytes);

    holder.release();
    store.flush();
    EXPECT_EQ(Orvane::JSONValue::parse(temp.read("secrets.json")),
              Orvane::JSONValue::object({{"key", QString::fromLatin1(QByteArray("typed").toBase64())}}));
    EXPECT_EQ(store.get("key"), QByteArray("typed"));
    EXPECT_EQ(log.failures(), QStringList());

    // A later change, then a direct write of another account: both land, in order.
    store.writeLater("second", "key");
    store.writeIntegration("direct", "other");
    EXPECT_EQ(store.readWithoutInteraction("key"), QByteArray("second"));
    EXPECT_EQ(store.readWithoutInteraction("other"), QByteArray("direct"));
    EXPECT_TRUE(strayFiles(temp.path()).isEmpty());
}

// Nothing is cached: while a change of this process still waits for the lock, the agent puts a
// file of its own in place, and every read goes to it, but for the account this process changed
// last, whose newest change wins when it lands.
TEST(SecretStoreLater, AReadSeesWhatAnotherProgramWroteAndThisProcessesNewestChange)
{
    const TempDir temp;
    const SecretStore store(temp.path(), 60s);
    store.writeIntegration("old", "mine");
    std::optional<LockHolder> agent(std::in_place, store.lockFilePath());
    store.writeLater("newest", "mine");

    const auto base64 = [](const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); };
    const QString theirs = QString(R"({"mine":"%1","theirs":"%2"})").arg(base64("agent's"), base64("agent"));
    ASSERT_EQ(QProcess::execute("sh", {"-c", R"(printf '%s' "$1" > "$2.new" && mv "$2.new" "$2")", "sh", theirs,
                                       store.filePath()}),
              0);
    EXPECT_EQ(store.get("theirs"), QByteArray("agent"));
    EXPECT_EQ(store.get("mine"), QByteArray("newest"));

    agent.reset();
    store.flush();
    EXPECT_EQ(Orvane::JSONValue::parse(temp.read("secrets.json")),
              Orvane::JSONValue::object({{"mine", base64("newest")}, {"theirs", base64("agent")}}));
}

// A write's listeners hear once how it ended, those of a change it replaced among them.
TEST(SecretStoreLater, EveryChangeHearsHowTheWriteThatCarriesItEnded)
{
    const TempDir temp;
    const SecretStore store(temp.path(), 150ms);
    std::mutex mutex;
    QStringList heard;
    const auto listener = [&](const QString &name) -> SecretStore::Ended {
        return [&, name](const std::exception_ptr &failure) {
            const std::lock_guard guard(mutex);
            heard << name + (failure ? ": " + SecretStore::describe(failure) : QString(": on file"));
        };
    };
    const auto seen = [&] {
        const std::lock_guard guard(mutex);
        QStringList sorted = heard;
        sorted.sort();
        heard.clear();
        return sorted;
    };
    {
        LockHolder agent(store.lockFilePath());
        store.writeLater("first", "key", listener("first"));
        store.writeLater("second", "key", listener("second"));
        store.removeLater("other", listener("other"));
        store.flush();
    }
    const QString busy = ": The secret file is busy in another Orvane program. Try again.";
    EXPECT_EQ(seen(), (QStringList{"first" + busy, "other" + busy, "second" + busy}));
    EXPECT_EQ(store.get("key"), std::nullopt);

    store.writeLater("third", "key", listener("third"));
    store.flush();
    EXPECT_EQ(seen(), QStringList{"third: on file"}) << "each is told once";
    EXPECT_EQ(store.get("key"), QByteArray("third"));
}

TEST(SecretStoreLater, AFailedSaveReachesTheUserAndReadsShowTheFileAgain)
{
    struct Case {
        const char *name;
        QByteArray file;
        bool locked;
        QString failure;
    };
    const Case cases[] = {
        {"damaged", "this is not json", false,
         "The secret file secrets.json is damaged (not JSON). It was left as it is; move it aside "
         "to start again."},
        {"locked", R"({"key":"b2xk"})", true,
         "The secret file is busy in another Orvane program. Try again."},
    };
    for (const Case &c : cases) {
        const TempDir temp;
        temp.write("secrets.json", c.file);
        const SecretStore store(temp.path(), 150ms);
        std::optional<LockHolder> holder;
        if (c.locked)
            holder.emplace(store.lockFilePath());
        FailureLog log;
        store.writeLater("new", "key");
        store.flush();
        EXPECT_EQ(log.failures(), QStringList{c.failure}) << c.name;
        EXPECT_EQ(temp.read("secrets.json"), c.file) << c.name;
        if (c.locked)
            EXPECT_EQ(store.get("key"), QByteArray("old")) << c.name;
        else
            EXPECT_THROW(store.readWithoutInteraction("key"), SecretStoreError) << c.name;
    }
}

} // namespace
