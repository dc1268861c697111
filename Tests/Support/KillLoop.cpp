/*
 * Reruns the current gtest test in a child process, kills that child at a seeded random point of
 * its write loop and checks the stored file it leaves. The constructor picks the role from the
 * environment, and run() branches on it first: the child loops in write(), while the parent
 * spawns, kills, drains the pipe and then checks. The two meet in the store's folder and in a pipe
 * that carries one raw int index after each finished write. The parent reaps the child before it
 * reads the store, so the child can no longer change it, and the parent's own write then sets the
 * baseline for the next trial.
 */
#include "Support/KillLoop.h"

#include "Support/FileLock.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace Orvane::Testing {

namespace {

constexpr char folderVariable[] = "ORVANE_KILL_LOOP_DIR";
constexpr char trialVariable[] = "ORVANE_KILL_LOOP_TRIAL";
constexpr char seedVariable[] = "ORVANE_KILL_LOOP_SEED";
// The writer's end of the acknowledgement pipe.
constexpr int acknowledgementDescriptor = 3;
// Bounds a hang (a writer that never starts or never writes); it does not time anything.
constexpr int hangMilliseconds = 60000;

// The next acknowledged index into `last`; false at the end of the pipe or after a hang.
bool readAcknowledgement(int descriptor, int &last)
{
    int index = 0;
    auto *bytes = reinterpret_cast<char *>(&index);
    size_t got = 0;
    // A read may return fewer bytes than asked for, so the int is collected across rounds. The
    // time limit applies to each wait, not to the whole index.
    while (got < sizeof index) {
        pollfd ready{descriptor, POLLIN, 0};
        const int polled = ::poll(&ready, 1, hangMilliseconds);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            ADD_FAILURE() << "the writer sent nothing for " << hangMilliseconds << " ms";
            return false;
        }
        const ssize_t count = ::read(descriptor, bytes + got, sizeof index - got);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means that every write end is closed. An index cut off halfway counts as the end
        // too.
        if (count <= 0)
            return false;
        got += size_t(count);
    }
    // Assigned only once all bytes are in, so on false the caller keeps the last complete index.
    last = index;
    return true;
}

std::string ownProgram()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink() does not terminate the text, so the string is built from the returned length. An
    // empty result makes the later posix_spawn fail, which run() reports.
    if (length <= 0)
        return {};
    return std::string(path, size_t(length));
}

// This process's environment less the loop's own variables and gtest's (a shard setting could
// leave the writer without its test), plus `extra`.
std::vector<std::string> environmentWith(const std::vector<std::string> &extra)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // rfind() with position 0 can match only at the start, which makes this a prefix test:
        // GTEST_SHARD_INDEX is dropped, MY_GTEST_X is kept.
        if (text.rfind("ORVANE_KILL_LOOP_", 0) != 0 && text.rfind("GTEST_", 0) != 0)
            result.push_back(text);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers lead into `texts`, which must outlive them and stay unmodified. The closing nullptr
// is the end mark that argv and envp need.
std::vector<char *> pointersTo(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

QString describe(int status)
{
    if (WIFEXITED(status))
        return QStringLiteral("exited with status %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("ended with wait status %1").arg(status);
}

} // namespace

KillLoop::KillLoop()
{
    // run() sets this variable for the child alone. The child takes over the parent's folder and
    // leaves m_folder empty, so it never owns, or removes, the directory.
    if (qEnvironmentVariableIsSet(trialVariable)) {
        m_trial = qEnvironmentVariableIntValue(trialVariable);
        m_directory = qEnvironmentVariable(folderVariable);
        return;
    }
    m_folder = std::make_unique<QTemporaryDir>();
    m_directory = m_folder->path();
}

KillLoop::~KillLoop() = default;

void KillLoop::write(const Store &store) const
{
    // The index is sent only after store.write() has returned, so an acknowledged write is a
    // finished one. At most one finished write can be unacknowledged at any moment, which is why
    // the parent accepts `last` or `last + 1`.
    for (int index = 0;; ++index) {
        try {
            store.write(m_trial, index);
        } catch (const std::exception &error) {
            // Standard error is still the parent's, unlike standard output. The parent then finds
            // an exit status instead of SIGKILL and ends the loop with a failure.
            std::fprintf(stderr, "KillLoop writer: write %d failed: %s\n", index, error.what());
            ::_exit(3);
        }
        // The parent is gone when the acknowledgement cannot be written.
        if (::write(acknowledgementDescriptor, &index, sizeof index) != ssize_t(sizeof index))
            ::_exit(0);
    }
}

KillLoop::Summary KillLoop::run(const Store &store, const Options &options)
{
    // write() does not return, so everything below runs in the parent only.
    if (isWriter())
        write(store);

    const unsigned seed = qEnvironmentVariableIsSet(seedVariable)
                              ? unsigned(qEnvironmentVariableIntValue(seedVariable))
                              : options.seed;
    // Every failure below carries the seed, ready to be set in the variable for a rerun. The seed
    // repeats the planned kills, not the exact scheduling of the two processes.
    SCOPED_TRACE(testing::Message() << "kill loop seed " << seed << " (" << seedVariable << ")");
    std::mt19937 random(seed);
    // Both bounds are included. A draw of 0 kills without waiting for any acknowledgement,
    // possibly before the writer has reached its test.
    std::uniform_int_distribution<int> acknowledgements(0, options.maxAcknowledgements);
    std::uniform_int_distribution<int> pause(0, options.maxPauseMicroseconds);
    std::bernoulli_distribution pauses(0.5);

    const std::string program = ownProgram();
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = "--gtest_filter=";
    filter += test->test_suite_name();
    filter += '.';
    filter += test->name();

    Summary summary;
    QByteArray previous = store.read();
    for (int trial = 0; trial < options.trials; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        int channel[2];
        // With close-on-exec the writer inherits neither original end, only the duplicate made
        // below. Were it to hold a read end itself, its writes would not fail once the parent is
        // gone.
        if (::pipe2(channel, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            break;
        }
        // Kept off the writer's descriptor number: dup2 onto itself would leave it close-on-exec.
        if (channel[1] == acknowledgementDescriptor) {
            channel[1] = ::fcntl(acknowledgementDescriptor, F_DUPFD_CLOEXEC, 10);
            ::close(acknowledgementDescriptor);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicate does not inherit close-on-exec, so it survives into the new program. If
        // the read end has this number, only the child's copy of it is replaced.
        posix_spawn_file_actions_adddup2(&actions, channel[1], acknowledgementDescriptor);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> arguments{program, filter, "--gtest_repeat=1"};
        std::vector<std::string> environment = environmentWith(
            {std::string(folderVariable) + '=' + QFile::encodeName(m_directory).toStdString(),
             std::string(trialVariable) + '=' + std::to_string(trial)});
        // `arguments` and `environment` must not change from here until posix_spawn returns.
        std::vector<char *> argv = pointersTo(arguments);
        std::vector<char *> envp = pointersTo(environment);
        pid_t writer = -1;
        // posix_spawn returns the error number instead of setting errno, hence strerror(spawned)
        // below.
        const int spawned =
            ::posix_spawn(&writer, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        // The parent's write end is closed along with this. Left open, it would keep the drain
        // after the kill from seeing the end of the pipe, and each trial would run into the hang
        // limit.
        posix_spawn_file_actions_destroy(&actions);
        ::close(channel[1]);
        if (spawned != 0) {
            ::close(channel[0]);
            ADD_FAILURE() << "posix_spawn: " << std::strerror(spawned);
            break;
        }

        // Stays -1 until an index has arrived, which the checks below read as "nothing
        // acknowledged".
        int last = -1;
        bool open = true;
        const int wanted = acknowledgements(random);
        for (int n = 0; n < wanted && open; ++n)
            open = readAcknowledgement(channel[0], last);
        if (open && pauses(random))
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(writer, SIGKILL);
        // Until it is reaped here the writer keeps its process id, even if it ended early, so the
        // kill above cannot hit another process.
        int status = 0;
        while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
        }
        // Acknowledgements sent before the kill are still in the pipe: they count too.
        while (open && readAcknowledgement(channel[0], last)) {
        }
        ::close(channel[0]);
        // A writer that ended by itself says nothing about a kill, so the store is not checked and
        // the trial is not counted.
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ADD_FAILURE() << "the writer " << describe(status).toStdString();
            break;
        }

        ++summary.trials;
        const QByteArray found = store.read();
        // With wanted = 2 the loop above reads 0 and 1; if the drain then finds 2, `last` is 2 and
        // the store must hold write 2 or 3. With nothing acknowledged, the candidates are the
        // content from before the trial and write 0.
        if (last < 0) {
            ++summary.killedBeforeAnyWrite;
            EXPECT_TRUE(found == previous || found == store.expected(trial, 0))
                << "killed before its first acknowledgement, the store holds "
                << found.left(200).constData();
        } else {
            EXPECT_TRUE(found == store.expected(trial, last) ||
                        found == store.expected(trial, last + 1))
                << "after acknowledgement " << last << " the store holds "
                << found.left(200).constData();
        }
        // Counted before the parent's write below, which is expected to clear such files away.
        if (!store.temporaries().isEmpty())
            ++summary.leftTemporaries;

        // The kernel released the dead writer's lock: the next writer does not wait for it.
        EXPECT_TRUE(FileLock::tryLock(store.lockFile, FileLock::Duration(0)).has_value())
            << "the killed writer's lock is still held";
        store.write(trial, -1);
        // The baseline for a next writer that is killed before its first write takes effect.
        previous = store.read();
        EXPECT_EQ(previous, store.expected(trial, -1));
        const QStringList left = store.temporaries();
        EXPECT_TRUE(left.isEmpty()) << "the next write left " << left.join(", ").toStdString();
        // Also true for a failure the test recorded before run(), in which case the loop stops
        // after one trial.
        if (testing::Test::HasFailure())
            break;
    }
    return summary;
}

} // namespace Orvane::Testing
