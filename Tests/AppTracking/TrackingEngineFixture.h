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

    // The root; `app()` is the selected app's state.
    std::unique_ptr<AppState> makeApp()
    {
        AppState::Host chosen = host();
        if (m_connect)
            chosen.engineExtras["ASO_ASC_BASE_URL"] = m_connect->url();
        auto root = makeRoot(true, chosen);
        m_app = root->appContext();
        return root;
    }

    AppState &app() { return *m_app; }

    TempDir m_key;
    std::unique_ptr<FakeConnect> m_connect;
    AppState *m_app = nullptr;
};

} // namespace Orvane::Testing
