// A new user with an empty data folder connects App Store Connect on the Integrations screen,
// against the local stand-in of App Store Connect and the project's engine.
#include "IntegrationsTestSupport.h"

#include "Integrations/IntegrationEndpoints.h"
#include "Integrations/ValidatorFixture.h"
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Settings/IntegrationSetupView.h"
#include "Settings/IntegrationsView.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The App Store Connect stand-in as its own process; it prints its address when ready.
class ConnectStandIn {
public:
    // Blocks until the process has printed its first line or ended. If it ends early, or that line
    // is not the ready message, the address stays empty, and that is what the test checks before
    // going on.
    explicit ConnectStandIn(const QString &keyFile)
    {
        m_process.setProgram(nodeRuntime());
        m_process.setArguments({sourceRoot() + "/engine/test/helpers/fake-connect-server.mjs", keyFile});
        m_process.start();
        // Returning true merely ends the wait; it does not mean success. "ready " is 6 characters,
        // so mid(6) keeps the address alone.
        waitUntil([this] {
            if (!m_process.canReadLine())
                return m_process.state() == QProcess::NotRunning;
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith("ready "))
                m_url = line.mid(6);
            return true;
        });
    }
    // Closing the process's standard input comes first, which lets it leave by itself within 10
    // seconds. Killing is the fallback, with another 5 seconds so that the QProcess is not
    // destroyed while its process still runs.
    ~ConnectStandIn()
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
    QString m_url;
};

class NewUser : public StateTest {
protected:
    // The override is static and would carry over into later tests in the same process. Clearing
    // it in the destructor also covers a test that an ASSERT ended early.
    ~NewUser() override { IntegrationEndpoints::setOverride(IntegrationService::appStoreConnect, std::nullopt); }
};

TEST_F(NewUser, ConnectsAppStoreConnectWithAKeyAndSeesItVerified)
{
    const TestKey key = TestKey::make("P-256");
    m_data.write("stand-in-key.pem", key.pem.toUtf8());
    ConnectStandIn standIn(m_data.file("stand-in-key.pem"));
    ASSERT_FALSE(standIn.url().isEmpty());
    // Set before the state is made, so that whatever the state starts already finds the local
    // address.
    IntegrationEndpoints::setOverride(IntegrationService::appStoreConnect, QUrl(standIn.url()));

    const auto root = makeRoot(true);
    IntegrationsView view(*root);
    view.resize(1100, 1000);
    view.show();
    // Both loads must be over as well as the summary right, since "0 of 1" alone could be read
    // while checks are still running. The long limit leaves time for the engine to start.
    ASSERT_TRUE(waitUntil([&] {
        return !root->connections().providersLoading() && !root->connections().integrationChecksLoading() &&
               view.summaryLabel()->text().startsWith("0 of 1 account verified");
    }, 60000)) << view.summaryLabel()->text().toStdString();
    IntegrationAccountCard *card = view.card(IntegrationProvider::asc);
    EXPECT_EQ(card->markText(), "Not set up");
    ASSERT_EQ(card->button()->text(), "Connect App Store Connect");

    card->button()->click();
    IntegrationSetupView *form = card->setupForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(card->button()->text(), "Hide");
    EXPECT_EQ(form->connectButton()->text(), "Check and connect");
    // Sends real key events to the line edits, so the values pass through the same input handling
    // as a user's typing.
    QTest::keyClicks(form->field("issuer_id")->lineEdit(), "69a6de70-0000-47e3-e053-5b8c7c11a4d1");
    QTest::keyClicks(form->field("key_id")->lineEdit(), "2X9R4HXF34");
    QApplication::clipboard()->setText(key.pem);
    form->pasteKeyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return form->keyLoaded()->isVisible(); }));

    form->connectButton()->click();
    // Connected alone is not enough: the store may still be busy with the rest of the work. The
    // view follows the store later, hence the separate wait for the status line.
    ASSERT_TRUE(waitUntil([&] { return form->store()->connected() && !form->store()->busy(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return form->statusLine()->isVisible(); }));
    EXPECT_TRUE(form->statusLine()->text().startsWith("Connected · App Store Connect API · ")) << form->statusLine()->text().toStdString();
    EXPECT_TRUE(form->savedNote()->isVisible());
    // The form shows the store's state once its change has been announced.
    EXPECT_TRUE(waitUntil([&] { return form->connectButton()->text() == "Verify and update"; }));
    EXPECT_TRUE(form->field("key_id")->text().isEmpty()) << "typed values are cleared";
    // Reads the values back from the credential store, because the form has just cleared its
    // fields and can no longer show what was saved.
    const std::optional<IntegrationFieldMap> stored = IntegrationCredentialStore::shared().load(IntegrationProvider::asc);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("key_id"), "2X9R4HXF34");

    // The restarted engine reports the account as configured; the summary counts it verified.
    ASSERT_TRUE(waitUntil([&] {
        // Empty while the provider is not listed, which counts as not ready and keeps the wait
        // going.
        const std::optional<ProviderStatus> asc = root->connections().provider("asc");
        return asc && asc->configured && view.summaryLabel()->text().startsWith("1 of 1 account verified");
    }, 60000)) << view.summaryLabel()->text().toStdString();
    EXPECT_EQ(root->connections().ascConnected(), true);

    // While the form is open the button reads "Hide", so this click closes it. The form is then
    // gone, not just hidden, and the button is free to show the verified state.
    card->button()->click();
    EXPECT_FALSE(card->setupForm());
    EXPECT_EQ(card->button()->text(), "Verified");
    renderToPNG(view, "integrations-new-user-connected", QSize(1100, 900));
}

} // namespace
