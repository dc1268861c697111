// The tour's demo state: its seed, its private folder, and that a whole session on it leaves
// the user's own settings and data exactly as they were.

#include "Chat/ChatStore.h"
#include "Engine/EngineError.h"
#include "Kit/ErrorToastCenter.h"
#include "Shell/RootView.h"
#include "State/AppState.h"
#include "State/TourStop.h"
#include "Storage/AppWorkspace.h"
#include "Storage/UserDefaults.h"
#include "Support/Completion.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"
#include "Support/ToolCalls.h"
#include "TourDemo/TourDemo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

namespace Orvane::Testing {
namespace {

// Every test has its own settings, data and cache folders.
class TourDemoState : public testing::Test {
protected:
    // The host passed to each demo state in these tests. It carries no background sync, so a sync
    // happens only where a test asks for one.
    static AppState::Host host()
    {
        AppState::Host host;
        host.backgroundSync = nullptr;
        return host;
    }

    // The folders must be declared before the variables that point at them: members are built in
    // this order and destroyed in reverse, so each path exists when it is read and outlives its
    // variable.
    TempDir m_config;
    TempDir m_data;
    TempDir m_cache;
    ScopedEnv m_configEnv{"XDG_CONFIG_HOME", m_config.path().toUtf8()};
    ScopedEnv m_dataEnv{"ORVANE_DATA_DIR", m_data.path().toUtf8()};
    ScopedEnv m_cacheEnv{"XDG_CACHE_HOME", m_cache.path().toUtf8()};
};

// Every file under `root`, by relative path, with its bytes; links are listed, not followed.
std::map<QString, QString> snapshot(const QString &root)
{
    std::map<QString, QString> files;
    // Hidden and System bring in dot files and special entries, so a stray file of either kind
    // shows up in a comparison too.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is still listed, with a fixed text in place of its bytes,
        // so a file that becomes unreadable counts as a change.
        files[QDir(root).relativeFilePath(path)] =
            QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return files;
}

// Builds the tour twice over the same folders. Each pass first checks the seed and then spoils it,
// so the second pass succeeds only if makeState() clears what the first one left behind.
TEST_F(TourDemoState, StartsFromTheSameSeedEveryTime)
{
    for (int tour = 1; tour <= 2; ++tour) {
        SCOPED_TRACE(tour);
        std::unique_ptr<AppState> demo = TourDemo::makeState(host());
        EXPECT_TRUE(demo->isDemo());
        EXPECT_EQ(demo->navigation().storefront(), "US");
        ASSERT_EQ(demo->myApps().size(), 1);
        EXPECT_EQ(demo->myApps()[0].name, "Habitly (sample)");
        EXPECT_EQ(demo->selectedAppID(), TourDemo::appID);
        // The state of the selected app, held by the demo state. It has settings of its own, which
        // is why both are checked and changed below.
        AppState *child = demo->appContext();
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->isDemo());
        EXPECT_EQ(child->connections().ascConnected(), true);
        ASSERT_TRUE(child->connections().integrationChecks().count("asc"));
        EXPECT_EQ(child->connections().integrationChecks().at("asc").state,
                  IntegrationCheckStatus::State::Verified);
        ASSERT_EQ(child->ideas().ideas().size(), 1);
        EXPECT_EQ(child->ideas().ideas()[0].keyword, "water reminder");
        ASSERT_TRUE(child->sync().lastSync());
        EXPECT_EQ(child->sync().lastSync()->keywordsChecked, 5);

        ChatStore *chat = ChatStore::of(*child);
        ASSERT_EQ(chat->conversations().size(), 1);
        EXPECT_EQ(chat->conversations()[0].title, "Why did my rank drop?");
        EXPECT_EQ(chat->currentID(), chat->conversations()[0].id);
        // The conversation is dated at the time the tour is made, with five seconds allowed for
        // the steps in between.
        EXPECT_LE(std::abs(chat->conversations()[0].updated.secsTo(QDateTime::currentDateTimeUtc())), 5);

        // What the first tour changes, the second does not see.
        EXPECT_FALSE(child->defaults()->contains("keywordsTab"));
        EXPECT_FALSE(demo->defaults()->contains("leftover"));
        child->defaults()->set("keywordsTab", JSONValue("Localize"));
        demo->defaults()->set("leftover", JSONValue(true));
        child->ideas().setIdeas({});
        chat->setConversations({});
        demo->navigation().setStorefront("GB");
        // Writes the changes to disk before this state goes away, so the next pass meets real
        // leftovers and not just unsaved values.
        UserDefaults::flushAll();
    }
}

// Listing tools is tried both through the app's requests and on the client itself, and must fail
// with the same words. Tool calls must succeed both ways.
TEST_F(TourDemoState, ToolListingFailsAsNotAvailableAndCallsReachTheSampleData)
{
    std::unique_ptr<AppState> demo = TourDemo::makeState(host());
    AppState &child = *demo->appContext();
    try {
        await(child.requests().toolDefinitions());
        // Reached only when nothing was thrown; without it a listing that succeeds would pass
        // unnoticed.
        ADD_FAILURE() << "listing tools should fail";
    } catch (const EngineError &error) {
        EXPECT_TRUE(error.description().contains("Not available in the tour.")) << error.description();
    }
    EngineClient *engine = child.gateway().existingEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->isStub());
    try {
        await(engine->listTools());
        ADD_FAILURE() << "listing tools should fail";
    } catch (const EngineError &error) {
        EXPECT_TRUE(error.description().contains("Not available in the tour.")) << error.description();
    }
    const JSONValue routed = await(toolCall(child, "get_my_listing", {}));
    // Through the client directly and through the gateway: the same sample answer.
    const JSONValue direct = await(engine->call("get_my_listing", {}));
    EXPECT_EQ(direct, routed);
    // Two empty answers would also be equal, so the name proves that the sample listing was really
    // reached.
    EXPECT_EQ(direct["app"]["name"].string(), "Habitly (sample)");
}

TEST_F(TourDemoState, TourFolderIsPrivateAndInsideTheUsersOwnCache)
{
    std::unique_ptr<AppState> demo = TourDemo::makeState(host());
    const QString folder = TourDemo::folder();
    // The slash at the end matters: without it a neighbour whose name merely starts with the same
    // letters would pass, as "/tmp/ab" does for "/tmp/abc".
    EXPECT_TRUE(folder.startsWith(m_cache.path() + "/")) << folder;
    EXPECT_EQ(fileMode(folder), mode_t(0700));
    EXPECT_EQ(demo->dataDirectory(), folder);
    // The seeded chat must already be on disk when makeState() returns, with no flush from the
    // test.
    EXPECT_TRUE(QFileInfo::exists(folder + "/apps/1000000001/chats.json"));
}

TEST_F(TourDemoState, ClearingTheFolderNeverFollowsLinks)
{
    struct Case {
        const char *name;
        // Plants links into `tour` (not yet made, or made) that point at `victim`.
        std::function<void(const QString &tour, const QString &victim)> plant;
    };
    const std::vector<Case> cases{
        {"the folder itself is a link",
         [](const QString &tour, const QString &victim) { QFile::link(victim, tour); }},
        {"a link to a folder inside",
         [](const QString &tour, const QString &victim) {
             QDir().mkpath(tour + "/apps");
             QFile::link(victim, tour + "/apps/1000000001");
         }},
        {"a link to a file inside",
         [](const QString &tour, const QString &victim) {
             QDir().mkpath(tour + "/apps/1000000001");
             QFile::link(victim + "/keep.txt", tour + "/apps/1000000001/chats.json");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, so a link planted by one cannot affect the next.
        TempDir place;
        const QString tour = place.file("tour");
        const QString victim = place.file("victim");
        writeFile(victim + "/keep.txt", "precious");
        // The nested file would reveal a recursive delete that went through the link, even if the
        // top folder survived.
        writeFile(victim + "/inner/deep.txt", "also precious");
        c.plant(tour, victim);

        ASSERT_TRUE(TourDemo::resetFolder(tour));
        EXPECT_EQ(place.read("victim/keep.txt"), "precious");
        EXPECT_EQ(place.read("victim/inner/deep.txt"), "also precious");
        const QFileInfo made(tour);
        EXPECT_TRUE(made.isDir());
        // isDir() looks through a link, so it would also be true if the planted link were still in
        // place. Only this line shows that a real folder has replaced it.
        EXPECT_FALSE(made.isSymLink());
        EXPECT_EQ(fileMode(tour), mode_t(0700));
        // Without System a link whose target is gone would not be listed, and a leftover could
        // pass as an empty folder.
        EXPECT_TRUE(QDir(tour).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
}

TEST_F(TourDemoState, ClearingRemovesEarlierToursNestedFiles)
{
    TempDir place;
    const QString tour = place.file("tour");
    writeFile(tour + "/apps/1000000001/chats.json", "{}");
    writeFile(tour + "/apps/1000000001/.hidden/x", "x");
    // Opens the folder to others, mode 0705, so that the check for 0700 below shows the reset
    // restoring the mode and not just keeping it.
    QFile::setPermissions(tour, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    ASSERT_TRUE(TourDemo::resetFolder(tour));
    EXPECT_TRUE(snapshot(tour).empty());
    EXPECT_EQ(fileMode(tour), mode_t(0700));
}

// Writes a user's settings and data, records both folders byte for byte, runs a whole tour with a
// window, and compares again. The tour's own settings files are the one difference allowed.
TEST_F(TourDemoState, ASessionLeavesTheUsersSettingsAndDataUnchanged)
{
    // The user's own world: apps, selection, storefront, sync summary, an app's suite and data.
    std::shared_ptr<UserDefaults> standard = UserDefaults::standard();
    standard->set("myApps", JSONValue::array({JSONValue::object(
                                {{"id", 42}, {"name", "Mine"}, {"developer", "Me"}})}));
    standard->set("selectedAppID", JSONValue(42));
    standard->set("storefront", JSONValue("DE"));
    standard->set("overviewTab", JSONValue("history"));
    UserDefaults::suite(AppWorkspace::standardDefaultsPrefix() + ".42")->set("lastSync", JSONValue("kept"));
    writeFile(m_data.file("apps/42/chats.json"), R"({"appID":42,"conversations":[]})");
    writeFile(m_data.file("aso.sqlite"), "database bytes");
    // The snapshots read the disk, so settings still held in memory must be written first or they
    // would look like changes made by the tour.
    UserDefaults::flushAll();
    const std::map<QString, QString> settingsBefore = snapshot(m_config.path());
    const std::map<QString, QString> dataBefore = snapshot(m_data.path());

    {
        // The state and the window live in an inner block, so whatever they write while being
        // destroyed also falls before the final comparison.
        std::unique_ptr<AppState> demo = TourDemo::makeState(host());
        AppState &child = *demo->appContext();
        QStringList toasts;
        QObject::connect(demo.get(), &AppState::toastRequested,
                         [&toasts](const QString &message) { toasts.append(message); });
        // Screens post their failures to the shared presenter.
        QObject::connect(&ErrorToastCenter::shared(), &ErrorToastCenter::toastChanged, [&toasts] {
            const std::optional<ErrorToast> &toast = ErrorToastCenter::shared().toast();
            // The toast may be absent, as the signal tells of each change. Only errors from this
            // presenter count, while each message from the state's own signal does.
            if (toast && toast->kind == ToastKind::Error)
                toasts.append(toast->message);
        });
        RootView window(*demo, demo->defaults());
        window.resize(1200, 800);
        window.show();
        // Every stop of the tour, each screen drawn from the sample answers, then every screen
        // once more in its own default tab.
        for (const TourStop &stop : TourStop::all()) {
            stop.prepare(*demo);
            // Lets the event loop run so that the screen is built and its answers arrive before
            // the next stop replaces it.
            spinEventLoop(20);
        }
        for (const Route &route : Route::allCases()) {
            demo->navigation().setRoute(route);
            spinEventLoop(20);
        }
        // These steps do what a user might do in the tour and could write to disk: a sync,
        // clearing the chats and selecting the app again.
        demo->sync().syncNow();
        ChatStore::of(child)->setConversations({});
        demo->setSelectedAppID(TourDemo::appID);
        spinEventLoop(50);
        UserDefaults::flushAll();
        // No screen failed on the sample answers.
        EXPECT_EQ(toasts, QStringList());
    }
    // A second flush, for settings that were changed while the window and the state were closing.
    UserDefaults::flushAll();

    EXPECT_EQ(snapshot(m_data.path()), dataBefore);
    // The settings folder gains the tour's own two suites, and nothing else changes.
    std::map<QString, QString> settingsAfter = snapshot(m_config.path());
    // erase() gives the next iterator, so the loop steps forward by itself only when an entry is
    // kept.
    for (auto it = settingsAfter.begin(); it != settingsAfter.end();) {
        if (QFileInfo(it->first).fileName().startsWith(TourDemo::defaultsPrefix()))
            it = settingsAfter.erase(it);
        else
            ++it;
    }
    // What is left must match exactly: a changed byte in the user's settings fails, and so does a
    // new file without the tour's prefix.
    EXPECT_EQ(settingsAfter, settingsBefore);
}

} // namespace
} // namespace Orvane::Testing
