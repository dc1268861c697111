// The files the application keeps for itself, found at start as someone else left them: a link
// to a file of the user's, a dangling link, a FIFO, a device node, a cache with damaged pixels.
// Each time the real program (the application's own entry) shows and draws its window, ends on
// a SIGTERM, and leaves what the link reached as it was. The program runs as a child, so a start
// that waits on a FIFO fails the test on its deadline instead of hanging it.
#include "Kit/IconDiskCache.h"
#include "Shell/AppWindowContent.h"
#include "Storage/UserDefaults.h"

#include "Support/HostileFiles.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

struct Start {
    const TempDir &home;
    QProcess process;
    QByteArray output;

    explicit Start(const TempDir &folder) : home(folder)
    {
        QProcessEnvironment environment = homeEnvironment(home);
        environment.insert("ORVANE_DATA_DIR", home.file("orvane-data"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("ORVANE_QUIT_FILE", home.file("draft.json"));
        environment.insert("ORVANE_QUIT_GRAB", home.file("window.png"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(ORVANE_TEST_BINARY_DIR) + "/OrvaneQuitSignalApp");
    }

    // The window was shown and drawn, a SIGTERM ended the program and it exited cleanly.
    void drawAndEnd()
    {
        const bool ready = waitUntil([&] {
            output += process.readAllStandardOutput();
            return output.split('\n').contains("ready") || process.state() == QProcess::NotRunning;
        }, 60000) && output.split('\n').contains("ready");
        ASSERT_TRUE(ready) << "the window never showed\n" << process.readAllStandardError().toStdString();
        const QImage window(home.file("window.png"));
        EXPECT_FALSE(window.isNull());
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000))
            << "the SIGTERM was not acted on";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
};

QString settingsPath(const TempDir &home)
{
    return home.file("config/Orvane/" + UserDefaults::applicationIdentifier() + ".json");
}

// Past the first-run flow, so the window shows the sidebar and the top bar with their icons.
void finishFirstRun(const TempDir &home)
{
    writeFile(settingsPath(home), JSONValue::object({{AppWindowContent::tourCompleteKey, true},
                                                     {AppWindowContent::integrationOnboardingCompleteKey, true}})
                                      .serialize());
}

QString iconsPath(const TempDir &home)
{
    return home.file("cache/Orvane/icons");
}

// The drawings the icon file holds, by key.
std::map<QByteArray, QImage> keptIcons(const QString &path)
{
    std::map<QByteArray, QImage> icons;
    IconDiskCache cache(path);
    cache.find({});
    for (const QByteArray &key : cache.keys())
        icons[key] = *cache.find(key);
    return icons;
}

TEST(StartFiles, WhateverStandsAtTheIconFileTheWindowIsDrawnAndTheIconsKeptInAFileOfItsOwn)
{
    for (const Hostile kind : everyHostile) {
        SCOPED_TRACE(nameOf(kind));
        const TempDir home;
        finishFirstRun(home);
        HostilePath hostile;
        if (!hostile.make(kind, iconsPath(home), home.file("user"))) {
            std::printf("skipped: %s: %s\n", nameOf(kind), hostile.skipReason);
            continue;
        }
        Start start(home);
        start.drawAndEnd();
        hostile.expectUntouched();
        // Read back only once it is a file: the reader under test might wait on a FIFO.
        ASSERT_TRUE(isRegularFile(iconsPath(home)));
        EXPECT_FALSE(keptIcons(iconsPath(home)).empty());
    }
}

TEST(StartFiles, AFIFOOrADeviceAtTheSettingsIsLeftAloneAndTheProgramGoesOn)
{
    for (const Hostile kind : {Hostile::Fifo, Hostile::Device, Hostile::LinkToDevice}) {
        SCOPED_TRACE(nameOf(kind));
        const TempDir home;
        const QString settings = settingsPath(home);
        HostilePath hostile;
        if (!hostile.make(kind, settings, home.file("user"))) {
            std::printf("skipped: %s: %s\n", nameOf(kind), hostile.skipReason);
            continue;
        }
        Start start(home);
        start.drawAndEnd();
        hostile.expectUntouched();
        EXPECT_FALSE(isRegularFile(settings));
        EXPECT_TRUE(start.process.readAllStandardError().contains("not a regular file"));
    }
}

TEST(StartFiles, IconsKeptWithDamagedPixelsAreDrawnAfresh)
{
    const TempDir home;
    finishFirstRun(home);
    Start(home).drawAndEnd();
    const std::map<QByteArray, QImage> drawn = keptIcons(iconsPath(home));
    ASSERT_FALSE(drawn.empty());

    // Still well formed, but every icon white.
    QFile file(iconsPath(home));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (const auto &[key, image] : drawn) {
        const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        const qsizetype at = bytes.indexOf(pixels);
        ASSERT_GE(at, 0);
        bytes.replace(at, pixels.size(), QByteArray(pixels.size(), '\xff'));
    }
    file.seek(0);
    file.write(bytes);
    file.close();

    Start(home).drawAndEnd();
    const std::map<QByteArray, QImage> again = keptIcons(iconsPath(home));
    ASSERT_FALSE(again.empty());
    for (const auto &[key, image] : again) {
        const auto first = drawn.find(key);
        if (first != drawn.end()) {
            EXPECT_EQ(image, first->second) << "an icon kept its damaged pixels";
        }
    }
}

} // namespace
