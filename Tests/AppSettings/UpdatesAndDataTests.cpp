// The updates card over the update integration (unconfigured on this platform, started in a
// stand-in), and the data card revealing the data folder in the file manager.
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Kit/SettingRow.h"
#include "Kit/SettingSwitch.h"
#include "Settings/GeneralSections.h"
#include "Settings/UpdatesSection.h"
#include "SettingsTestSupport.h"
#include "Shell/AppUpdater.h"
#include "Support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// An update integration that has started, with values the test sets.
struct StartedUpdater {
    bool canCheck = true;
    // Empty stands for never checked, which the card words as "Not checked yet".
    std::optional<QDateTime> last;
    bool checks = true;
    bool downloads = false;
    int checksAsked = 0;

    // The functions capture this object and read its fields when called, so a test can change a
    // field after handing the controls over. The object must therefore outlive every card that
    // uses them.
    UpdaterControls controls()
    {
        // Starting from the unconfigured set gives a value to whatever is not replaced below.
        UpdaterControls c = UpdaterControls::unconfigured();
        c.isStarted = [] { return true; };
        c.canCheckForUpdates = [this] { return canCheck; };
        c.lastCheck = [this] { return last; };
        c.automaticChecks = [this] { return checks; };
        c.setAutomaticChecks = [this](bool on) { checks = on; };
        c.automaticDownloads = [this] { return downloads; };
        c.setAutomaticDownloads = [this](bool on) { downloads = on; };
        c.checkForUpdates = [this] { ++checksAsked; };
        return c;
    }
};

} // namespace

TEST(UpdatesCard, WhatItShows)
{
    const QDateTime now = QDateTime::currentDateTime();
    StartedUpdater started;
    // The shared updater is not configured here, so everything is disabled, yet the version passed
    // in still makes the title.
    const UpdatesSection::Content off =
        UpdatesSection::content(UpdaterControls::of(AppUpdater::shared()), QString("1.4 (37)"), now);
    EXPECT_EQ(off.versionTitle, "Orvane 1.4 (37)");
    EXPECT_EQ(off.lastCheckText, "Updates are off in this build (no update feed).");
    EXPECT_FALSE(off.checkEnabled);
    EXPECT_FALSE(off.automaticChecksEnabled);
    EXPECT_FALSE(off.automaticDownloadsEnabled);
    EXPECT_EQ(UpdatesSection::content(UpdaterControls::unconfigured(), std::nullopt, now).versionTitle,
              "Orvane Development build");

    EXPECT_EQ(UpdatesSection::content(started.controls(), std::nullopt, now).lastCheckText, "Not checked yet");
    started.last = now.addSecs(-10);
    const UpdatesSection::Content on = UpdatesSection::content(started.controls(), std::nullopt, now);
    EXPECT_EQ(on.lastCheckText, "Last checked just now");
    EXPECT_TRUE(on.automaticDownloadsEnabled);
    // The updater is still started and able to check; turning automatic checks off is enough to
    // disable automatic downloads.
    started.checks = false;
    EXPECT_FALSE(UpdatesSection::content(started.controls(), std::nullopt, now).automaticDownloadsEnabled)
        << "no downloads without checks";
}

TEST(UpdatesCard, SwitchesWriteToTheIntegration)
{
    StartedUpdater started;
    UpdatesSection card(started.controls(), QString("1.4 (37)"));
    card.show();
    QTest::mouseClick(card.checkButton(), Qt::LeftButton);
    EXPECT_EQ(started.checksAsked, 1);
    // Automatic checks start on, so one click turns them off, and the downloads switch of the same
    // card has to follow.
    QTest::mouseClick(card.automaticChecksSwitch(), Qt::LeftButton);
    EXPECT_FALSE(started.checks);
    EXPECT_FALSE(card.automaticDownloadsSwitch()->isEnabled());
    EXPECT_FALSE(started.downloads) << "its stored value stays";

    UpdatesSection unconfigured(UpdaterControls::of(AppUpdater::shared()), std::nullopt);
    inLightAndDark([&](const QString &suffix) { shoot(unconfigured, "settings-updates" + suffix, 680); });
    EXPECT_FALSE(unconfigured.checkButton()->isEnabled());
    EXPECT_FALSE(unconfigured.automaticChecksSwitch()->isEnabled());
}

namespace {

// The desktop's file manager as far as ShowItems goes.
class FakeFileManager final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString startupID;

public slots:
    // The slot's name and parameter types form the D-Bus method that callers look up, so they have
    // to match the interface exactly. Only the last call is kept.
    void ShowItems(const QStringList &uris, const QString &startup)
    {
        shown = uris;
        startupID = startup;
    }
};

class Reveal : public testing::Test {
protected:
    PrivateBus bus;
    TempDir data;
    std::vector<QUrl> opened;
    bool opens = true;

    // Built anew for each reveal. The opener notes the address before it answers, so a failed
    // attempt is recorded as well, and it reads `opens` at the time of the call.
    FileManagerReveal::Desktop desktop()
    {
        return {bus.connect(QStringLiteral("app")), [this](const QUrl &url) {
                    opened.push_back(url);
                    return opens;
                }};
    }
};

} // namespace

TEST_F(Reveal, TheFileManagerShowsTheFolderSelected)
{
    FakeFileManager manager;
    // A second connection, apart from the "app" one that desktop() makes, so the request really
    // travels over the bus.
    QDBusConnection service = bus.connect(QStringLiteral("files"));
    // The object is exported before the name is claimed, so whoever finds the name also finds
    // something to call.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    EXPECT_EQ(await(FileManagerReveal::reveal(data.path(), desktop())), FileManagerReveal::Outcome::Shown);
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(data.path()).toString()});
    // The opener is only the fallback and must stay untouched when the file manager has answered.
    EXPECT_TRUE(opened.empty());
}

TEST_F(Reveal, WithoutAFileManagerTheDesktopOpensTheFolder)
{
    // No test service has claimed the file manager's name on this bus, so the reveal falls through
    // to the opener.
    EXPECT_EQ(await(FileManagerReveal::reveal(data.path(), desktop())), FileManagerReveal::Outcome::Opened);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(data.path())});

    // Nobody opens it either: the data card says so.
    opens = false;
    ShownToasts toasts;
    // The card gets the reveal as a function, which lets it run against this fixture's bus and
    // opener.
    DataSection card(data.path(), [this](QString path) { return FileManagerReveal::reveal(path, desktop()); });
    card.show();
    QTest::mouseClick(card.showButton(), Qt::LeftButton);
    // The click only starts the reveal; the button keeps running until the outcome is known, and
    // the toast is read after that.
    ASSERT_TRUE(waitUntil([&] { return !card.showButton()->isRunning(); }));
    ASSERT_FALSE(toasts.all.empty());
    EXPECT_EQ(toasts.all.back().kind, ToastKind::Error);
    EXPECT_EQ(card.row()->hint(), data.path());
    EXPECT_EQ(card.row()->title(), "Stored on this computer");
    EXPECT_EQ(card.showButton()->text(), "Show in file manager");
}

#include "UpdatesAndDataTests.moc"
