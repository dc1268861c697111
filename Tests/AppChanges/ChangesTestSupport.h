#pragma once

#include "AppState/StateTestSupport.h"
#include "Integrations/ValidatorFixture.h"

#include "Changes/ChangeStore.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "StagedChanges/StagedChange.h"
#include "Kit/ErrorToastCenter.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"
#include "Support/ToolCalls.h"

#include <QApplication>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <memory>

namespace Orvane::Testing {

// The kit's look once per program, over a light desktop (the shared picture helper's).
inline void installLook() { installLightLook(); }

// The App Store Connect stand-in of the engine's own tests, as a program: it checks the
// engine's tokens with the key's public half and takes writes and scripted faults.
class FakeConnect {
public:
    FakeConnect(const QString &keyFile, const QString &listingsFile)
    {
        m_process.setProgram(nodeRuntime());
        m_process.setArguments({sourceRoot() + "/engine/test/helpers/fake-connect-server.mjs",
                                keyFile, listingsFile});
        m_process.start();
        // It prints one line once it listens; its standard input stays open until the end.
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
        m_url = QUrl(QString::fromUtf8(line.mid(6)));
    }
    ~FakeConnect()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    const QUrl &url() const { return m_url; }

    // One control request; its JSON answer.
    JSONValue control(const QString &path, const JSONValue &body = {})
    {
        QNetworkRequest request(m_url.resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(
            body.isNull() ? m_network.get(request) : m_network.post(request, body.serialize()));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); })) << path.toStdString();
        const JSONValue answer = JSONValue::parse(reply->readAll());
        EXPECT_EQ(answer["ok"], JSONValue(true)) << path.toStdString() << answer.serialize().toStdString();
        return answer;
    }

    // A field of the app's listing as App Store Connect now holds it, from the entry being
    // prepared (Apple's attribute name).
    QString editable(const QString &attribute, const QString &appID = "100000001")
    {
        const JSONValue listing = control("/_control/listing?app_id=" + appID)["listing"];
        for (const char *list : {"versions", "appInfos"}) {
            for (const JSONValue &entry : listing[list].arrayValue()) {
                if (entry["state"] != JSONValue("PREPARE_FOR_SUBMISSION"))
                    continue;
                if (const auto value = entry["localizations"]["en-US"].find(attribute))
                    return value->stringOr(QString());
            }
        }
        return "(none)";
    }

private:
    QProcess m_process;
    QByteArray m_output;
    QUrl m_url;
    QNetworkAccessManager m_network;
};

// App 100000001 live at 2.3, with 2.4 and its app info being prepared, in English.
inline QByteArray preparedListings()
{
    return R"json({"100000001": {
        "name": "Pulse Fitness Tracker", "bundleId": "com.example.app100000001", "primaryLocale": "en-US",
        "appInfos": [
          {"id": "info-next", "state": "PREPARE_FOR_SUBMISSION", "localizations": {
            "en-US": {"name": "Pulse Fitness Tracker", "subtitle": "Steps, runs and heart rate",
                      "privacyPolicyUrl": "https://example.com/privacy"}}},
          {"id": "info-live", "state": "READY_FOR_DISTRIBUTION", "localizations": {
            "en-US": {"name": "Pulse Fitness Tracker", "subtitle": "Steps, runs and heart rate",
                      "privacyPolicyUrl": "https://example.com/privacy"}}}],
        "versions": [
          {"id": "v-next", "versionString": "2.4", "state": "PREPARE_FOR_SUBMISSION", "platform": "IOS",
           "localizations": {"en-US": {"description": "Pulse tracks your steps, runs and heart rate.",
             "keywords": "fitness,tracker,steps", "promotionalText": "New: weekly goals.",
             "whatsNew": "Bug fixes.", "marketingUrl": null, "supportUrl": "https://example.com/support"}}},
          {"id": "v-live", "versionString": "2.3", "state": "READY_FOR_SALE", "platform": "IOS",
           "localizations": {"en-US": {"description": "Pulse tracks your steps, runs and heart rate.",
             "keywords": "fitness,tracker,steps", "promotionalText": "New: weekly goals.",
             "whatsNew": "Bug fixes.", "marketingUrl": null, "supportUrl": "https://example.com/support"}}}]
    }})json";
}

// A root state whose engine (the project's own, with recorded store answers) writes to the
// stand-in with a fresh key, a store over its gateway, and the toasts it showed.
class ChangesTest : public StateTest {
public:
    struct Shown {
        QString message;
        ToastKind kind;
        bool operator==(const Shown &) const = default;
    };

protected:
    void SetUp() override { start(); }

    // The App Store Connect key the user has saved: the stand-in's own, one of another
    // account (which it refuses), or none.
    enum class SavedKey { Known, Stranger, None };

    // How long the engine waits for a write's answer; a hung write is left for recovery then.
    void start(std::optional<int> writeTimeoutMs = std::nullopt, SavedKey saved = SavedKey::Known)
    {
        m_key = TestKey::make("P-256");
        m_data.write("asc.pem", m_key.pem.toUtf8());
        m_data.write("listings.json", preparedListings());
        m_asc = std::make_unique<FakeConnect>(m_data.file("asc.pem"), m_data.file("listings.json"));
        // The key reaches the engine as the user's would: through the credential store.
        if (saved == SavedKey::None) {
            IntegrationCredentialStore::shared().disconnect(IntegrationProvider::asc);
        } else {
            const QString pem = saved == SavedKey::Known ? m_key.pem : TestKey::make("P-256").pem;
            IntegrationCredentialStore::shared().save(
                {{"issuer_id", "issuer-1"}, {"key_id", "KEY123"}, {"private_key_pem", pem}},
                IntegrationProvider::asc);
        }
        AppState::Host chosen = host();
        chosen.bundleResources = standInResources(writeTimeoutMs);
        chosen.engineExtras["ASO_STORE_BACKOFF_MS"] = "1";
        m_root.reset();
        m_root = makeRoot(true, chosen);
        m_store = std::make_unique<ChangeStore>(m_root.get(), m_toasts);
        QObject::connect(&m_toasts, &ErrorToastCenter::toastChanged, &m_toasts, [this] {
            // The text as it was asked for: an error's shown wording is rephrased.
            if (const auto &toast = m_toasts.toast())
                m_shown.push_back({toast->source, toast->kind});
        });
    }

    // The project's engine behind a runtime that points it at the stand-in. The engine's
    // environment takes no App Store Connect variable from its caller (only the credential
    // store's), so the base address, which only tests set, comes from the runtime itself.
    QString standInResources(std::optional<int> writeTimeoutMs)
    {
        const QString resources = m_data.file("stand-in/share/orvane");
        QDir().mkpath(resources + "/engine");
        QString engine = stageDir() + "/share/orvane/engine";
        if (!QFileInfo::exists(engine + "/server.mjs"))
            engine = sourceRoot() + "/engine";
        QFile::link(engine + "/server.mjs", resources + "/engine/server.mjs");
        QFile::link(engine + "/cli.mjs", resources + "/engine/cli.mjs");
        QString exports = "ASO_ASC_BASE_URL='" + m_asc->url().toString() + "'; export ASO_ASC_BASE_URL\n";
        if (writeTimeoutMs)
            exports += QString("ASO_ASC_WRITE_TIMEOUT_MS=%1; export ASO_ASC_WRITE_TIMEOUT_MS\n").arg(*writeTimeoutMs);
        writeExecutable(resources + "/node",
                        ("#!/bin/sh\n" + exports + "exec '" + nodeRuntime() + "' \"$@\"\n").toUtf8());
        return resources;
    }

    void TearDown() override
    {
        m_store.reset();
        m_root.reset();
        m_asc.reset();
    }

    // A proposal as a screen or the chat stages it.
    StagedChange propose(JSONValue::Object fields)
    {
        const JSONValue answer = await(toolCall(*m_root, 
            "propose_listing_change", {{"app_id", "100000001"},
                                       {"locale", "en-US"},
                                       {"fields", JSONValue(std::move(fields))}}));
        const auto change = StagedChange::fromAnswer(answer);
        EXPECT_TRUE(change) << answer.serialize().toStdString();
        return change.value_or(StagedChange{});
    }

    StagedChange held(const QString &id)
    {
        const auto change = m_store->change(id);
        EXPECT_TRUE(change) << id.toStdString();
        return change.value_or(StagedChange{});
    }

    void awaitIdle(const QString &id)
    {
        EXPECT_TRUE(waitUntil([&] { return !m_store->isWorking(id); }));
    }

    std::vector<Shown> m_shown;

    TestKey m_key;
    std::unique_ptr<FakeConnect> m_asc;
    std::unique_ptr<AppState> m_root;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    ErrorToastCenter m_toasts{m_clock};
    std::unique_ptr<ChangeStore> m_store;
};

} // namespace Orvane::Testing

namespace Orvane {
inline void PrintTo(ToastKind kind, std::ostream *out) { *out << "ToastKind(" << int(kind) << ")"; }
} // namespace Orvane
