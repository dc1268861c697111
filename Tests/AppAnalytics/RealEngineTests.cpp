// Both screens over the project's engine: the conversion screen on its sample data, and the
// paywall screen over the Superwall stand-in of the engine's own tests, run as a program.
#include "AnalyticsFixture.h"

#include "Analytics/ConversionContent.h"
#include "Analytics/ConversionStore.h"
#include "Analytics/ConversionView.h"
#include "Analytics/DailyChart.h"
#include "Analytics/PaywallsContent.h"
#include "Analytics/PaywallsStore.h"
#include "Analytics/PaywallsView.h"
#include "EngineAPI/AnalyticsAPI.h"
#include "Engine/EngineError.h"
#include "Secrets/IntegrationCredentialStore.h"

#include <QProcess>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace Orvane::Testing {
namespace {

// The stand-in prints "ready URL" once it listens and stops when its standard input closes.
class FakeSuperwall {
public:
    FakeSuperwall(const QString &eventsFile)
    {
        m_process.setProgram(nodeRuntime());
        m_process.setArguments({sourceRoot() + "/engine/test/helpers/fake-superwall-server.mjs", "42", "sw-key",
                                eventsFile});
        m_process.start();
        // Output can arrive in pieces, so it is gathered until a newline shows that the first line
        // is whole. The process state is checked too, so a program that exits early ends the wait
        // before the timeout.
        const bool ready = waitUntil([&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.contains('\n') || m_process.state() == QProcess::NotRunning;
        });
        const QByteArray line = m_output.left(m_output.indexOf('\n')).trimmed();
        if (!ready || !line.startsWith("ready ")) {
            ADD_FAILURE() << "the stand-in did not start: " << line.toStdString()
                          << m_process.readAllStandardError().toStdString();
            return;
        }
        // "ready " is six characters long, so "ready X" leaves "X".
        m_url = QString::fromUtf8(line.mid(6));
    }
    // Closing the write channel is the stop signal, and the program gets ten seconds to act on it.
    // After a kill the second wait collects the process before m_process is destroyed.
    ~FakeSuperwall()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    const QString &url() const { return m_url; }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_url;
};

using RealEngine = AnalyticsTest;

// The screen first asks for a connection, and only the switch to sample data brings an answer.
// Each later change of grouping or filter loads again and has to be awaited before the data is
// read.
TEST_F(RealEngine, ConversionSampleDataNeedsNoAccount)
{
    std::unique_ptr<AppState> root = makeRoot(true);
    ConversionStore store(*root);
    // The view holds a pointer to the store and is declared after it, so it is destroyed first.
    ConversionView view(*root, &store);
    store.start();
    EXPECT_EQ(view.placeholder(), ConversionView::Placeholder::Connect);
    store.toggleSample();
    // This wait relies on loading() being true by the time toggleSample() returns. Otherwise it
    // would pass at once and the assertions below would look for data that is not there yet.
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }, 60000));
    ASSERT_FALSE(store.error()) << store.error()->text.toStdString();
    ASSERT_TRUE(store.data());
    EXPECT_TRUE(store.data()->isSample());
    // One entry per requested day: 30 days asked for, 30 entries.
    EXPECT_EQ(store.data()->daily.size(), 30u);
    EXPECT_EQ(store.data()->coverage.requestedDays, 30);
    EXPECT_FALSE(store.data()->availableTerritories.isEmpty());

    // Grouped by territory, filtered by one of the answer's own territories.
    store.setBy("territory");
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.data(); }, 60000));
    // Taking the territory from the answer means the filter names one the sample knows. first()
    // needs a list that is not empty, which the check above covers.
    const QString territory = store.data()->availableTerritories.first();
    store.setTerritory(territory);
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.data(); }, 60000));
    ASSERT_FALSE(store.error());
    // Drawn explicitly, so that the table and chart read below show the filtered answer.
    view.render();
    EXPECT_EQ(view.content()->table()->horizontalHeaderItem(0)->text(), "Territory");
    // Grouping changes the table's first column, while the chart still has one label for each of
    // the 30 days.
    EXPECT_EQ(view.content()->chart()->labels().size(), 30);
    shootBoth(view, "conversion-sample-engine", {1100, 1300});
}

TEST_F(RealEngine, PaywallsOverTheSuperwallStandIn)
{
    // Opens and conversions on the last ten UTC days, in production and in the sandbox.
    JSONValue::Array rows;
    const QDate today = QDateTime::currentDateTimeUtc().date();
    // Counting from 1 leaves today out: the rows run from yesterday back to ten days ago. User
    // names carry the day number, so no user appears on two days. Day 1 has the 21 users u1-0 to
    // u1-20, day 10 has 30.
    for (int i = 1; i <= 10; ++i) {
        JSONValue::Array opened;
        for (int user = 0; user < 20 + i; ++user)
            opened.push_back(JSONValue(QString("u%1-%2").arg(i).arg(user)));
        // Odd days show annual_offer and even days monthly_offer, five each, which gives the two
        // groups expected further down. The converted user, such as u3-0, is also among that day's
        // openers.
        rows.push_back(JSONValue::object({{"day", today.addDays(-i).toString("yyyy-MM-dd")},
                                          {"sandbox", false},
                                          {"paywall", i % 2 ? "annual_offer" : "monthly_offer"},
                                          {"placement", "onboarding"},
                                          {"opened", JSONValue(opened)},
                                          {"converted", JSONValue::array({QString("u%1-0").arg(i)})}}));
    }
    // The key "77" has to match the application_id in the credentials below.
    m_data.write("events.json", JSONValue::object({{"77", JSONValue(rows)}}).serialize());
    FakeSuperwall superwall(m_data.file("events.json"));
    ASSERT_FALSE(superwall.url().isEmpty());
    // app_id "123" ties the Superwall application to the app stored and selected below.
    IntegrationCredentialStore::shared().save(
        {{"organization_id", "42"}, {"api_key", "sw-key"}, {"app_id", "123"}, {"application_id", "77"}},
        IntegrationProvider::superwall);
    AppState::Host chosen = host();
    chosen.engineExtras["ASO_SUPERWALL_BASE_URL"] = superwall.url();
    storeApps({123});
    standard()->set("selectedAppID", JSONValue(123));
    std::unique_ptr<AppState> root = makeRoot(true, chosen);
    // provider() is read from the loaded list, so the list must be there before the assertions and
    // before the store starts.
    await(root->requests().accounts().loadProviders());
    ASSERT_TRUE(root->connections().provider("superwall")) << root->connections().providersError().value_or("").toStdString();
    ASSERT_TRUE(root->connections().provider("superwall")->configured);

    PaywallsStore store(*root);
    PaywallsView view(*root, &store);
    store.start();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }, 60000));
    ASSERT_FALSE(store.error()) << store.error()->text.toStdString();
    ASSERT_TRUE(store.data());
    EXPECT_EQ(store.data()->appID, "123");
    // Events exist on ten days only, yet the answer has an entry for each of the 30 days.
    EXPECT_EQ(store.data()->daily.size(), 30u);
    // The total is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(store.data()->totals.paywallUsers);
    EXPECT_GT(*store.data()->totals.paywallUsers, 0);

    store.setBy("paywall");
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.data(); }, 60000));
    ASSERT_FALSE(store.error()) << store.error()->text.toStdString();
    EXPECT_EQ(store.data()->groups.size(), 2u);
    view.render();
    shootBoth(view, "paywalls-engine", {1100, 1500});

    // A reversed period is refused by the engine as well as by the screen.
    AnalyticsAPI::PaywallRequest reversed = store.request(false);
    // The store supplies an otherwise valid request, so the swapped dates are the only thing to
    // refuse. It is sent through requests() directly, which passes by the store and the view.
    std::swap(reversed.start, reversed.end);
    try {
        await(root->requests().call(AnalyticsAPI::paywallAnalytics, reversed));
        ADD_FAILURE() << "a start after the end was answered";
    } catch (const EngineError &error) {
        EXPECT_EQ(error.code(), "VALIDATION_FAILED");
    }
}

// The credentials name app 999 while app 123 is selected, so Superwall is configured but not for
// this app. The store has to report that as a missing mapping, and the view then offers to map the
// app.
TEST_F(RealEngine, AnAppWithoutAMappedApplicationOffersTheMapping)
{
    m_data.write("events.json", "{}");
    FakeSuperwall superwall(m_data.file("events.json"));
    IntegrationCredentialStore::shared().save(
        {{"organization_id", "42"}, {"api_key", "sw-key"}, {"app_id", "999"}, {"application_id", "77"}},
        IntegrationProvider::superwall);
    AppState::Host chosen = host();
    chosen.engineExtras["ASO_SUPERWALL_BASE_URL"] = superwall.url();
    storeApps({123});
    standard()->set("selectedAppID", JSONValue(123));
    std::unique_ptr<AppState> root = makeRoot(true, chosen);
    await(root->requests().accounts().loadProviders());
    PaywallsStore store(*root);
    PaywallsView view(*root, &store);
    store.start();
    // The wait is for the mapping flag itself. If it never comes, the store's error text, when
    // there is one, explains the timeout.
    ASSERT_TRUE(waitUntil([&] { return store.mappingRequired(); }, 60000))
        << (store.error() ? store.error()->text.toStdString() : std::string("no error"));
    view.render();
    EXPECT_EQ(view.placeholder(), PaywallsView::Placeholder::MapApp);
}

} // namespace
} // namespace Orvane::Testing
