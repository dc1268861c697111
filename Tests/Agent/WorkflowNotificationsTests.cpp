/*
 * Fetches workflow notifications from an engine, posts them to a notification service on a private
 * D-Bus and checks which ids are acknowledged to the engine. A delivery first finds out whether it
 * can post at all, then fetches, posts one by one, and sends a single call with the ids that are
 * done. ScriptedEngine plays the engine's side and FakeNotifications the desktop's, each recording
 * what reaches it. The ids already posted are remembered for the whole process, so tests must not
 * share them.
 */
#include "Workflows/WorkflowNotifications.h"
#include "EngineAPI/EngineAnswer.h"

#include "Engine/EngineClient.h"
#include "Upgrade/AppUpgrade.h"
#include "Support/PrivateBus.h"
#include "Support/Sqlite.h"
#include "Support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A stand-in for the desktop's notification service: records what it is asked to show and
// refuses notifications titled "refuse me".
class FakeNotifications final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)

public:
    struct Shown {
        QString app;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };
    std::vector<Shown> shown;
    // Read over the bus as the Inhibited property; true stands for a desktop that is holding
    // notifications back.
    bool holdBack = false;

    bool inhibited() const { return holdBack; }

public slots:
    // Called through the bus, which sendErrorReply depends on: QDBusContext knows the message to
    // answer only during such a call.
    uint Notify(const QString &app, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int timeout)
    {
        if (summary == QLatin1String("refuse me")) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
            // Not sent: the error is already the reply to this call.
            return 0;
        }
        shown.push_back({app, summary, body, hints, timeout});
        // The size after the insertion serves as the notification's id, so ids start at 1 and are
        // never 0.
        return uint(shown.size());
    }
    // Qt sends the non-const reference parameters as further return values, after the name that
    // the method returns.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("Tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
};

// The engine's side: a stub client answering "workflow_notifications" from a script and
// recording every call's arguments.
struct ScriptedEngine {
    std::vector<JSONValue> replies; // one per fetch; the last repeats
    std::vector<JSONValue::Object> calls;
    bool fail = false;

    // The client's function keeps a pointer to this object, so the script must outlive the client
    // and stay where it is. The tests declare it first for that reason.
    std::unique_ptr<EngineClient> client()
    {
        return std::make_unique<EngineClient>(
            [this](const QString &tool, const JSONValue::Object &arguments) -> JSONValue {
                EXPECT_EQ(tool, "workflow_notifications");
                // Recorded before the failure is thrown, so a fetch that fails is counted as well.
                calls.push_back(arguments);
                if (fail)
                    throw EngineError::tool(QStringLiteral("engine down"));
                if (arguments.contains(QStringLiteral("delivered_ids")))
                    return JSONValue::object({});
                // The current call is already in the list, so the count is at least 1 for a fetch.
                // With two replies the third fetch gives min(3, 2) - 1 = 1, the second reply
                // again. There must be at least one reply, or at() throws.
                const size_t fetches = size_t(std::count_if(calls.begin(), calls.end(), [](const auto &c) {
                    return c.empty();
                }));
                return replies.at(std::min(fetches, replies.size()) - 1);
            });
    }
    // The ids of each acknowledgement, in order.
    std::vector<JSONValue> acknowledgements() const
    {
        std::vector<JSONValue> acks;
        for (const auto &c : calls)
            if (auto found = c.find(QStringLiteral("delivered_ids")); found != c.end())
                acks.push_back(found->second);
        return acks;
    }
};

// Ids are posted once per process, so a test repeated in the same program (--gtest_repeat)
// gives its ids a mark of the repetition: "$R" in a reply or an id is replaced by nothing the
// first time, then by 11, 21, 31, ... (ending in 1, so that no two read as the same number).
class WorkflowNotificationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Static because GoogleTest makes a new fixture for each repetition; the count for a
        // test's name has to outlast it.
        static std::map<std::string, int> runs;
        m_run = runs[testing::UnitTest::GetInstance()->current_test_info()->name()]++;
        m_bus = std::make_unique<PrivateBus>();
        m_serviceConnection = std::make_unique<QDBusConnection>(m_bus->connect("service"));
        // The object is exported before the name is taken, so whoever finds the service on the bus
        // also finds its object.
        ASSERT_TRUE(m_serviceConnection->registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &m_service,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(m_serviceConnection->registerService("org.freedesktop.Notifications"));
        // Built last, when the service can already be reached, and on a connection of its own, so
        // that calls really cross the bus.
        m_center = std::make_shared<WorkflowNotifications::DesktopCenter>(m_bus->connect("client"));
    }

    QByteArray tagged(const char *text) const
    {
        // "42$R" is 42 in the first run, 4211 in the second and 4221 in the third.
        return QByteArray(text).replace("$R", m_run ? QByteArray::number(m_run) + '1' : "");
    }
    JSONValue reply(const char *text) const { return JSONValue::parse(tagged(text)); }
    QString id(const char *text) const { return QString::fromUtf8(tagged(text)); }

    // Waits for the whole delivery, so the engine has only to live until this returns and the
    // tests can look at both records at once.
    void deliver(EngineClient &engine)
    {
        await(WorkflowNotifications::deliver(EngineAnswer::clientCaller(&engine), m_center), 30);
    }

    int m_run = 0;
    // Declared before the connection that exports it, and so destroyed after it: the bus never
    // holds an object that is gone.
    FakeNotifications m_service;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<QDBusConnection> m_serviceConnection;
    std::shared_ptr<WorkflowNotifications::DesktopCenter> m_center;
};

TEST_F(WorkflowNotificationsTest, PostsEachUsableNotificationAndAcknowledgesThemAsText)
{
    // Usable ids are the whole number, the fraction and the text. A boolean, null, array or object
    // as id, an entry without one and an entry that is no object are skipped without stopping the
    // rest.
    ScriptedEngine engine;
    engine.replies = {reply(R"({"notifications":[
        {"id":42$R,"title":"Rank check done","body":"3 keywords moved"},
        {"id":1.5$R,"body":7},
        {"id":true,"title":"no"}, {"id":null}, {"id":[1]}, {"id":{}}, {"title":"no id"}, "x",
        {"id":"text-id$R","title":99}
    ]})")};
    auto client = engine.client();

    deliver(*client);

    ASSERT_EQ(m_service.shown.size(), 3u);
    EXPECT_EQ(m_service.shown[0].summary, "Rank check done");
    EXPECT_EQ(m_service.shown[0].body, "3 keywords moved");
    EXPECT_EQ(m_service.shown[0].app, "Orvane");
    // In the notification protocol -1 leaves it to the server when the notification expires.
    EXPECT_EQ(m_service.shown[0].timeout, -1);
    EXPECT_EQ(m_service.shown[0].hints.value("suppress-sound"), QVariant(true));
    EXPECT_EQ(m_service.shown[1].summary, "Orvane"); // no title
    // Numbers in the title or body are shown as their text, and a missing body is an empty one.
    EXPECT_EQ(m_service.shown[1].body, "7");
    EXPECT_EQ(m_service.shown[2].summary, "99");
    EXPECT_EQ(m_service.shown[2].body, "");
    // One fetch and one acknowledgement for all three. The ids go back as text, even those that
    // came as numbers.
    ASSERT_EQ(engine.calls.size(), 2u);
    EXPECT_TRUE(engine.calls[0].empty());
    EXPECT_EQ(engine.acknowledgements(),
              std::vector<JSONValue>{JSONValue::array({id("42$R"), id("1.5$R"), id("text-id$R")})});
}

TEST_F(WorkflowNotificationsTest, ARepliedListThatIsMissingOrNoArrayPostsNothing)
{
    // In turn: no list, an object in its place, an answer that is an array and one that is a
    // string. None may throw, and with nothing posted there is nothing to acknowledge.
    for (const char *reply : {R"({})", R"({"notifications":{"id":"1"}})", R"([])", R"("text")"}) {
        ScriptedEngine engine;
        engine.replies = {JSONValue::parse(QByteArray(reply))};
        auto client = engine.client();
        deliver(*client);
        EXPECT_EQ(engine.calls.size(), 1u) << reply; // no acknowledgement
    }
    EXPECT_TRUE(m_service.shown.empty());
}

TEST_F(WorkflowNotificationsTest, ARefusedNotificationIsLeftForLater)
{
    ScriptedEngine engine;
    engine.replies = {reply(R"({"notifications":[
        {"id":"r-1$R","title":"one"},{"id":"r-2$R","title":"refuse me"},
        {"id":"r-3$R","title":"three"}]})")};
    auto client = engine.client();
    deliver(*client);
    // The refusal in the middle doesn't stop the third. "r-2" stays out of the acknowledgement, so
    // the engine still has it as undelivered.
    EXPECT_EQ(m_service.shown.size(), 2u);
    EXPECT_EQ(engine.acknowledgements(),
              std::vector<JSONValue>{JSONValue::array({id("r-1$R"), id("r-3$R")})});
}

TEST_F(WorkflowNotificationsTest, TheSameIdIsPostedOncePerProcessButAcknowledgedEachTime)
{
    ScriptedEngine engine;
    // Two replies for three deliveries: the last is given twice, so the third delivery finds only
    // ids that were posted before.
    engine.replies = {reply(R"({"notifications":[{"id":"once-1$R","title":"a"}]})"),
                      reply(R"({"notifications":[{"id":"once-1$R","title":"a"},
                                                 {"id":"once-2$R","title":"b"}]})")};
    auto client = engine.client();
    deliver(*client);
    deliver(*client); // the engine offers "once-1" again, as when an acknowledgement was lost
    deliver(*client);

    ASSERT_EQ(m_service.shown.size(), 2u);
    EXPECT_EQ(m_service.shown[0].summary, "a");
    EXPECT_EQ(m_service.shown[1].summary, "b");
    // Ids that were posted earlier are acknowledged again though they aren't shown again;
    // otherwise a lost acknowledgement would have the engine offer them for good.
    EXPECT_EQ(engine.acknowledgements(),
              (std::vector<JSONValue>{JSONValue::array({id("once-1$R")}),
                                      JSONValue::array({id("once-1$R"), id("once-2$R")}),
                                      JSONValue::array({id("once-1$R"), id("once-2$R")})}));
}

TEST_F(WorkflowNotificationsTest, NothingIsFetchedWhileNotificationsAreHeldBack)
{
    // The state is asked for before the engine is, so what is held back stays queued there and can
    // be delivered later.
    m_service.holdBack = true;
    ScriptedEngine engine;
    engine.replies = {JSONValue::parse(QByteArray(R"({"notifications":[{"id":"held-1"}]})"))};
    auto client = engine.client();
    deliver(*client);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(m_service.shown.empty());
}

TEST_F(WorkflowNotificationsTest, NothingIsFetchedWithoutANotificationService)
{
    // The object stays exported; only the name is given up, which is how a desktop without such a
    // service looks to a client.
    ASSERT_TRUE(m_serviceConnection->unregisterService("org.freedesktop.Notifications"));
    ScriptedEngine engine;
    engine.replies = {JSONValue::parse(QByteArray(R"({"notifications":[{"id":"gone-1"}]})"))};
    auto client = engine.client();
    deliver(*client);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(WorkflowNotificationsTest, AFailedFetchEndsQuietly)
{
    ScriptedEngine engine;
    engine.fail = true;
    auto client = engine.client();
    EXPECT_NO_THROW(deliver(*client));
    // The fetch was tried once and not repeated within the delivery.
    EXPECT_EQ(engine.calls.size(), 1u);
    EXPECT_TRUE(m_service.shown.empty());
}

TEST_F(WorkflowNotificationsTest, OutsideTheInstalledAppNothingIsFetched)
{
    ScriptedEngine engine;
    engine.replies = {JSONValue::parse(QByteArray(R"({"notifications":[{"id":"dev-1"}]})"))};
    auto client = engine.client();
    // Calls deliver without a center, unlike the fixture's helper. In this program the default
    // leads to no fetch, although a reply is ready and the private bus has a service.
    await(WorkflowNotifications::deliver(EngineAnswer::clientCaller(client.get())), 30);
    EXPECT_TRUE(engine.calls.empty());
}

// The whole way with the project's engine: queued notifications of a workspace are posted
// once and marked delivered in its database.
TEST_F(WorkflowNotificationsTest, DeliversWhatTheRealEngineQueued)
{
    const std::optional<EngineLocator> engine = projectEngine();
    ASSERT_TRUE(engine) << "the project's engine was not found";
    TempDir data;
    ScopedEnv dataDir("ORVANE_DATA_DIR", data.path().toUtf8());
    // Returns a function, which the last pair of brackets runs at once. It has to come before the
    // database is opened: the flags below don't include SQLITE_OPEN_CREATE, so a missing file
    // would be an error.
    AppUpgrade::engineMigrate(*engine, {{"ASO_HOME", data.path()},
                                        {"PATH", "/usr/bin:/bin"},
                                        {"ASO_WORKSPACE_APP_ID", "77"},
                                        {"ASO_LOG", "silent"}})();
    const std::string now =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    Sqlite(data.file("apps/77/aso.db"), SQLITE_OPEN_READWRITE)
        .exec(tagged("INSERT INTO workflow_notifications (id, title, body, created_at) VALUES "
                     "('real-1$R', 'Weekly audit finished', '2 proposals', '$NOW'),"
                     "('real-2$R', 'Rank report', '', '$NOW')")
                  .replace("$NOW", QByteArray::fromStdString(now))
                  .toStdString());
    EngineClient client(*engine, 60, [] {
        return EngineLocator::Environment{{"ASO_WORKSPACE_APP_ID", "77"}, {"ASO_APP_CHANNEL", "1"}};
    });

    deliver(client);
    // The second delivery must add nothing to what is shown.
    deliver(client);

    ASSERT_EQ(m_service.shown.size(), 2u);
    EXPECT_EQ(m_service.shown[0].summary, "Weekly audit finished");
    EXPECT_EQ(m_service.shown[1].summary, "Rank report");
    // Asks the engine itself. The process's memory of posted ids would hide a repeat from the
    // desktop, so only an empty list here proves that the acknowledgement arrived.
    const JSONValue left = await(client.call("workflow_notifications", {}));
    EXPECT_EQ(left["notifications"].count(), 0u) << left.serialize().constData();
}

} // namespace

#include "WorkflowNotificationsTests.moc"
