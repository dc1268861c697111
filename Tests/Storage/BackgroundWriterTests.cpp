// Writes done later on the writer's thread: a burst becomes one write of the last content, a
// key's writes keep their order, a flush and the end of the program leave nothing waiting, and a
// failure reaches whoever asked.
#include "Storage/BackgroundWriter.h"

#include "Support/OrvaneError.h"
#include "Support/PrivateFile.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using Orvane::BackgroundWriter;
using Orvane::OrvaneError;
using Orvane::PrivateFile;
using Orvane::Testing::TempDir;

namespace {

using namespace std::chrono_literals;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the writes did, in order, with the thread each ran on.
struct Log {
    std::mutex mutex;
    std::vector<QString> written;
    std::vector<std::thread::id> threads;

    BackgroundWriter::Work writing(const QString &path, const QString &content)
    {
        return [this, path, content] {
            PrivateFile::writeAtomically(path, content.toUtf8());
            std::lock_guard guard(mutex);
            written.push_back(QFileInfo(path).fileName() + '=' + content);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

TEST(BackgroundWriter, ABurstOfWritesIsOneWriteOfTheLastContentOffTheCallingThread)
{
    TempDir dir;
    const QString path = dir.file("chats.json");
    Log log;
    BackgroundWriter writer("test");
    // Held back long enough that only the flush can run it.
    for (int index = 1; index <= 50; ++index)
        writer.write(path, log.writing(path, QString::number(index)), {1h});
    EXPECT_TRUE(writer.pending(path));
    EXPECT_FALSE(QFileInfo::exists(path));

    writer.flush(path);
    EXPECT_FALSE(writer.pending(path));
    EXPECT_EQ(log.written, std::vector<QString>{"chats.json=50"});
    EXPECT_EQ(readFile(path), "50");
    EXPECT_NE(log.threads.front(), std::this_thread::get_id());

    // With no delay the writer gets there by itself. How many of the burst it takes depends on
    // when its thread runs (on a busy machine, several), but never an older content after a
    // newer one, and the last content is the one left.
    log.written.clear();
    for (int index = 1; index <= 50; ++index)
        writer.write(path, log.writing(path, QString::number(index)));
    ASSERT_TRUE(Orvane::Testing::waitUntil([&] { return !writer.pending(path); }));
    ASSERT_FALSE(log.written.empty());
    for (std::size_t at = 1; at < log.written.size(); ++at)
        EXPECT_LT(log.written[at - 1].section('=', 1).toInt(), log.written[at].section('=', 1).toInt())
            << "written out of order";
    EXPECT_EQ(log.written.back(), "chats.json=50");
    EXPECT_EQ(readFile(path), "50");
}

TEST(BackgroundWriter, WritesRunInTheOrderTheyFallDueAndAKeyNeverGoesBack)
{
    TempDir dir;
    Log log;
    BackgroundWriter writer("test");
    const QString a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
    writer.write(a, log.writing(a, "1"), {1h});
    writer.write(b, log.writing(b, "1"), {1h});
    // Takes the place of a's first write, which was asked for before b's.
    writer.write(a, log.writing(a, "2"), {1h});
    // Falls due first however late it was asked for.
    writer.write(c, log.writing(c, "1"), {0ms});
    writer.flush();
    EXPECT_EQ(log.written, (std::vector<QString>{"c=1", "a=2", "b=1"}));

    // A write after a pause takes the new write's delay; any other keeps the first one's.
    log.written.clear();
    writer.write(a, log.writing(a, "3"), {1h, true});
    writer.write(b, log.writing(b, "2"), {1h});
    writer.write(a, log.writing(a, "4"), {0ms, true});
    writer.write(b, log.writing(b, "3"), {0ms});
    ASSERT_TRUE(Orvane::Testing::waitUntil([&] { return !writer.pending(a); }));
    EXPECT_TRUE(writer.pending(b));
    writer.flush();
    EXPECT_EQ(log.written, (std::vector<QString>{"a=4", "b=3"}));

    // A write that waits for no pause, taking the place of one that waits for typing to pause
    // (a sent message after a draft), runs when it asks.
    log.written.clear();
    writer.write(a, log.writing(a, "5"), {1h, true});
    writer.write(a, log.writing(a, "6"), {0ms});
    ASSERT_TRUE(Orvane::Testing::waitUntil([&] { return !writer.pending(a); }));
    EXPECT_EQ(log.written, (std::vector<QString>{"a=6"}));
}

TEST(BackgroundWriter, AFailureReachesItsHandlerAndTheNextWriteStillRuns)
{
    TempDir dir;
    Log log;
    BackgroundWriter writer("test");
    std::vector<QString> failures;
    writer.write("broken", [] { throw OrvaneError("Couldn't save the file. The disk is full."); },
                 {1h}, [&](const QString &description) { failures.push_back(description); });
    const QString path = dir.file("after");
    writer.write(path, log.writing(path, "kept"), {1h});
    writer.flush();
    EXPECT_EQ(failures, std::vector<QString>{"Couldn't save the file. The disk is full."});
    EXPECT_EQ(readFile(path), "kept");
}

TEST(BackgroundWriter, ACancelledWriteNeverRunsAndAFlushFromInsideAWriteRunsHere)
{
    TempDir dir;
    Log log;
    BackgroundWriter writer("test");
    const QString gone = dir.file("gone"), inner = dir.file("inner");
    writer.write(gone, log.writing(gone, "x"), {1h});
    writer.cancel(gone);
    // A write that asks for another one and flushes it must not wait for itself.
    writer.write("outer", [&] {
        writer.write(inner, log.writing(inner, "y"), {1h});
        writer.flush(inner);
    });
    writer.flush();
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_EQ(readFile(inner), "y");
}

TEST(BackgroundWriter, FinishingRunsWhatWaitsAndLaterWritesRunAtOnce)
{
    TempDir dir;
    Log log;
    auto writer = std::make_unique<BackgroundWriter>("test");
    const QString path = dir.file("f");
    writer->write(path, log.writing(path, "waiting"), {1h});
    writer->finish();
    EXPECT_EQ(readFile(path), "waiting");
    EXPECT_FALSE(writer->pending(path));

    writer->write(path, log.writing(path, "after"), {1h});
    EXPECT_EQ(readFile(path), "after");
    EXPECT_EQ(log.threads.back(), std::this_thread::get_id());
    // Going is one more finish, which has nothing left to do.
    writer.reset();
    EXPECT_EQ(log.written.size(), 2u);
}

// A program whose write still waits when it ends: when main returns (the test main ends every
// writer) and when it exits from elsewhere (at exit).
TEST(BackgroundWriterEnd, AWriteStillWaitingReachesItsFile)
{
    const QByteArray target = qgetenv("ORVANE_WRITER_END_PATH");
    if (!target.isEmpty()) {
        const QString path = QString::fromUtf8(target);
        BackgroundWriter::shared().write(path, [path] {
            PrivateFile::writeAtomically(path, "last words");
        }, {std::chrono::hours(1)});
        if (qgetenv("ORVANE_WRITER_END_HOW") == "exit")
            std::exit(0);
        return;
    }
    TempDir dir;
    for (const QString how : {"return", "exit"}) {
        const QString path = dir.file(how);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVANE_WRITER_END_PATH", path);
        environment.insert("ORVANE_WRITER_END_HOW", how);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=BackgroundWriterEnd.AWriteStillWaitingReachesItsFile"});
        ASSERT_TRUE(child.waitForFinished(120000)) << how.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << how.toStdString();
        EXPECT_EQ(readFile(path), "last words") << how.toStdString();
    }
}

} // namespace
