#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace Orvane::Testing {

// Another process that holds the exclusive lock on a file until it is released or killed:
// util-linux's flock (which alone holds the lock) running a shell that waits for its standard
// input to close, or for `holdSeconds` when that is given.
class LockHolder {
public:
    explicit LockHolder(const QString &path, double holdSeconds = -1)
    {
        const QString wait = holdSeconds < 0 ? QStringLiteral("read line")
                                             : QStringLiteral("sleep %1").arg(holdSeconds);
        // flock runs $SHELL, which some test programs set to a program that does nothing.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral("flock"));
        m_process.setArguments({QStringLiteral("-o"), QStringLiteral("-x"), path,
                                QStringLiteral("-c"), QStringLiteral("echo locked; ") + wait});
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(5000));
        EXPECT_TRUE(m_process.waitForReadyRead(5000)); // the lock is held from here on
    }
    ~LockHolder() { release(); }

    // Ends the holder, which releases the lock.
    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }

    // Kills the holder with SIGKILL, as a crash would, and waits until it is gone.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
        m_process.closeWriteChannel(); // its shell, left behind, reads the end and exits
    }

private:
    QProcess m_process;
};

} // namespace Orvane::Testing
