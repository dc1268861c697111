// The prompt library's drawer: what opening it shows, the search, the chips and the empty state,
// the text a pick hands on, and the drawer inside the chat screen, as pictures light and dark.
#include "AppState/StateTestSupport.h"
#include "Chat/ChatStore.h"
#include "ChatScreen/ChatComposer.h"
#include "ChatScreen/ChatView.h"
#include "ChatScreen/PromptLibraryView.h"
#include "Kit/HButton.h"
#include "Support/FakeAIKeys.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class PromptDrawer : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        installLightLook();
        drawer.resize(PromptLibraryDrawer::drawerWidth, 760);
        drawer.show();
        // Keyboard focus is only reported in an active window, and the tests check that the search
        // field has it.
        drawer.activateWindow();
        QCoreApplication::processEvents();
    }
    // The theme is shared by the whole process, so it is put back even if a test ended early with
    // the dark look set.
    void TearDown() override { Theme::shared().setPreference(AppearancePreference::Light); }

    std::vector<PromptCategory> sectionOrder() const
    {
        std::vector<PromptCategory> order;
        for (const auto &section : drawer.sections())
            order.push_back(section.category);
        return order;
    }

    // Counts the ids the sections list, not row widgets, so rows that are scrolled out of view
    // count too.
    int rowCount() const
    {
        int count = 0;
        for (const auto &section : drawer.sections())
            count += int(section.ids.size());
        return count;
    }

    // Ends in the light look again, so the checks and pictures that follow don't depend on a call
    // to this.
    void shots(QWidget &widget, const QString &name, QSize size)
    {
        Theme::shared().setPreference(AppearancePreference::Light);
        renderToPNG(widget, name + "-light", size);
        Theme::shared().setPreference(AppearancePreference::Dark);
        renderToPNG(widget, name + "-dark", size);
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    // GoogleTest builds a new fixture for each test, so no query, chip or scroll position carries
    // over.
    PromptLibraryDrawer drawer;
};

} // namespace

TEST(PromptLibraryResolve, TheAppNameFillsEveryPlaceholderAndNothingElse)
{
    // The name is trimmed, and a blank one becomes "my app". Only the exact "{app}" is replaced,
    // at each place it occurs; "{APP}" and "{app }" stay, and so do square brackets, which mark
    // parts for the user to fill in.
    const struct {
        QString name;
        QString prompt;
        QString expected;
    } cases[] = {
        {"", "Audit {app}.", "Audit my app."},
        {" \n\t ", "Audit {app}.", "Audit my app."},
        {"  Pulse \n", "Audit {app}.", "Audit Pulse."},
        {"Pulse", "{app} vs [rival]: is {app} ahead?", "Pulse vs [rival]: is Pulse ahead?"},
        {"Pulse", "Validate [idea].", "Validate [idea]."},
        {"Pulse", "{APP} and {app }", "{APP} and {app }"},
    };
    for (const auto &test : cases)
        EXPECT_EQ(PromptLibraryDrawer::resolve(test.prompt, test.name), test.expected) << test.prompt.toStdString();
    EXPECT_EQ(PromptLibraryDrawer::countText(0), "0 prompts");
    EXPECT_EQ(PromptLibraryDrawer::countText(1), "1 prompt");
    EXPECT_EQ(PromptLibraryDrawer::countText(72), "72 prompts");
}

TEST_F(PromptDrawer, OpeningShowsTheWholeLibraryWithTheSearchFocused)
{
    // A query and a chip are set first so that reset has something to clear; on an untouched
    // drawer the checks below would prove little.
    drawer.setQuery("swot");
    drawer.chooseChip(PromptCategory::Competitors);
    drawer.reset("Pulse");
    QCoreApplication::processEvents();

    EXPECT_EQ(drawer.query(), "");
    EXPECT_EQ(drawer.category(), std::nullopt);
    EXPECT_TRUE(drawer.searchField()->hasFocus());
    // isVisibleTo asks whether the button would show if the drawer did, so the answer doesn't hang
    // on the state of the window.
    EXPECT_FALSE(drawer.clearButton()->isVisibleTo(&drawer));
    EXPECT_TRUE(drawer.chip(std::nullopt)->isChecked());
    // Copied into a vector so that the comparison covers the order of the sections as well as
    // their presence.
    const std::vector<PromptCategory> all(PromptCategory::allCases().begin(), PromptCategory::allCases().end());
    EXPECT_EQ(sectionOrder(), all);
    // The size of the whole library. Adding or removing a prompt means changing this number here,
    // in the footer text and in the search test.
    EXPECT_EQ(rowCount(), 72);
    EXPECT_EQ(drawer.footerText(), "72 prompts");
    EXPECT_FALSE(drawer.showsEmptyState());

    // Scrolled into the list, the section at the top stays pinned above its rows.
    drawer.list()->verticalScrollBar()->setValue(900);
    // Several turns, so that work queued while handling the scroll also runs before the header is
    // looked up.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    QWidget *pinned = drawer.findChild<QWidget *>("pinnedHeader");
    ASSERT_NE(pinned, nullptr);
    EXPECT_TRUE(pinned->isVisible());
    shots(drawer, "prompt-library-scrolled", {PromptLibraryDrawer::drawerWidth, 760});
    drawer.list()->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    // The same pointer is used after scrolling back, so the header has to be hidden rather than
    // deleted.
    EXPECT_FALSE(pinned->isVisible()) << "at the top the first header is in place";

    // The first rows are made, with the app's name in the tooltip and a pencil only where the
    // prompt has a part to fill in.
    PromptLibraryRow *audit = drawer.row("start-audit");
    ASSERT_NE(audit, nullptr);
    EXPECT_TRUE(audit->toolTip().startsWith("Add to your message: Run a full ASO audit of Pulse in"));
    EXPECT_FALSE(audit->showsPencil());
    drawer.setQuery("deep dive");
    // No events are processed after the query is set, so the row must exist as soon as setQuery
    // returns.
    PromptLibraryRow *deepDive = drawer.row("research-deep-dive");
    ASSERT_NE(deepDive, nullptr);
    EXPECT_TRUE(deepDive->showsPencil());
    EXPECT_FALSE(deepDive->toolTip().contains("{app}"));
    shots(drawer, "prompt-library-search", {PromptLibraryDrawer::drawerWidth, 760});
}

TEST_F(PromptDrawer, SearchChipsAndTheEmptyStateNarrowAndRestoreTheList)
{
    // Capitals and accents are ignored on purpose here: "Décision MATRIX" must find the one prompt
    // thinking-matrix.
    drawer.setQuery("Décision MATRIX");
    ASSERT_EQ(drawer.sections().size(), 1u);
    EXPECT_EQ(drawer.sections()[0].category, PromptCategory::Thinking);
    EXPECT_EQ(drawer.sections()[0].ids, QStringList{"thinking-matrix"});
    EXPECT_EQ(drawer.footerText(), "1 prompt");
    EXPECT_TRUE(drawer.clearButton()->isVisibleTo(&drawer));
    // Clicked rather than cleared through setQuery, so the button's own connection is tested too.
    drawer.clearButton()->click();
    EXPECT_EQ(drawer.query(), "");
    EXPECT_EQ(rowCount(), 72);

    drawer.setQuery("   ");
    EXPECT_TRUE(drawer.clearButton()->isVisibleTo(&drawer)) << "spaces are text";
    EXPECT_EQ(rowCount(), 72) << "but no words";

    drawer.setQuery({});
    drawer.chip(PromptCategory::Keywords)->click();
    EXPECT_EQ(drawer.category(), PromptCategory::Keywords);
    ASSERT_EQ(drawer.sections().size(), 1u);
    EXPECT_EQ(drawer.sections()[0].ids.size(), 10);
    EXPECT_FALSE(drawer.chip(std::nullopt)->isChecked());
    EXPECT_TRUE(drawer.chip(PromptCategory::Keywords)->isChecked());
    drawer.chip(PromptCategory::Keywords)->click();
    EXPECT_EQ(drawer.category(), std::nullopt) << "the chosen chip again means all";
    drawer.chip(PromptCategory::Automation)->click();
    drawer.chip(std::nullopt)->click();
    EXPECT_EQ(drawer.sections().size(), 12u);

    // The chip and the query narrow the list together: a prompt must be in the chosen category and
    // match the words, and none does here.
    drawer.chip(PromptCategory::Thinking)->click();
    drawer.setQuery("paywall");
    EXPECT_TRUE(drawer.showsEmptyState());
    EXPECT_EQ(drawer.footerText(), "0 prompts");
    EXPECT_TRUE(drawer.showAllButton()->isVisibleTo(&drawer));
    shots(drawer, "prompt-library-empty", {PromptLibraryDrawer::drawerWidth, 520});
    // One click must undo both filters; clearing only the query would leave the list limited to
    // Thinking.
    drawer.showAllButton()->click();
    EXPECT_EQ(drawer.query(), "");
    EXPECT_EQ(drawer.category(), std::nullopt);
    EXPECT_FALSE(drawer.showsEmptyState());
    EXPECT_EQ(rowCount(), 72);
}

TEST_F(PromptDrawer, ReturnAndClicksHandOnTheResolvedPrompt)
{
    // The spaces around the name must not reach the prompt; the picks below expect plain "Pulse".
    drawer.reset("  Pulse ");
    QSignalSpy picked(&drawer, &PromptLibraryDrawer::picked);
    drawer.setQuery("zzzz");
    // Return with no rows must emit nothing, not an empty prompt.
    QTest::keyClick(drawer.searchField(), Qt::Key_Return);
    EXPECT_EQ(picked.count(), 0) << "nothing to pick";

    drawer.setQuery("competitors");
    QTest::keyClick(drawer.searchField(), Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    // takeFirst also empties the spy, so the next pick is again expected at a count of 1.
    const QString first = picked.takeFirst().at(0).toString();
    EXPECT_TRUE(first.startsWith("Run a full ASO audit of Pulse in")) << "the top row, start-audit";

    drawer.setQuery("swot");
    PromptLibraryRow *row = drawer.row("competitors-swot");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(picked.count(), 1);
    // The expected text is put together from the library's search and the resolver, so rewording
    // this prompt doesn't break the check.
    EXPECT_EQ(picked.takeFirst().at(0).toString(),
              PromptLibraryDrawer::resolve(PromptLibrary::search("swot")[0].prompt, "Pulse"));
    EXPECT_EQ(drawer.query(), "swot") << "the drawer leaves closing to its host";

    // Set directly, so the picture doesn't depend on where the pointer is.
    row->setHovered(true);
    shoot(*row, "prompt-library-row-hover", PromptLibraryDrawer::drawerWidth - 24);
}

namespace {

class PromptsInChat : public StateTest {
protected:
    void SetUp() override
    {
        testApplication();
        installLightLook();
        storeApps({500000001});
        m_root = makeRoot(false);
        app = m_root->appContext();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, which uses this
        // pointer without checking it again.
        ASSERT_NE(app, nullptr);
        // Key, endpoint, model and default choice are all in place before the store is built, and
        // ready() below confirms that they are enough. The endpoint is on the local machine, so
        // the test needs no outside service.
        keys.accounts[AIProviderID(AIProviderID::Compatible).keychainAccount()] = "sk-local-test-key";
        prefs.setCompatibleEndpoint("http://127.0.0.1:9/v1");
        prefs.setModel("local-model", AIProviderID::Compatible);
        prefs.setDefaultChoice(AIChoice::api(AIProviderID::Compatible));
        chat = std::make_unique<ChatStore>(app->workspace(), prefs, keys.store());
        ASSERT_TRUE(chat->ready());
    }
    void TearDown() override { Theme::shared().setPreference(AppearancePreference::Light); }

    // Members are destroyed in reverse order, so the chat store, declared last, goes before the
    // keys, preferences and root it was built from. Keep that order when adding members.
    std::unique_ptr<AppState> m_root;
    AppState *app = nullptr;
    AIPreferences prefs{standard()};
    FakeKeys keys;
    std::unique_ptr<ChatStore> chat;
};

} // namespace

TEST_F(PromptsInChat, APickGoesIntoTheDraftAndClosesTheDrawerWhichOpensAfreshNextTime)
{
    ChatView screen(*app, nullptr, chat.get());
    screen.resize(1000, 760);
    screen.show();
    screen.activateWindow();
    // Activation arrives asynchronously from the window system; the focus check below would be
    // unreliable without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    // Text already in the draft shows that a pick is added after it and doesn't replace it.
    chat->setDraft("Before");
    screen.togglePrompts();
    ASSERT_TRUE(screen.promptsOpen());
    EXPECT_TRUE(screen.prompts()->searchField()->hasFocus());
    EXPECT_EQ(screen.prompts()->width(), PromptLibraryDrawer::drawerWidth);
    screen.prompts()->setQuery("swot");
    Theme::shared().setPreference(AppearancePreference::Dark);
    renderToPNG(screen, "chat-prompt-library-dark", {1000, 760});
    Theme::shared().setPreference(AppearancePreference::Light);
    renderToPNG(screen, "chat-prompt-library-light", {1000, 760});

    // Return picks the top row; the drawer emits the resolved prompt, and the screen puts it in
    // the draft and closes the drawer.
    QTest::keyClick(screen.prompts()->searchField(), Qt::Key_Return);
    EXPECT_FALSE(screen.promptsOpen());
    const QString appName = app->selectedApp()->name;
    // A blank line separates the old text from the prompt. The app's name is filled in, while the
    // bracketed part stays for the user to replace.
    EXPECT_TRUE(chat->draft().startsWith("Before\n\nWrite a SWOT of [competitor name or App Store link] against " +
                                         appName))
        << chat->draft().toStdString();

    screen.togglePrompts();
    // The pick left "swot" in the search, as the drawer doesn't clear itself, so an empty query
    // here shows that opening it does the reset.
    EXPECT_EQ(screen.prompts()->query(), "") << "each opening starts fresh";
    EXPECT_EQ(screen.prompts()->sections().size(), 12u);
}
