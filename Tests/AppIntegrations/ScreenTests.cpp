// The Integrations screen: its summary and cards from the sources and checks, requests from
// elsewhere, and the screens drawn offscreen in both appearances.
#include "IntegrationsTestSupport.h"

#include "AppWidgets/SectionPage.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/SettingSwitch.h"
#include "Kit/Theme.h"
#include "Settings/IntegrationLinks.h"
#include "Settings/IntegrationSetupView.h"
#include "Settings/IntegrationsPresentation.h"
#include "Settings/IntegrationsView.h"
#include "Settings/MCPSettingsStore.h"
#include "Settings/MCPSettingsView.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace Orvane::IntegrationsPresentation;
using State = IntegrationCheckStatus::State;

namespace {

// Builds a data source whose id doubles as its name and whose authentication status follows the
// configured flag, so the two cannot disagree in a test.
ProviderStatus source(const QString &id, bool credentials, bool configured = false, QStringList unlocks = {})
{
    return {id, id, credentials, configured, configured ? "configured" : "missing", unlocks, {}};
}

// A verified check carries an identity and no reason; the one needing attention is the reverse.
// The screens show whichever is present, so tests compare against these fields.
const IntegrationCheckStatus verified{State::Verified, "Dozy · com.example.dozy · App Store Connect API", std::nullopt};
const IntegrationCheckStatus attention{State::NeedsAttention, std::nullopt,
                                       "Credentials rejected. Check the key ID, issuer/team/client ID and matching key. "
                                       "The key may be expired or revoked."};

// Of the three sources in ascOnly just one counts as an account: "store" needs no credentials, and
// "revenue_estimates" is left out even though it is marked as needing them. The full list of six
// therefore gives 1 account and 3 coming soon.
TEST(IntegrationsSummary, CountsTheAccountsThatCanBeSetUpAndTheRestAsComingSoon)
{
    const QList<ProviderStatus> ascOnly{source("store", false), source("asc", true),
                                        source("revenue_estimates", true)};
    const QList<ProviderStatus> all = ascOnly + QList{source("apple_ads", true), source("revenuecat", true),
                                                      source("superwall", true)};
    struct Case {
        QList<ProviderStatus> providers;
        bool loading;
        Checks checks;
        bool checking;
        QString summary;
        QList<Capsule> capsules;
    };
    // An empty list means loading or failed depending on the flag alone. A running check with no
    // results replaces the count. There is one capsule per account that can be set up, so the last
    // row, with just "store", has none and reads "0 of 0 accounts" in the plural.
    const Case cases[] = {
        {{}, true, {}, false, "Loading your accounts…", {}},
        {{}, false, {}, false, "Couldn't load your accounts", {}},
        {ascOnly, false, {}, true, "Verifying account access…", {Capsule::Neutral}},
        {ascOnly, false, {}, false, "0 of 1 account verified", {Capsule::Neutral}},
        {ascOnly, false, {{"asc", verified}}, false, "1 of 1 account verified", {Capsule::Verified}},
        {ascOnly, false, {{"asc", attention}}, false, "0 of 1 account verified · 1 need attention",
         {Capsule::NeedsAttention}},
        {all, false, {{"asc", verified}}, false, "1 of 1 account verified · 3 coming soon", {Capsule::Verified}},
        {{source("store", false)}, false, {}, false, "0 of 0 accounts verified", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(summary(c.providers, c.loading, c.checks, c.checking), c.summary);
        // Capsules are not told about loading or checking; an account without a result is simply
        // neutral.
        EXPECT_EQ(capsules(c.providers, c.checks), c.capsules) << c.summary.toStdString();
    }
    EXPECT_EQ(accountsCount(2), "2 accounts");
}

// Several conditions can hold for one card at once, so the rows pair conflicting inputs to fix
// which of them wins.
TEST(IntegrationsSummary, EachCardShowsTheFirstMarkAndButtonThatHolds)
{
    const ProviderInfo info = ProviderInfo::of("asc", "asc");
    const ProviderStatus saved = source("asc", true, true);
    const ProviderStatus missing = source("asc", true, false);
    struct Case {
        IntegrationProvider provider;
        std::optional<ProviderStatus> status;
        std::optional<IntegrationCheckStatus> check;
        bool expanded;
        Mark mark;
        QString button;
        HButtonStyle::Kind kind;
        QString help;
    };
    // Coming soon beats a failed check, a failed check beats saved credentials, and an expanded
    // card says "Hide" even when verified. With no status known there is no mark, yet connecting
    // is still offered. A verified card has no mark either, because its green button already tells
    // it.
    const Case cases[] = {
        {IntegrationProvider::apple_ads, std::nullopt, attention, false, Mark::ComingSoon, {}, {}, {}},
        {IntegrationProvider::asc, saved, attention, false, Mark::Attention, "Manage connection",
         HButtonStyle::Kind::Secondary, "Review or disconnect this connection"},
        {IntegrationProvider::asc, std::nullopt, std::nullopt, false, Mark::None, "Connect App Store Connect",
         HButtonStyle::Kind::Primary, "Connect App Store Connect"},
        {IntegrationProvider::asc, saved, verified, false, Mark::None, "Verified", HButtonStyle::Kind::Success,
         *verified.identity},
        {IntegrationProvider::asc, missing, IntegrationCheckStatus{}, false, Mark::Pill, "Connect App Store Connect",
         HButtonStyle::Kind::Primary, "Connect App Store Connect"},
        {IntegrationProvider::asc, saved, verified, true, Mark::None, "Hide", HButtonStyle::Kind::Secondary,
         "Hide setup"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mark(c.provider, c.status, c.check), c.mark) << c.button.toStdString();
        // A card that is coming soon has no button, so its row leaves the button columns empty and
        // they are not compared.
        if (c.provider.isComingSoon())
            continue;
        const CardButton button = cardButton(c.expanded, info, c.status, c.check);
        EXPECT_EQ(button.title, c.button);
        EXPECT_EQ(button.kind, c.kind) << c.button.toStdString();
        EXPECT_EQ(button.help, c.help);
    }
    // A failed check may come without a reason; the card must still have something to say.
    EXPECT_EQ(attentionText(IntegrationCheckStatus{State::NeedsAttention, std::nullopt, std::nullopt}),
              "Account verification failed.");

    struct PillCase {
        ProviderStatus status;
        bool checking;
        QString label;
    };
    // The first three rows all pass checking as true, yet only the saved account reads
    // "Checking…": a source without credentials, or with none saved, has nothing to check. The
    // same saved account reads "Not verified" once checking stops.
    const PillCase pills[] = {
        {source("store", false), true, "Always on"},
        {missing, true, "Not set up"},
        {saved, true, "Checking…"},
        {saved, false, "Not verified"},
    };
    for (const PillCase &p : pills)
        EXPECT_EQ(statusPill(p.status, p.checking).label, p.label);
    EXPECT_EQ(statusPill(missing, false).help, "No credentials are saved on this computer.");
}

// A state on the tour's answers, whose data sources are the given ones.
class IntegrationsScreen : public StateTest {
protected:
    // Turns the given sources into the JSON the app reads them from, so the screen loads them
    // along its normal path instead of having them set directly.
    std::unique_ptr<AppState> withSources(QList<ProviderStatus> providers)
    {
        JSONValue::Array connections;
        for (const ProviderStatus &p : providers) {
            JSONValue::Array unlocks;
            for (const QString &item : p.unlocks)
                unlocks.push_back(JSONValue(item));
            // The keys have to match what the app parses; the list of things an account unlocks
            // travels under "missing_without_it".
            connections.push_back(JSONValue::object({{"id", p.id}, {"name", p.name},
                                                     {"requires_credentials", p.requiresCredentials},
                                                     {"configured", p.configured}, {"auth_status", p.authStatus},
                                                     {"missing_without_it", JSONValue(unlocks)},
                                                     {"known_limitations", JSONValue(JSONValue::Array())}}));
        }
        const JSONValue answer = JSONValue::object({{"connections", JSONValue(connections)}});
        // The answer is captured by value because the state keeps calling this function after
        // withSources has returned. Every other tool gets an empty object.
        return makeRoot(false, std::nullopt, [answer](const QString &tool, const JSONValue::Object &) {
            return tool == "get_data_capabilities" ? answer : JSONValue(JSONValue::Object());
        });
    }
    // Just asc is configured. It also carries the unlock list that the first test expects to see
    // on its card.
    static QList<ProviderStatus> sources()
    {
        return {source("store", false), source("asc", true, true, {"downloads", "revenue", "conversion", "listing changes", "review replies"}),
                source("apple_ads", true), source("revenuecat", true), source("superwall", true)};
    }
    // The theme and the toast centre are shared by the whole process, so a dark appearance or an
    // open toast would otherwise leak into the next test.
    void TearDown() override
    {
        Theme::shared().setPreference(AppearancePreference::Light);
        ErrorToastCenter::shared().dismiss();
    }
};

// Takes the asc card through its three states in one view: saved but unchecked, verified, needing
// attention. The summary, the capsule colour, the mark and the button have to change together.
TEST_F(IntegrationsScreen, ShowsTheAccountsOnceTheSourcesLoad)
{
    const auto root = withSources(sources());
    IntegrationsView view(*root);
    view.resize(1100, 900);
    view.show();
    // asc is configured but no check has run, so it counts as 0 of 1: saved credentials are not
    // the same as a verified account.
    ASSERT_TRUE(waitUntil([&] { return view.summaryLabel()->text() == "0 of 1 account verified · 3 coming soon"; }));
    EXPECT_EQ(view.capsuleColors(), QList<ColorPair>{Theme::border});
    IntegrationAccountCard *asc = view.card(IntegrationProvider::asc);
    EXPECT_EQ(asc->markText(), "Not verified");
    EXPECT_EQ(asc->button()->text(), "Manage connection");
    EXPECT_FALSE(asc->unlockList()->isHidden());
    for (IntegrationProvider soon : {IntegrationProvider::apple_ads, IntegrationProvider::revenuecat,
                                     IntegrationProvider::superwall}) {
        EXPECT_FALSE(view.card(soon)->isEnabled());
        EXPECT_EQ(view.card(soon)->markText(), "Coming soon");
        EXPECT_EQ(view.card(soon)->button(), nullptr);
    }

    // Puts the result in directly, so no live check is needed. The wait that follows is for the
    // view to hear of the change.
    root->connections().setIntegrationChecks({{"asc", verified}});
    ASSERT_TRUE(waitUntil([&] { return view.summaryLabel()->text() == "1 of 1 account verified · 3 coming soon"; }));
    EXPECT_EQ(view.capsuleColors(), QList<ColorPair>{Theme::success});
    EXPECT_EQ(asc->markText(), "") << "the button says it";
    EXPECT_EQ(asc->button()->text(), "Verified");
    EXPECT_EQ(asc->button()->toolTip(), *verified.identity);

    root->connections().setIntegrationChecks({{"asc", attention}});
    ASSERT_TRUE(waitUntil([&] { return asc->markText() == "Account needs attention"; }));
    // The card itself has just the short mark; pressing it puts the full reason into a toast.
    asc->attentionButton()->click();
    ASSERT_TRUE(ErrorToastCenter::shared().toast());
    EXPECT_EQ(ErrorToastCenter::shared().toast()->source, *attention.reason);
    EXPECT_EQ(view.capsuleColors(), QList<ColorPair>{Theme::danger});
}

// Covers a request set before the screen exists, one that arrives while it is open, and one still
// set when the screen is made again.
TEST_F(IntegrationsScreen, RequestsOpenTheirTabOrCard)
{
    const auto root = withSources(sources());
    // Set before the view is constructed, so the view has to pick it up by itself instead of
    // waiting for a change signal.
    root->navigation().setIntegrationRequest(QString("ai-clients"));
    {
        // The inner scope destroys this view before the second one is made, so the reopening below
        // cannot be this view's doing.
        IntegrationsView view(*root, {IntegrationSetupStore::Services::standard(), MCPSetupService(), std::nullopt, false});
        view.show();
        EXPECT_EQ(view.tab(), IntegrationsView::Tab::AI);
        EXPECT_TRUE(view.clientSetup());
        EXPECT_EQ(root->navigation().integrationRequest(), std::nullopt) << "cleared once used";

        // Unlike "ai-clients", a request for a card stays set after use, which is what lets the
        // next view open the same card.
        root->navigation().setIntegrationRequest(QString("asc"));
        ASSERT_TRUE(waitUntil([&] { return view.tab() == IntegrationsView::Tab::Sources; }));
        EXPECT_TRUE(view.card(IntegrationProvider::asc)->expanded());
        EXPECT_TRUE(view.card(IntegrationProvider::asc)->setupForm());
        EXPECT_EQ(root->navigation().integrationRequest(), QString("asc")) << "kept";
    }
    // Shown anew while the request is still set, the card opens again.
    IntegrationsView again(*root);
    again.show();
    EXPECT_TRUE(again.card(IntegrationProvider::asc)->expanded());
    // The request is still set here, yet the user's click wins: the card closes and is not forced
    // open again.
    again.card(IntegrationProvider::asc)->button()->click();
    EXPECT_FALSE(again.card(IntegrationProvider::asc)->setupForm());
}

// Besides writing the images, checks a few facts about each form, so a broken layout or missing
// field fails the test without anyone looking at the pictures.
TEST_F(IntegrationsScreen, DrawsInBothAppearances)
{
    const auto root = withSources(sources());
    for (const auto &[preference, suffix] : {std::pair{AppearancePreference::Light, QString("light")},
                                             std::pair{AppearancePreference::Dark, QString("dark")}}) {
        Theme::shared().setPreference(preference);
        // The state is shared by both passes, and the light one leaves asc verified. Without this
        // reset the dark pass would wait for "0 of 1" in vain.
        root->connections().setIntegrationChecks({});
        IntegrationsView view(*root);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.summaryLabel()->text().startsWith("0 of 1"); }));
        const QImage shot = renderToPNG(view, "integrations-accounts-" + suffix, QSize(1100, 900));
        EXPECT_EQ(shot.size(), QSize(1100, 900));
        // A point close to the corner, clear of the cards, shows whether the page itself took up
        // the current theme's background.
        EXPECT_EQ(shot.pixelColor(4, 4), Theme::shared().color(Theme::background)) << suffix.toStdString();

        root->connections().setIntegrationChecks({{"asc", verified}});
        IntegrationAccountCard *asc = view.card(IntegrationProvider::asc);
        // The form exists only while its card is expanded, so it is fetched after this call.
        asc->setExpanded(true);
        renderToPNG(view, "integrations-asc-form-" + suffix, QSize(1100, 1100));
        IntegrationSetupView *form = asc->setupForm();
        ASSERT_NE(form, nullptr);
        // isVisibleTo asks whether the field would show inside the form, which does not depend on
        // the window being on screen.
        for (const char *key : {"issuer_id", "key_id", "private_key_pem"})
            EXPECT_TRUE(form->field(key) && form->field(key)->isVisibleTo(form)) << key;
        EXPECT_EQ(form->statusLine()->text(), "Connected · Dozy · com.example.dozy · App Store Connect API");
        EXPECT_TRUE(form->statusLine()->isVisibleTo(form));
        // The check result was set by hand while the credential store holds nothing. The status
        // line follows the check and the button follows what is stored, so they differ here on
        // purpose.
        EXPECT_EQ(form->connectButton()->text(), "Check and connect") << "nothing stored yet";
        EXPECT_FALSE(form->disconnectButton()->isVisibleTo(form));

        // Made directly, not through its card, because the superwall card is disabled on the
        // screen and has no button to open a form.
        IntegrationSetupView superwall(*root, IntegrationProvider::superwall, {true, [] {}, {}, {}});
        shoot(superwall, "integrations-superwall-form-" + suffix, 720);
        EXPECT_TRUE(superwall.field("api_key") && superwall.field("api_key")->isVisibleTo(&superwall));
        EXPECT_EQ(superwall.field("app_id"), nullptr) << "the selected app stands in for it";
        ASSERT_TRUE(superwall.mappingSwitch());
        EXPECT_FALSE(superwall.mappingSwitch()->isChecked());
        // The switch starts off, and connecting stays blocked until the user has confirmed which
        // app the account belongs to.
        EXPECT_FALSE(superwall.connectButton()->isEnabled()) << "until the mapping is confirmed";
        ASSERT_TRUE(superwall.nextButton());
        EXPECT_EQ(superwall.nextButton()->text(), "Skip for now");
    }
}

// The client list comes from the tour's samples and the plan is written by hand, so both pictures
// are drawn without running the set-up script.
TEST_F(IntegrationsScreen, DrawsTheAIClientsAndTheirReviewInBothAppearances)
{
    const auto root = withSources({});
    // The diff adds the orvane entry above an existing server whose key is already redacted, so
    // the picture shows added, unchanged and hidden text together.
    const MCPSetupPlan plan{"claude", "connect", "d1", std::nullopt, std::nullopt,
                            "--- /home/me/.claude.json\n+++ /home/me/.claude.json\n@@ -2,3 +2,9 @@\n   \"mcpServers\": {\n"
                            "+    \"orvane\": {\n+      \"command\": \"/opt/orvane/bin/OrvaneAgent\",\n+      \"args\": [\n"
                            "+        \"mcp\"\n+      ]\n+    },\n     \"notes\": {\"env\": {\"KEY\": \"[redacted]\"}}\n",
                            true, "/home/me/.claude.json"};
    for (const auto &[preference, suffix] : {std::pair{AppearancePreference::Light, QString("light")},
                                             std::pair{AppearancePreference::Dark, QString("dark")}}) {
        Theme::shared().setPreference(preference);
        IntegrationsView view(*root, {IntegrationSetupStore::Services::standard(), MCPSetupService(),
                                      QString("/opt/Orvane/bin/OrvaneAgent"), false});
        view.show();
        view.setTab(IntegrationsView::Tab::AI);
        // Three is the number of the tour's sample clients; rendering earlier could catch the tab
        // before its cards are there.
        ASSERT_TRUE(waitUntil([&] { return view.clientSetup()->cards().size() == 3; }));
        // The snippets are behind a toggle, so it is pressed first to have them in the picture.
        view.clientSetup()->snippetsToggle()->click();
        renderToPNG(view, "integrations-ai-clients-" + suffix, QSize(1100, 1300));

        ErrorToastCenter::shared().dismiss();
        MCPReviewSheet sheet(plan, nullptr);
        // The note depends on the client: connecting Cursor shows none, while this plan for
        // "claude" shows one.
        EXPECT_EQ(sheet.notes().size(), 1) << "Claude Code's staged-copy note";
        renderToPNG(sheet, "integrations-ai-review-" + suffix, QSize(680, 720));
    }
}

} // namespace

namespace {

// Links come from outside the app's own text only as https pages; anything else never reaches
// the desktop's opener.
TEST(IntegrationLinks, OnlyHttpsPagesAreOpened)
{
    for (const char *url : {"http://developer.apple.com/help", "file:///etc/passwd", "javascript:alert(1)",
                            "https://", "ftp://example.com/key.p8", "HTTPS-ish:example.com", ""})
        EXPECT_FALSE(openWebPage(QUrl(url))) << url;
    // Goes over every provider, those still coming soon included, so a new one cannot be added
    // with a documentation link that is not https.
    for (IntegrationProvider provider : IntegrationProvider::allCases())
        EXPECT_TRUE(IntegrationSetupStore::documentationURL(provider).startsWith("https://"));
}

} // namespace
