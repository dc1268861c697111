#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace Orvane::Testing {

// Kills a writer of a stored file with SIGKILL at seeded random moments and checks what it
// leaves: the store must read as the last acknowledged write or the next one, the file's lock
// must be free at once, and the next write must leave no temporary file behind.
//
// The writer is this test program run again on the same test, so everything a test does
// before run() happens in both processes; run() never returns in the writer.
class KillLoop {
public:
    struct Store {
        // One write, identified by trial and index; the writer makes indexes 0, 1, 2, ... and
        // the parent process makes its own write after each kill with index -1.
        std::function<void(int trial, int index)> write;
        // What the store holds now, and what write(trial, index) makes it hold.
        std::function<QByteArray()> read;
        std::function<QByteArray(int trial, int index)> expected;
        // The store's lock file and its temporary files lying beside it.
        QString lockFile;
        std::function<QStringList()> temporaries;
    };

    struct Options {
        int trials = 60;
        // Fixed so that a failure repeats; ORVANE_KILL_LOOP_SEED overrides it.
        unsigned seed = 20240611;
        // The kill comes after 0 to this many acknowledgements ...
        int maxAcknowledgements = 5;
        // ... and, in about half of the trials, after a further pause of up to this many
        // microseconds, so that it often lands inside a write. The checks do not depend on it.
        int maxPauseMicroseconds = 3000;
    };

    // What the trials saw, for the test to report.
    struct Summary {
        int trials = 0;
        int killedBeforeAnyWrite = 0;
        int leftTemporaries = 0; // kills that left a temporary file for the next write to sweep
    };

    KillLoop();
    ~KillLoop();
    KillLoop(const KillLoop &) = delete;
    KillLoop &operator=(const KillLoop &) = delete;

    // The folder the store lives in, the same in both processes.
    QString directory() const { return m_directory; }
    bool isWriter() const { return m_trial >= 0; }

    // In the parent: runs the trials and records failures as test failures. In the writer:
    // writes and acknowledges until it is killed, and never returns.
    Summary run(const Store &store, const Options &options);
    Summary run(const Store &store) { return run(store, Options{}); }

private:
    [[noreturn]] void write(const Store &store) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_directory;
    int m_trial = -1;
    int m_acknowledgements = -1;
};

} // namespace Orvane::Testing
