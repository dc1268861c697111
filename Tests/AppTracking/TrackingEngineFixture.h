#pragma once

#include "AppState/StateTestSupport.h"
#include "Integrations/ValidatorFixture.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Support/LocalHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <memory>

namespace Orvane::Testing {

// The engine's App Store Connect stand-in, run as its own program: it prints its address once
// it listens and serves until its standard input closes.
class FakeConnect {
public:
    explicit FakeConnect(const QString &keyFile)
    {
        m_process.setProgram(nodeRuntime());
        m_process.setArguments({sourceRoot() + "/engine/test/helpers/fake-connect-server.mjs", keyFile});
        m_process.start();
        m_ready = waitUntil([this] {
            if (!m_process.canReadLine())
                return m_process.state() == QProcess::NotRunning;
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith("ready "))
                m_url = line.mid(6);
            return true;
        });
    }
    ~FakeConnect()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    const QString &url() const { return m_url; }

    // Changes fields of the live listing behind the engine's back.
    void changeLiveFields(const QString &appID, JSONValue fields)
    {
        const JSONValue body = JSONValue::object({{"app_id", appID}, {"fields", std::move(fields)}});
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_url + "/_control/listing"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(network.post(request, body.serialize()));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    }

private:
    QProcess m_process;
    QString m_url;
    bool m_ready = false;
};

// A state of the selected own app whose engine reads the recorded store answers and, once
// connected, App Store Connect through the stand-in.
class TrackingEngineTest : public StateTest {
protected:
    static constexpr std::int64_t ownApp = 100000001;

    TrackingEngineTest() { storeApps({ownApp}); }

    void connectAppStoreConnect()
    {
        m_key.write("key.pem", TestKey::p256().pem.toUtf8());
        m_connect = std::make_unique<FakeConnect>(m_key.file("key.pem"));
        ASSERT_FALSE(m_connect->url().isEmpty()) << "the App Store Connect stand-in did not start";
        IntegrationCredentialStore::shared().save(
            {{"issuer_id", "69a6de70-03db-47e3-e053-5b8c7c11a4d1"},
             {"key_id", "ABC123DEFG"},
             {"private_key_pem", TestKey::p256().pem}},
            IntegrationProvider::asc);
    }

    // The root, kept by the fixture; `app()` is the selected app's state.
    AppState *makeApp()
    {
        AppState::Host chosen = host();
        if (m_connect)
            chosen.engineExtras["ASO_ASC_BASE_URL"] = m_connect->url();
        m_root = makeRoot(true, chosen);
        m_app = m_root->appContext();
        return m_root.get();
    }

    // The states go first, and their engines are waited for, so no engine writes into the
    // data folder while it is removed.
    void TearDown() override
    {
        std::vector<qint64> engines;
        if (m_root) {
            std::vector<AppState *> states{m_root.get()};
            for (const auto &[id, child] : m_root->contexts())
                states.push_back(child);
            for (AppState *state : states) {
                if (EngineClient *engine = state->gateway().existingEngine();
                    engine && engine->processID())
                    engines.push_back(engine->processID());
            }
        }
        m_app = nullptr;
        m_root.reset();
        for (qint64 pid : engines)
            EXPECT_TRUE(waitUntil([pid] { return !processExists(pid_t(pid)); })) << pid;
    }

    AppState &app() { return *m_app; }

    TempDir m_key;
    std::unique_ptr<FakeConnect> m_connect;
    std::unique_ptr<AppState> m_root;
    AppState *m_app = nullptr;
};

} // namespace Orvane::Testing
