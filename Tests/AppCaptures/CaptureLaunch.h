#pragma once

// Starting the built program in a capture mode, with a home of the test's own.
#include "Support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Orvane::Testing {

using CaptureLaunch = AppRun;

// No platform is named: the capture must choose the offscreen one itself.
inline CaptureLaunch launchCapture(const TempDir &home, const std::vector<std::pair<QString, QString>> &extra,
                                   int timeoutMs = 120000)
{
    return runStagedApp(home, {}, extra, timeoutMs);
}

// The lines of standard error that carry `prefix`.
inline QStringList failureLines(const CaptureLaunch &launch, const QString &prefix)
{
    return launch.error.split('\n', Qt::SkipEmptyParts).filter(prefix);
}

// The user's settings, cache and data folders were never made.
inline void expectHomeUntouched(const TempDir &home, const char *name)
{
    EXPECT_FALSE(QFileInfo::exists(home.file("data/Orvane"))) << name << ": no data folder";
    EXPECT_FALSE(QFileInfo::exists(home.file("config/Orvane"))) << name << ": no settings folder";
    EXPECT_TRUE(QDir(home.file("config")).isEmpty()) << name << ": no settings suite";
    EXPECT_FALSE(QFileInfo::exists(home.file("cache/Orvane"))) << name << ": no cache folder";
}

// Where a test keeps the pictures it made, to look at.
inline QString shotsFolder()
{
    const QString shots = QDir::currentPath() + "/shots";
    QDir().mkpath(shots);
    return shots;
}

} // namespace Orvane::Testing
