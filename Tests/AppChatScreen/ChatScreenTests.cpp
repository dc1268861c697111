// The chat screen over a real chat store: the welcome, a streaming turn drawn in place, failure
// cards with their fixing action, the key set-up, proposal and app-control cards, the composer,
// the drawers and the shortcuts; each state also as a picture, light and dark.
#include "AppState/StateTestSupport.h"
#include "Changes/ChangeCard.h"
#include "Chat/ChatStore.h"
#include "ChatScreen/ChatComposer.h"
#include "Chat/MentionPicker.h"
#include "ChatScreen/ChatDrawers.h"
#include "ChatScreen/ChatTranscript.h"
#include "ChatScreen/ChatView.h"
#include "ChatScreen/PromptLibraryView.h"
#include "ChatScreen/ChatWidgets.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Kit/HButton.h"
#include "State/Connections.h"
#include "Storage/BackgroundWriter.h"
#include "Support/FakeAIKeys.h"
#include "Support/FakeTools.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The starters name the app by this number ("App 500000001"), and the sample proposal carries it
// as text, so a new value has to be entered in those places too.
constexpr std::int64_t appID = 500000001;

// One message with a single text block, in the stored form: content is a list of blocks even for
// plain text, since a bare string as content makes no row.
JSONValue userMessage(const QString &text)
{
    return JSONValue::object(
        {{"role", "user"}, {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})})}});
}

JSONValue assistantText(const QString &text)
{
    return JSONValue::object(
        {{"role", "assistant"}, {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})})}});
}

// Comes without a result: the row counts as unfinished until a `toolResult` with the same id
// follows in the conversation.
JSONValue toolUse(const QString &id, const QString &name)
{
    return JSONValue::object({{"role", "assistant"},
                              {"content", JSONValue::array({JSONValue::object(
                                              {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", JSONValue::Object{}}})})}});
}

// A result is stored under the user's role and joined to its call by `tool_use_id`. It fills the
// call's row and makes none of its own, which is why the tests below count fewer rows than
// messages.
JSONValue toolResult(const QString &id, const QString &content, bool isError)
{
    return JSONValue::object({{"role", "user"},
                              {"content", JSONValue::array({JSONValue::object({{"type", "tool_result"},
                                                                               {"tool_use_id", id},
                                                                               {"content", content},
                                                                               {"is_error", isError}})})}});
}

// Puts the Markdown blocks the chat draws into one text: a heading, inline styles and a link,
// nested and numbered lists with both "1." and "2)", a quote, a table with aligned cells and a
// code block. The frame-by-frame test cuts it at arbitrary places, so half-finished forms of each
// are drawn as well.
const char *answer = R"(## Where Pulse stands

Pulse ranks **#4** for *step counter* and is ~~not~~ visible for [pedometer](https://example.com/pedometer).

- Keywords with room: `walking`, `steps`
    - nested idea
1. Add *walking* to the subtitle
2) Drop the duplicate term

> Competitors update weekly.

| Keyword | Rank | Change |
|---|---|---|
| step counter | 4 | +2 |
| pedometer | 18 | -1 |

```
subtitle: Walk, count, thrive
keywords: walking,steps,pedometer
```)";

// A proposal as a tool returns it: one change under "change", where the list of proposals holds an
// array under "changes".
const char *proposal = R"json({"change": {"id": "chg_1", "revision": "r1", "kind": "listing", "status": "proposed",
    "app_id": "500000001", "app_name": "Pulse", "locale": "en-US", "locale_name": "English (U.S.)",
    "summary": "Sharper keywords",
    "rows": [{"field": "keywords", "label": "Keywords", "before": "steps,walk", "after": "steps,walking,pedometer",
              "max": 100, "goes_live": "after_review", "where": "Version 2.4 (Prepare for Submission)"}],
    "warnings": [], "next_step": "Review the keywords, then apply.", "created_at": "2026-12-01", "expires_at": "2026-12-15"}})json";

// Each test gets a chat store of its own with a key and endpoint that make it ready. Tests go one
// of two ways from there: through the store, with `converse` and `view`, or past it, by handing a
// `TranscriptState` straight to the transcript.
class ChatScreen : public StateTest {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made, so this comes ahead of
        // the rest.
        testApplication();
        installLightLook();
        storeApps({appID});
        m_root = makeRoot(false);
        app = m_root->appContext();
        ASSERT_NE(app, nullptr);
        // The key, the endpoint and the model belong to the same provider, the one chosen as
        // default two lines further down. The store is made after them, as it has to come up
        // ready.
        keys.accounts[AIProviderID(AIProviderID::Compatible).keychainAccount()] = "sk-local-test-key";
        // A loopback address, so a message that a test really sends does not leave the machine.
        prefs.setCompatibleEndpoint("http://127.0.0.1:9/v1");
        prefs.setModel("local-model", AIProviderID::Compatible);
        prefs.setDefaultChoice(AIChoice::api(AIProviderID::Compatible));
        chat = std::make_unique<ChatStore>(app->workspace(), prefs, keys.store());
        // The two lookups are for Claude Code and Codex, in this order. Answering "not found" for
        // both keeps tools installed on the machine from changing what the tests see.
        chat->setTools({[] { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
        ASSERT_TRUE(chat->ready());
    }

    void TearDown() override { Theme::shared().setPreference(AppearancePreference::Light); }

    // A conversation of these messages, selected.
    void converse(JSONValue::Array messages)
    {
        // The new conversation goes to the front of the list, so right after this call it is
        // `conversations()[0]`; some tests rely on that to edit it. An empty list of messages is
        // allowed and gives a selected conversation that still shows the welcome.
        Conversation conversation;
        conversation.title = "Keywords";
        conversation.messages = std::move(messages);
        conversation.updated = QDateTime::currentDateTimeUtc();
        QList<Conversation> all = chat->conversations();
        all.prepend(conversation);
        // The list is stored before the id is selected, so the id already names a conversation
        // when it becomes current.
        chat->setConversations(all);
        chat->setCurrentID(conversation.id);
    }

    std::unique_ptr<ChatView> view()
    {
        // The screen is given the fixture's store and does not own it. A test that replaces `chat`
        // has to do so before making the screen, or after the earlier screen is gone.
        auto made = std::make_unique<ChatView>(*app, nullptr, chat.get());
        made->resize(1000, 760);
        // The store's pending change notice arrives now, not over a state a test draws by hand.
        QCoreApplication::processEvents();
        return made;
    }

    // The picture of the widget in both appearances.
    void shots(QWidget &widget, const QString &name, QSize size = QSize(1000, 760))
    {
        // Ends in light again, so whatever the test checks after the pictures sees the look it
        // started with.
        Theme::shared().setPreference(AppearancePreference::Light);
        renderToPNG(widget, name + "-light", size);
        Theme::shared().setPreference(AppearancePreference::Dark);
        renderToPNG(widget, name + "-dark", size);
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    // Members are destroyed from the last to the first: the store goes before the keys and
    // preferences it was made with, and the root with its app state goes last.
    std::unique_ptr<AppState> m_root;
    AppState *app = nullptr;
    AIPreferences prefs{standard()};
    FakeKeys keys;
    std::unique_ptr<ChatStore> chat;
};

// Counts the paint events a widget gets.
class PaintCount final : public QObject {
public:
    // Counting starts here and stops when this object is destroyed, as Qt drops the filter with
    // it. That lets a test limit the count to a block.
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, which therefore paints as usual while it is
        // counted.
        return false;
    }
};

// Null when the row has no content or content of another type, so a test checks the pointer before
// using it. This also makes it a check of which kind of card a row holds.
template <typename T> T *contentOf(ChatItemView *row)
{
    return qobject_cast<T *>(row->content()) ? static_cast<T *>(row->content()) : nullptr;
}

} // namespace

TEST_F(ChatScreen, WelcomeShowsTheStartersForTheSelectedApp)
{
    auto screen = view();
    ChatTranscript *transcript = screen->transcript();
    EXPECT_TRUE(transcript->showsWelcome());
    EXPECT_TRUE(transcript->rows().empty());
    // Made from the app's data (here: nothing tracked yet), four at most, two per topic at most.
    ASSERT_TRUE(waitUntil([&] { return transcript->welcome()->starters().size() == 4; }));
    // A copy, since the welcome may be drawn again before the click at the end compares the sent
    // text with the first starter.
    const std::vector<ChatSuggestion> starters = transcript->welcome()->starters();
    EXPECT_TRUE(std::any_of(starters.begin(), starters.end(),
                            [](const ChatSuggestion &s) { return s.text.contains("App 500000001"); }));
    // Cards and starters run in the same order; the second pair is compared so that a mix-up with
    // the first would show.
    EXPECT_EQ(transcript->welcome()->cards()[1]->toolTip(), starters[1].text);

    // A conversation without messages still shows the welcome.
    converse({});
    // Draws the store's new state right away, without waiting for its change notice to come
    // through the event loop.
    screen->refresh();
    EXPECT_TRUE(transcript->showsWelcome());
    shots(*screen, "chat-welcome");

    // Without a selected app: the fixed starters for "my app", and nothing is built.
    ChatWelcome bare(ChatContext{});
    // No app and no store in the context, so there is nothing to build starters from and the fixed
    // ones have to be there as soon as this returns.
    bare.follow();
    EXPECT_EQ(bare.starters(), ChatSuggestions::fallback("my app"));

    // Clicking a card sends its prompt, not the draft, and empties the draft.
    chat->setDraft("half a thought");
    transcript->welcome()->cards()[0]->click();
    ASSERT_TRUE(chat->current());
    EXPECT_EQ(chat->current()->messages[0]["content"][0]["text"].string(), starters[0].text);
    EXPECT_EQ(chat->draft(), "");
    // The click started a real turn. It is stopped and waited for, so that no request is still
    // running when the store is destroyed.
    chat->stop();
    ASSERT_TRUE(waitUntil([&] { return !chat->busy(); }));
}

TEST_F(ChatScreen, WithoutAUsableConnectionOnlyTheKeySetUpShows)
{
    // The fixture's store was made with the key present, so the keys are emptied first and a new
    // store is made from them.
    keys.accounts.clear();
    chat = std::make_unique<ChatStore>(app->workspace(), prefs, keys.store());
    chat->setTools({[] { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
    ASSERT_FALSE(chat->ready());
    auto screen = view();
    // The screen has not been shown in a window, so `isVisible` would be false for each of its
    // parts. `isVisibleTo` tells whether a part would show if the screen did.
    EXPECT_TRUE(screen->keySetup()->isVisibleTo(screen.get()));
    EXPECT_FALSE(screen->composer()->isVisibleTo(screen.get()));
    // The top bar stays usable.
    screen->toggleHistory();
    EXPECT_TRUE(screen->historyOpen());
    screen->toggleHistory();

    // A prompt picked now is kept as the draft and waits in the composer for the connection.
    screen->togglePrompts();
    ASSERT_TRUE(screen->promptsOpen());
    // Emits what the library sends when a prompt is picked, so the test does not depend on how its
    // list is laid out.
    emit screen->prompts()->picked("Audit my keyword field.");
    EXPECT_FALSE(screen->promptsOpen());
    EXPECT_EQ(chat->draft(), "Audit my keyword field.");

    screen->keySetup()->settingsButton()->click();
    // The button leads to a place inside the settings: the route alone would open the page, and
    // the anchor picks the AI section.
    EXPECT_EQ(app->navigation().route(), Route(Route::Settings));
    EXPECT_EQ(app->navigation().settingsAnchor(), QString("ai"));
    shots(*screen, "chat-key-setup");

    // The key comes back behind the store's back, and `refreshKeys` makes it look again. The same
    // screen then has to switch from the key set-up to the composer without being rebuilt.
    keys.accounts[AIProviderID(AIProviderID::Compatible).keychainAccount()] = "sk-local-test-key";
    chat->refreshKeys();
    // Two rounds, so that what the first one posts is handled as well before the screen is looked
    // at.
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(chat->ready());
    EXPECT_TRUE(screen->composer()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->composer()->field()->toPlainText(), "Audit my keyword field.");
}

// The transcript's frame clock, moved on by hand: a streamed change drawn after `next` is in a
// frame of its own.
struct HandFrames {
    // Time in milliseconds, standing still until `next` is called, so the test and not the
    // machine's speed decides which changes share a frame.
    qint64 now = 1000;
    // Takes the clock in use before the constructor puts its own in place; members are initialised
    // ahead of the constructor's body.
    std::function<qint64()> previous = ChatTranscript::frameClock();
    HandFrames() { ChatTranscript::frameClock() = [this] { return now; }; }
    // The clock is shared by all transcripts, and the one installed here refers to this object.
    // Leaving it in place would have later tests call into an object that is gone.
    ~HandFrames() { ChatTranscript::frameClock() = previous; }
    // Adds exactly one frame length, the smallest step after which the next streamed change is
    // drawn at once.
    void next() { now += ChatTranscript::frameMilliseconds(); }
};

TEST_F(ChatScreen, AStreamingTurnUpdatesItsRowsInPlace)
{
    HandFrames frames;
    converse({userMessage("How is Pulse doing on keywords?")});
    auto screen = view();
    ChatTranscript *transcript = screen->transcript();
    ASSERT_EQ(transcript->rows().size(), 1u);
    // Remembered by address: it must be the same widget after each token, which equal text alone
    // would not prove.
    ChatItemView *question = transcript->rows()[0];

    // A copy of the store's state, changed by hand from here on. The store itself stays idle, so
    // no notice of its own gets in between.
    TranscriptState state = TranscriptState::of(*chat);
    state.busy = true;
    transcript->setState(state);
    EXPECT_TRUE(transcript->showsTypingDots()) << "busy with nothing streamed yet";

    state.live = {JSONValue::parse(QByteArray(R"({"type":"tool_use","id":"call_a","name":"mcp__orvane__track_keyword"})"))};
    transcript->setState(state);
    EXPECT_FALSE(transcript->showsTypingDots()) << "a running call shows its own progress";
    ASSERT_EQ(transcript->rows().size(), 2u);
    auto *card = contentOf<ToolCallCard>(transcript->rows()[1]);
    ASSERT_NE(card, nullptr);
    // The phrase depends on the call's id, so the test asks for the phrase of "call_a" and does
    // not fix its wording.
    EXPECT_EQ(card->statusText(), ToolCallCard::runningPhrase("call_a"));
    EXPECT_EQ(card->mood(), BotMood(BotMood::Working));

    state.status = "Rate limited, retrying in 5 s";
    transcript->setState(state);
    EXPECT_EQ(transcript->shownStatus(), QString("Rate limited, retrying in 5 s"));
    // Cleared again, so the retry note does not go along with the changes that follow.
    state.status.reset();

    // The call's result arrives, then the answer streams in token by token.
    state.messages.push_back(toolUse("call_a", "mcp__orvane__track_keyword"));
    state.messages.push_back(toolResult("call_a", R"({"content":[{"type":"text","text":"Tracking."}]})", false));
    state.live.clear();
    QString streamed;
    MarkdownView *markdown = nullptr;
    for (const QString token : {"## Where", " Pulse stands\n\nPulse ranks **#4**", " for *step counter*."}) {
        // A live block carries the whole text so far and not just the new part, so the tokens are
        // added up here.
        streamed += token;
        state.live = {JSONValue::object({{"type", "text"}, {"text", streamed}})};
        // Without a new frame the second and third token would be held back, and the checks right
        // below would see the old text.
        frames.next();
        transcript->setState(state);
        ASSERT_EQ(transcript->rows().size(), 3u);
        EXPECT_EQ(transcript->rows()[0], question) << "earlier rows are never rebuilt";
        auto *now = contentOf<MarkdownView>(transcript->rows()[2]);
        ASSERT_NE(now, nullptr);
        // There is nothing to compare with on the first token, the one that creates the answer's
        // view.
        if (markdown) {
            EXPECT_EQ(now, markdown) << "the streaming answer is updated, not made again";
        }
        markdown = now;
    }
    // The three tokens add up to "## Where Pulse stands", an empty line and one sentence: a
    // heading and a paragraph.
    EXPECT_EQ(markdown->blocks().size(), 2u);
    EXPECT_EQ(card->statusText(), "Done");
    shots(*screen, "chat-streaming");
    for (ChatItemView *row : transcript->rows())
        EXPECT_GT(row->height(), 10) << "every row is drawn at its height";


    // The whole answer, stored: every Markdown block drawn.
    state.live.clear();
    state.busy = false;
    state.messages.push_back(assistantText(answer));
    transcript->setState(state);
    shots(*screen, "chat-answer", QSize(1000, 1400));
}

// A transcript shown in a window of the screen's size, on its own.
struct ShownTranscript {
    // Owns the transcript as its child, so `transcript` is valid for as long as this object and is
    // not deleted separately.
    QWidget window;
    ChatTranscript *transcript;

    explicit ShownTranscript(const ChatContext &context)
    {
        auto *layout = new QVBoxLayout(&window);
        // Without margins the transcript fills the window, which makes pictures of two such
        // windows comparable point by point.
        layout->setContentsMargins(0, 0, 0, 0);
        transcript = new ChatTranscript(context, &window);
        layout->addWidget(transcript);
        window.resize(1000, 700);
        window.show();
        // Lets the window's layout run, so that the transcript has its real width before a test
        // gives it rows to measure.
        QApplication::processEvents();
    }

    // Asks for both the bar at its maximum and the last row's lower edge inside the viewport. The
    // bar alone could sit at a maximum that dates from before the text grew. There has to be at
    // least one row.
    bool atBottom() const
    {
        QScrollBar *bar = transcript->verticalScrollBar();
        const std::vector<ChatItemView *> &rows = transcript->rows();
        const QRect last(rows.back()->mapTo(transcript->viewport(), QPoint(0, 0)), rows.back()->size());
        return bar->value() == bar->maximum() && last.bottom() <= transcript->viewport()->height();
    }
};

// A streamed answer is drawn, at every frame, as a transcript built from scratch on the same
// state draws it: the same rows at the same heights with the same pixels, and already scrolled
// to its end in the frame that first shows the grown text.
TEST_F(ChatScreen, AStreamedAnswerIsDrawnAsAFullRebuildDrawsItAtEveryFrame)
{
    // Filled in entirely by hand, with its own conversation id and revision, since no store is
    // behind these transcripts.
    TranscriptState state;
    state.currentID = QUuid::createUuid();
    state.revision = 1;
    // Enough earlier rows to overflow the window, so that following the end really means
    // scrolling.
    for (int i = 0; i < 6; ++i) {
        state.messages.push_back(userMessage(QString("Question %1 about the subtitle").arg(i)));
        state.messages.push_back(assistantText(QString("## Answer %1\n\nA paragraph long enough to wrap at the "
                                                       "column's width, with **bold** words.\n\n- one\n- two").arg(i)));
    }
    state.messages.push_back(userMessage("How is Pulse doing on keywords?"));
    state.busy = true;
    // Made before the transcript, and so destroyed after it: the hand-moved clock is in place for
    // the transcript's whole life.
    HandFrames clock;
    ShownTranscript live(ChatContext{});
    live.transcript->setState(state);
    QApplication::processEvents();

    const QString whole = QString::fromUtf8(answer) + "\n\nThat is all for **now**.";
    // Height and picture of each row. A row that is not realised gets a null picture, which marks
    // it as not comparable below.
    const auto rowPictures = [](const std::vector<ChatItemView *> &rows) {
        std::vector<std::pair<int, QImage>> pictures;
        for (ChatItemView *row : rows)
            pictures.emplace_back(row->height(), row->realised() ? row->grab().toImage() : QImage());
        return pictures;
    };
    int frames = 0;
    // Seven characters more at each frame. The limit lets `end` run past the text once so the last
    // pass has all of it: for a text of 20 characters the passes end at 7, 14 and 21, and `left`
    // cuts 21 down to 20.
    for (qsizetype end = 7; end < whole.size() + 7; end += 7) {
        state.live = {JSONValue::object({{"type", "text"}, {"text", whole.left(end)}})};
        // Each step gets a frame of its own, so it is drawn now and can be compared, and is not
        // merged with the one after it.
        clock.next();
        live.transcript->setState(state);
        // The frame: what the change posted, its layout and paint.
        QApplication::processEvents();
        ++frames;
        ASSERT_TRUE(live.atBottom()) << "frame " << frames << " is not at the end";

        // Made anew for each frame with the state as it is now, so nothing of the earlier frames
        // can be in it. It is the measure for the transcript that was updated all along.
        ShownTranscript rebuilt(ChatContext{});
        rebuilt.transcript->setState(state);
        rebuilt.transcript->scrollToBottom();
        QApplication::processEvents();
        ASSERT_EQ(live.transcript->items(), rebuilt.transcript->items()) << "frame " << frames;
        const auto shown = rowPictures(live.transcript->rows());
        const auto fresh = rowPictures(rebuilt.transcript->rows());
        ASSERT_EQ(shown.size(), fresh.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Which rows are made depends on where a transcript has been scrolled, and that may
            // differ between the two. Rows made in both are held to the same height and pixels.
            if (fresh[i].second.isNull() || shown[i].second.isNull())
                continue; // not made in one of them: far from the end
            ASSERT_EQ(shown[i].first, fresh[i].first) << "row " << i << " at frame " << frames;
            ASSERT_TRUE(shown[i].second == fresh[i].second) << "row " << i << " drawn otherwise at frame " << frames;
        }
        ASSERT_TRUE(live.transcript->viewport()->grab().toImage() == rebuilt.transcript->viewport()->grab().toImage())
            << "the view differs at frame " << frames;
        // What is on screen is what a paint of the whole window draws now: the parts the frame
        // did not paint again (the scrolled part moved as it was) are no older than the rest.
        ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(live.window.winId()).toImage().convertToFormat(
                        QImage::Format_RGB32)
                    == live.window.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "the screen differs from a full paint at frame " << frames;
    }
    // Makes sure the loop really went through the text in small steps: if the sample were cut down
    // to a few words, the checks above would pass while proving little.
    EXPECT_GT(frames, 60);
}

// Tokens that come within one frame are drawn together at the next frame, already at the end;
// a change other than the streamed text (the answer done) is drawn at once, with what waited.
TEST_F(ChatScreen, StreamedTokensWithinAFrameAreDrawnTogetherAtTheNextFrame)
{
    // The clock is moved just once in this test, so what is drawn later without it comes from the
    // event loop.
    HandFrames clock;
    TranscriptState state;
    state.currentID = QUuid::createUuid();
    state.revision = 1;
    for (int i = 0; i < 8; ++i)
        state.messages.push_back(userMessage(QString("Question %1, long enough to be a row of its own").arg(i)));
    state.busy = true;
    ShownTranscript live(ChatContext{});
    live.transcript->setState(state);
    // The text of the last row as it is shown, or an empty string while that row is not a Markdown
    // answer.
    const auto shownAnswer = [&]() -> QString {
        auto *markdown = contentOf<MarkdownView>(live.transcript->rows().back());
        return markdown ? markdown->text() : QString();
    };
    // Hands over a new text without moving the clock, so calls in a row fall into the same frame.
    const auto stream = [&](const QString &text) {
        state.live = {JSONValue::object({{"type", "text"}, {"text", text}})};
        live.transcript->setState(state);
    };

    clock.next();
    stream("Pulse");
    EXPECT_EQ(shownAnswer(), "Pulse") << "the first token of a frame is drawn at once";
    stream("Pulse ranks");
    stream("Pulse ranks **#4**");
    EXPECT_EQ(shownAnswer(), "Pulse") << "the rest of the frame's tokens wait for it";
    // Waits for the first text other than "Pulse" and then compares it. Waiting for the final text
    // directly would hide a step in between such as "Pulse ranks".
    ASSERT_TRUE(waitUntil([&] { return shownAnswer() != "Pulse"; }));
    EXPECT_EQ(shownAnswer(), "Pulse ranks **#4**") << "the frame draws the burst's last state";
    EXPECT_TRUE(live.atBottom()) << "and is at the end in that frame";

    // Leaves one change waiting on purpose. The finished answer comes right after it and has to be
    // drawn without that change turning up later.
    stream("Pulse ranks **#4** for");
    state.busy = false;
    state.live.clear();
    state.messages.push_back(assistantText("Pulse ranks **#4** for *step counter*."));
    live.transcript->setState(state);
    EXPECT_EQ(shownAnswer(), "Pulse ranks **#4** for *step counter*.") << "the answer done is drawn at once";
    QApplication::processEvents();
    EXPECT_EQ(shownAnswer(), "Pulse ranks **#4** for *step counter*.") << "what waited is not drawn after it";
}

// A keystroke changes the draft alone: the transcript keeps its rows and makes none again. A sent
// message adds its one row after the kept ones; another conversation shows its own rows.
TEST_F(ChatScreen, TypingTouchesOnlyTheComposerAndASentMessageAddsItsRow)
{
    converse({userMessage("Other question"), assistantText("Other answer")});
    // Copied before the next `converse` selects another conversation.
    const QUuid other = *chat->currentID();
    JSONValue::Array messages;
    // Forty short messages, one row each; the counts of 40 and later 41 rows rest on this.
    for (int i = 0; i < 20; ++i) {
        messages.push_back(userMessage(QString("Question %1").arg(i)));
        messages.push_back(assistantText(QString("Answer %1").arg(i)));
    }
    converse(messages);
    const QUuid talked = *chat->currentID();
    // Made with the connection in use, so a message can go on in it.
    QList<Conversation> all = chat->conversations();
    // A conversation made with another selection, or with none on record, refuses to go on. The
    // one just added is at index 0, and it gets the selection the store uses now, so that Return
    // really sends.
    all[0].aiSelection = prefs.resolveSelection(keys.store(), std::nullopt, std::nullopt);
    chat->setConversations(all);
    auto screen = view();
    screen->show();
    // The picker's choice is looked up off the GUI thread; its answer is a change of the chat,
    // not of the draft, so it is let in before the typing.
    ASSERT_TRUE(waitUntil([&] { return !chat->restoringChoice(); }));
    QApplication::processEvents();
    ChatTranscript *transcript = screen->transcript();
    // A copy, so the rows before typing can be compared with those after it by address.
    const std::vector<ChatItemView *> rows = transcript->rows();
    ASSERT_EQ(rows.size(), 40u);
    // The counter runs on from the first build, so later checks look at the difference.
    const std::size_t made = transcript->itemsMade();

    ComposerField *field = screen->composer()->field();
    // Records each change notice with its kind. The loop below wants every one of them to name the
    // draft alone, because any other kind would make the transcript look at its messages again.
    QSignalSpy changes(chat.get(), &ChatStore::changed);
    EXPECT_FALSE(screen->composer()->button()->isEnabled());
    QTest::keyClicks(field, "Which keyword");
    QApplication::processEvents();
    EXPECT_EQ(chat->draft(), "Which keyword");
    // Without at least one notice the loop below would check nothing and pass.
    ASSERT_FALSE(changes.isEmpty());
    for (const QList<QVariant> &change : changes)
        EXPECT_EQ(change[0].value<ChatStore::Changes>(), ChatStore::Changes(ChatStore::Change::Draft));
    EXPECT_TRUE(screen->composer()->button()->isEnabled()) << "what the draft enables follows it";
    {
        // A further key redraws the field's text and nothing around it: not the composer's box
        // and frame, nor the button, which stays as it was.
        PaintCount composer(screen->composer()), button(screen->composer()->button()), text(field->viewport());
        QTest::keyClicks(field, "s");
        QApplication::processEvents();
        EXPECT_GT(text.paints, 0);
        EXPECT_EQ(composer.paints, 0);
        EXPECT_EQ(button.paints, 0);
    }
    EXPECT_EQ(transcript->rows(), rows);
    EXPECT_EQ(transcript->itemsMade(), made) << "no row was made again";

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !chat->busy(); }));
    QApplication::processEvents();
    // Forty messages and the one just sent. The turn reaches no model, so no answer is added; the
    // store's error is printed if the count is off, as it tells why.
    ASSERT_EQ(chat->current()->messages.size(), 41u) << chat->error().value_or("").toStdString();
    ASSERT_EQ(transcript->rows().size(), 41u);
    // Compares addresses, so rows that were rebuilt with the same text would fail.
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), transcript->rows().begin())) << "the earlier rows are kept";
    EXPECT_EQ(transcript->items().back(), ChatItem::user("Which keywords"));
    EXPECT_LE(transcript->itemsMade() - made, 2u) << "the new row, and the last one before it read again";

    // Goes to the short conversation and back, so that rows of one cannot be left over in the
    // other; after each change the items have to equal a fresh build.
    chat->select(other);
    QApplication::processEvents();
    EXPECT_EQ(transcript->items(), ChatItem::build(chat->current()->messages, {}));
    EXPECT_EQ(transcript->rows().size(), 2u);
    EXPECT_EQ(transcript->rows()[1]->item(), ChatItem::markdown("Other answer"));
    chat->select(talked);
    QApplication::processEvents();
    EXPECT_EQ(transcript->items(), ChatItem::build(chat->current()->messages, {}));
    EXPECT_EQ(transcript->rows().size(), 41u);
}

TEST_F(ChatScreen, ALongConversationMakesOnlyTheRowsNearTheView)
{
    JSONValue::Array messages;
    // 240 rows of uneven height. The answers wrap and hold a list, so a guessed height for rows
    // not yet made will differ from the real one.
    for (int i = 0; i < 120; ++i) {
        messages.push_back(userMessage(QString("Question %1").arg(i)));
        messages.push_back(assistantText(QString("## Answer %1\n\nA paragraph long enough to wrap once or twice at the "
                                                 "column's width, with **bold** words and a list:\n\n- one\n- two")
                                             .arg(i)));
    }
    converse(messages);
    auto screen = view();
    screen->show();
    QApplication::processEvents();
    ChatTranscript *transcript = screen->transcript();
    // A reference this time, so it follows the transcript when the streamed answer adds row 241.
    const std::vector<ChatItemView *> &rows = transcript->rows();
    ASSERT_EQ(rows.size(), 240u);
    // Counts the rows whose content exists at the moment; the others are placeholders in the
    // layout.
    const auto made = [&] { return std::count_if(rows.begin(), rows.end(), [](ChatItemView *row) { return row->realised(); }); };
    const auto endsInView = [&] {
        QScrollBar *bar = transcript->verticalScrollBar();
        // Stricter than the bar alone: the last row has to lie in the viewport as a whole, from
        // its top to its bottom edge.
        const QRect last(rows.back()->mapTo(transcript->viewport(), QPoint(0, 0)), rows.back()->size());
        return bar->value() == bar->maximum() && transcript->viewport()->rect().contains(last);
    };
    // The conversation opens at its end, with only the rows around the view made.
    EXPECT_TRUE(endsInView());
    EXPECT_LT(made(), 60);
    EXPECT_EQ(rows.back()->form(), ChatItemView::Form::Markdown);
    EXPECT_FALSE(rows.front()->realised());
    EXPECT_EQ(rows.front()->form(), ChatItemView::Form::User) << "a row not made yet still knows its form";

    // A streamed answer stays in view at the end.
    TranscriptState state = TranscriptState::of(*chat);
    state.busy = true;
    state.live = {JSONValue::object({{"type", "text"}, {"text", "## Streaming\n\nThe first words"}})};
    transcript->setState(state);
    ASSERT_EQ(rows.size(), 241u);
    EXPECT_TRUE(endsInView());
    ASSERT_NE(contentOf<MarkdownView>(rows.back()), nullptr);

    // Scrolling to the top makes the rows there, each at its own height; the end keeps its rows.
    transcript->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_TRUE(rows.front()->realised());
    EXPECT_TRUE(rows.back()->realised());
    // The row's real height for its width, where a placeholder could have stood with an estimated
    // one.
    EXPECT_EQ(rows.front()->height(), rows.front()->heightForWidth(rows.front()->width()));
    // Both ends are made now and the count is still under half of the 241 rows, so the middle was
    // left out.
    EXPECT_LT(made(), 120);
}

TEST_F(ChatScreen, FailedCallsExplainThemselvesAndRepeatsAreShort)
{
    // An error in the form the engine's tools return. The cards are expected to read from it which
    // connection is missing and to offer that one.
    const QString missingASC = R"({"error":{"code":"NOT_CONFIGURED","message":"App Store Connect isn't connected. Connect it in Integrations."}})";
    converse({userMessage("Show my reviews"), toolUse("f1", "get_my_reviews"), toolResult("f1", missingASC, true),
              toolUse("f2", "get_my_reviews"), toolResult("f2", missingASC, true),
              assistantText(ChatFailure::disconnectedNotice())});
    auto screen = view();
    ChatTranscript *transcript = screen->transcript();
    // Six messages make four rows: the question, two calls that each take in their result, and the
    // notice.
    ASSERT_EQ(transcript->rows().size(), 4u);
    auto *first = contentOf<ToolCallCard>(transcript->rows()[1]);
    auto *second = contentOf<ToolCallCard>(transcript->rows()[2]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->statusText(), "Couldn't finish");
    EXPECT_EQ(first->mood(), BotMood(BotMood::Sad));
    EXPECT_EQ(second->statusText(), "Couldn't finish: same reason as above");
    // The two calls failed with the same text, so the second one just points to the first and
    // hides its explanation and button.
    EXPECT_FALSE(second->failureCard()->isVisibleTo(second));
    ChatFailureCard *failure = first->failureCard();
    ASSERT_TRUE(failure->isVisibleTo(first));
    EXPECT_EQ(failure->actionTitle(), QString("Connect App Store Connect"));
    EXPECT_EQ(transcript->rows()[3]->form(), ChatItemView::Form::Markdown) << "the notice shows while not connected";
    shots(*screen, "chat-failure");

    failure->actionButton()->click();
    EXPECT_EQ(m_root->navigation().chatControls(), ChatControlFeature(ChatControlFeature::ASC));

    // Connected since: the failure turns into the connected card, the notice goes away.
    app->connections().setAscConnected(true);
    // Connections are not part of the messages, so the transcript is told to look at them again.
    // The stored results stay as they were; how the rows show them changes.
    transcript->refreshConnections();
    EXPECT_EQ(first->statusText(), "Needed a connection");
    EXPECT_TRUE(first->connectedCard()->isVisibleTo(first));
    EXPECT_FALSE(first->failureCard()->isVisibleTo(first));
    EXPECT_TRUE(first->connectedCard()->retryButton()->isVisibleTo(first->connectedCard()))
        << "the stopped request can be sent again";
    // The notice keeps its place in the rows with a form that draws nothing, so the indexes of the
    // other rows do not move.
    EXPECT_EQ(transcript->rows()[3]->form(), ChatItemView::Form::Hidden);
    shots(*screen, "chat-failure-connected");
}

TEST_F(ChatScreen, AFailedTurnShowsItsCardWithTheSettingsAction)
{
    auto screen = view();
    ChatTranscript *transcript = screen->transcript();
    TranscriptState state = TranscriptState::of(*chat);
    state.error = "The API key was rejected (401).";
    // This flag and not the error's wording decides that the card gets the settings button.
    state.errorOpensSettings = true;
    transcript->setState(state);
    // The state holds no messages, so the welcome and the failure are on screen together.
    EXPECT_TRUE(transcript->showsWelcome()) << "the card shows under the welcome";
    ASSERT_TRUE(transcript->showsFailure());
    EXPECT_EQ(transcript->failureCard()->actionTitle(), QString("Open AI Settings"));
    transcript->failureCard()->actionButton()->click();
    EXPECT_EQ(app->navigation().route(), Route(Route::Settings));
    EXPECT_EQ(app->navigation().settingsAnchor(), QString("ai"));
}

TEST_F(ChatScreen, FailureCardActionsFollowTheIntegration)
{
    // The card needs the app for its navigation, which is where its button leads; the conversation
    // plays no part here.
    ChatContext context{app, chat.get(), nullptr};
    struct Case {
        const char *result;
        std::optional<QString> action;
        std::optional<QString> note;
    };
    ChatFailureCard card(context);
    ChatFailure apple(QString("x"), QString());
    apple.providerID = "apple_ads";
    apple.providerName = "Apple Ads";
    // This provider cannot be connected yet, so there is a note in place of a button. The second
    // argument tells whether the failure is to be fixed in the AI settings.
    card.setFailure(apple, false);
    EXPECT_EQ(card.actionTitle(), std::nullopt);
    EXPECT_EQ(card.note(), QString("Apple Ads isn’t available yet. Support is coming in a future update."));

    ChatFailure other(QString("x"), QString());
    other.providerID = "stripe";
    other.providerName = "Stripe";
    card.setFailure(other, false);
    EXPECT_EQ(card.actionTitle(), QString("Connect Stripe"));
    // The provider's id goes along as the integration request, so the page opens on the right
    // entry.
    card.actionButton()->click();
    EXPECT_EQ(app->navigation().route(), Route(Route::Integrations));
    EXPECT_EQ(app->navigation().integrationRequest(), QString("stripe"));

    ChatFailure nameless(QString("x"), QString());
    // An id alone is not enough: the button's title is made from the provider's name, and without
    // one there is no action.
    nameless.providerID = "asc";
    card.setFailure(nameless, false);
    EXPECT_EQ(card.actionTitle(), std::nullopt);
    // The same failure that had a note and no button before gets the settings action as soon as
    // the flag is set.
    card.setFailure(apple, true);
    EXPECT_EQ(card.actionTitle(), QString("Open AI Settings")) << "the settings action wins";
}

TEST_F(ChatScreen, ProposalsBecomeChangeCardsAndAppControlsOpenTheirScreen)
{
    // Five calls with their results and the question make six rows. The first call has the
    // server's prefix in its name and the second has none, as both spellings occur.
    converse({userMessage("Improve my keywords and open the release screen"),
              toolUse("p1", "mcp__orvane__propose_listing_change"), toolResult("p1", proposal, false),
              toolUse("p2", "propose_review_reply"), toolResult("p2", "not json", false),
              toolUse("c1", "show_app_controls"), toolResult("c1", R"({"app_controls":{"feature":"release"}})", false),
              toolUse("c2", "show_app_controls"), toolResult("c2", R"({"app_controls":{"feature":"paywalls"}})", false),
              toolUse("c3", "show_app_controls"), toolResult("c3", R"({"app_controls":{"feature":"nope"}})", false)});
    auto screen = view();
    ChatTranscript *transcript = screen->transcript();
    ASSERT_EQ(transcript->rows().size(), 6u);
    EXPECT_EQ(transcript->rows()[1]->form(), ChatItemView::Form::Change);
    auto *change = contentOf<ChangeCard>(transcript->rows()[1]);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->change().id, "chg_1");
    // The tool's name alone does not make a change card; its result has to hold a proposal as
    // well. "not json" does not, so the row falls back to the plain card.
    EXPECT_EQ(transcript->rows()[2]->form(), ChatItemView::Form::Tool) << "an unreadable proposal is a finished call";
    EXPECT_EQ(contentOf<ToolCallCard>(transcript->rows()[2])->statusText(), "Done");

    auto *release = contentOf<ChatControlsCard>(transcript->rows()[3]);
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->objectName(), "chat-controls-release");
    EXPECT_EQ(release->openButton()->text(), "Open Release & App Review");
    EXPECT_EQ(m_root->navigation().chatControls(), std::nullopt) << "a tool result alone opens nothing";
    release->openButton()->click();
    EXPECT_EQ(m_root->navigation().chatControls(), ChatControlFeature(ChatControlFeature::Release));
    // The controls are opened within the chat: the route is still the chat's, and just the chosen
    // feature changes.
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Chat));
    auto *paywalls = contentOf<ChatControlsCard>(transcript->rows()[4]);
    ASSERT_NE(paywalls, nullptr);
    EXPECT_EQ(paywalls->openButton()->text(), "Open Paywalls");
    // The reply has the right form but names a feature that does not exist, so there is no screen
    // to offer and the call is shown like any other.
    EXPECT_EQ(transcript->rows()[5]->form(), ChatItemView::Form::Tool) << "an unknown feature";
    shots(*screen, "chat-proposal-and-controls", QSize(1000, 1300));
}

TEST_F(ChatScreen, TheConnectCardForAppStoreConnectTurnsIntoTheConnectedCard)
{
    converse({userMessage("Connect my account"), toolUse("c1", "show_app_controls"),
              toolResult("c1", R"({"app_controls":{"feature":"asc"}})", false)});
    auto screen = view();
    // One card is followed through each change of the connection; its address is taken once, and
    // the row must not be rebuilt in between.
    auto *card = contentOf<ChatControlsCard>(screen->transcript()->rows()[1]);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->objectName(), "chat-controls-asc");
    EXPECT_EQ(card->openButton()->text(), "Open Connect App Store Connect");
    EXPECT_FALSE(card->showsConnected());
    shots(*screen, "chat-app-control");

    // Unknown yet: the engine's data source decides.
    app->connections().setProviders({ProviderStatus{"asc", "App Store Connect", true, true, "ok", {}, {}}});
    // No connection state has been set directly so far, so the provider list alone has to turn the
    // card.
    screen->transcript()->refreshConnections();
    EXPECT_TRUE(card->showsConnected());
    app->connections().setAscConnected(false);
    screen->transcript()->refreshConnections();
    // The provider list still says connected at this point. The state set directly is asked first,
    // so the card goes back to offering the connection.
    EXPECT_FALSE(card->showsConnected()) << "a known state wins over the data source";
}

TEST_F(ChatScreen, ComposerSendsOnReturnAndBreaksLinesWithAltOrShift)
{
    auto screen = view();
    screen->show();
    ComposerField *field = screen->composer()->field();
    EXPECT_FALSE(screen->composer()->button()->isEnabled()) << "nothing to send";
    QTest::keyClicks(field, "first");
    // Alt and Shift each put a line break into the text; Return by itself is the one that sends,
    // as the end of the test shows.
    QTest::keyClick(field, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(field, "second");
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, "third");
    EXPECT_EQ(chat->draft(), "first\nsecond\nthird") << "the draft follows every edit";
    EXPECT_TRUE(screen->composer()->button()->isEnabled());

    // A blank draft is cleared and nothing is sent.
    chat->setDraft("   \n ");
    // Brings the draft set in the store into the field, so that Return works on the same text a
    // user would see.
    screen->refresh();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chat->draft(), "");
    // A blank draft must not even create an empty conversation.
    EXPECT_EQ(chat->current(), nullptr);

    chat->setDraft("Find keywords");
    screen->refresh();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(chat->current());
    EXPECT_EQ(chat->current()->messages[0]["content"][0]["text"].string(), QString("Find keywords"));
    EXPECT_EQ(chat->draft(), "");
    chat->stop();
    ASSERT_TRUE(waitUntil([&] { return !chat->busy(); }));
}

// A long draft brought back by a relaunch is drawn as the same text pasted: the field as tall,
// its lines wrapped at its width and whole from their first letter, before and after the next
// keystroke. The screen is built as the shell builds it, into a window already shown.
TEST_F(ChatScreen, ARestoredLongDraftIsDrawnLikeAPastedOne)
{
    // Each paragraph has 13 characters of label and 7 times 63 of text, 454 in all; six of them
    // and five line breaks come to 2729, just over the bound checked below.
    QStringList paragraphs;
    for (int i = 1; i <= 6; ++i)
        paragraphs.append(QString("Paragraph %1: ").arg(i) +
                          QString("keywords, subtitle ideas and competitor notes to try next week ").repeated(7));
    const QString text = paragraphs.join('\n');
    ASSERT_GE(text.size(), 2700);
    // A new height for the field asks for another layout, which may change its width and height
    // again, so several rounds run and waiting layout requests are sent in each.
    const auto settle = [] {
        for (int round = 0; round < 6; ++round) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    };
    const auto keep = [](QWidget &widget, const QString &name) { renderToPNG(widget, name, QSize(1000, 760)); };
    // Two signs of a text laid out for the wrong width: the view has been moved sideways, or the
    // document is wider than the space it is shown in.
    const auto wrapsAtItsWidth = [](ComposerField *field) {
        EXPECT_EQ(field->horizontalScrollBar()->value(), 0) << "scrolled sideways";
        EXPECT_LE(field->document()->documentLayout()->documentSize().width(), field->viewport()->width());
    };
    // Shows the window first and adds the screen afterwards, without settling. The caller can
    // therefore look at the field at the very moment it has its text but not its final width.
    const auto inWindow = [&](QWidget &host) {
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        host.resize(1000, 760);
        host.show();
        settle();
        auto *screen = new ChatView(*app, &host, chat.get());
        layout->addWidget(screen);
        return screen;
    };

    int pastedHeight = 0;
    {
        // The window and its screen live in this block alone. They have to be gone before the
        // store they draw is replaced below.
        QWidget host;
        ComposerField *pasted = inWindow(host)->composer()->field();
        settle();
        pasted->setFocus();
        QApplication::clipboard()->setText(text);
        // Pasted and not typed: the whole text comes in as one edit, into a field that already has
        // its width. That is the picture the restored draft is compared with.
        pasted->paste();
        settle();
        keep(host, "chat-draft-pasted");
        pastedHeight = pasted->height();
        // Taller than seven lines of text, as the field stops growing at eight and scrolls from
        // there on.
        EXPECT_GT(pastedHeight, pasted->fontMetrics().lineSpacing() * 7) << "it grows to eight lines";
        wrapsAtItsWidth(pasted);
    }

    // The relaunch: the draft was written, the store reads it back, the screen is built on it.
    chat->flush();
    // A new store for the same workspace stands for the relaunch; it knows just what the old one
    // has written.
    chat = std::make_unique<ChatStore>(app->workspace(), prefs, keys.store());
    chat->setTools({[] { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
    ASSERT_EQ(chat->draft(), text);
    QWidget restoredHost;
    ChatView *restored = inWindow(restoredHost);
    ComposerField *field = restored->composer()->field();
    // Checked before the first `settle`, because a later layout might put the position right and
    // hide that it was wrong at first.
    EXPECT_EQ(field->horizontalScrollBar()->value(), 0) << "moved sideways to the end before it had a width";
    settle();
    keep(restoredHost, "chat-draft-restored");
    EXPECT_EQ(field->height(), pastedHeight);
    wrapsAtItsWidth(field);

    field->setFocus();
    // The keystroke goes through the field's normal editing, which lays the text out again. Height
    // and wrapping have to come out the same.
    QTest::keyClick(field, Qt::Key_Period);
    settle();
    keep(restoredHost, "chat-draft-restored-typed");
    EXPECT_EQ(field->height(), pastedHeight) << "eight lines still";
    wrapsAtItsWidth(field);
}

TEST_F(ChatScreen, PromptsAndPrefillsGoIntoTheDraft)
{
    // A prompt is set off by one empty line. "word" gets two line breaks, "line" with a break at
    // its end gets just one more, and a draft of blanks alone is replaced.
    EXPECT_EQ(ChatComposer::withPrompt("word", "P"), "word\n\nP");
    EXPECT_EQ(ChatComposer::withPrompt("line\n", "P"), "line\n\nP");
    EXPECT_EQ(ChatComposer::withPrompt("   ", "P"), "P");

    chat->setComposerPrefill(QString("Prepared by another screen"));
    auto screen = view();
    screen->show();
    EXPECT_EQ(chat->draft(), "Prepared by another screen");
    // Taken once: it is cleared when it moves into the draft, so building the screen again would
    // not put it over what was typed since.
    EXPECT_EQ(chat->composerPrefill(), std::nullopt);
    chat->setComposerPrefill(QString("A second one"));
    // The screen already exists now, so the text arrives with the store's change notice and has to
    // be waited for. It takes the place of the draft and is not added to it.
    ASSERT_TRUE(waitUntil([&] { return chat->draft() == "A second one"; }));
    EXPECT_EQ(screen->composer()->field()->toPlainText(), "A second one");
}

TEST_F(ChatScreen, DrawersOpenOneAtATimeAndTheShortcutsAreTheChatsOwn)
{
    // Three conversations, added from oldest to newest. The last has no messages and is the
    // selected one, so the history has two rows to show.
    converse({userMessage("Older question")});
    const QUuid older = *chat->currentID();
    converse({userMessage("Newer question")});
    converse({});
    auto screen = view();
    screen->show();
    screen->activateWindow();
    // Keyboard shortcuts reach a window once it is active, and the window system may take a moment
    // to make it so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->composer()->focusField();

    QTest::keyClick(screen->composer()->field(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(screen->historyOpen());
    EXPECT_TRUE(screen->topButton("history")->isActive());
    const auto rows = screen->history()->shownRows();
    ASSERT_EQ(rows.size(), 2u) << "a conversation without messages is not listed";
    // The title every conversation made by `converse` has.
    EXPECT_EQ(rows[0].title, "Keywords");
    EXPECT_FALSE(screen->history()->showsEmptyNote());

    QTest::keyClick(screen->composer()->field(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(screen->promptsOpen());
    EXPECT_FALSE(screen->historyOpen()) << "opening one closes the other";
    QTest::keyClick(screen->composer()->field(), Qt::Key_Escape);
    EXPECT_FALSE(screen->promptsOpen());

    screen->toggleHistory();
    // The row is fetched by the conversation's id, so the test does not depend on the order of the
    // list.
    static_cast<QAbstractButton *>(screen->history()->rowWidget(older))->click();
    EXPECT_EQ(chat->currentID(), older);
    EXPECT_FALSE(screen->historyOpen()) << "selecting closes the drawer";
    EXPECT_FALSE(screen->transcript()->showsWelcome());

    screen->toggleHistory();
    shots(*screen, "chat-history");
    QTest::keyClick(screen->composer()->field(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(screen->historyOpen());
    // A new chat is no conversation yet: nothing is selected until a first message is sent.
    EXPECT_EQ(chat->currentID(), std::nullopt);
    EXPECT_TRUE(screen->transcript()->showsWelcome());
    EXPECT_EQ(screen->topButton("newChat")->toolTip(), "New chat (Ctrl+Shift+N)");
}

TEST_F(ChatScreen, TheKeysWorkWhileTheFocusIsStillInTheSidebar)
{
    converse({userMessage("A question")});
    // Opened from the sidebar: the sidebar's row keeps the focus, beside the screen.
    QWidget window;
    // The screen and the button are neighbours in one window and neither contains the other, so a
    // key pressed on the button does not pass through the screen as its parent.
    window.resize(1200, 760);
    auto *layout = new QHBoxLayout(&window);
    auto *sidebar = new QPushButton(QStringLiteral("Chat"), &window);
    sidebar->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(sidebar);
    auto *screen = new ChatView(*app, &window, chat.get());
    layout->addWidget(screen, 1);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    sidebar->setFocus();
    // Makes sure the focus really is outside the screen, or the test would repeat the one before
    // it.
    ASSERT_TRUE(sidebar->hasFocus());

    QTest::keyClick(sidebar, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(screen->promptsOpen());
    QTest::keyClick(sidebar, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(screen->historyOpen());
    EXPECT_FALSE(screen->promptsOpen());
    QTest::keyClick(sidebar, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(chat->currentID(), std::nullopt);

    // A screen that is not shown takes none of them.
    screen->closeDrawers();
    // The drawers were closed just before, so an open one after the next key could come from that
    // key alone.
    screen->hide();
    QTest::keyClick(sidebar, Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(screen->promptsOpen());
}

TEST_F(ChatScreen, CodeBlocksCopyTheirCodeAndGrowingCodeResetsTheConfirmation)
{
    CodeBlockView block;
    EXPECT_FALSE(block.copyButton()->isVisibleTo(&block)) << "no copy for an empty block";
    // The second line is indented so the comparison with the clipboard also covers leading blanks.
    block.setCode("let x = 1\n    indented");
    EXPECT_TRUE(block.copyButton()->isVisibleTo(&block));
    block.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "let x = 1\n    indented");
    EXPECT_TRUE(block.copied());
    EXPECT_EQ(block.copyButton()->toolTip(), "Copied");
    // The same code with a line added, as when an answer is still streaming. The clipboard holds
    // the shorter text then, so "Copied" would no longer be true.
    block.setCode("let x = 1\n    indented\nlet y = 2");
    EXPECT_FALSE(block.copied());
    EXPECT_EQ(block.copyButton()->toolTip(), "Copy");
}

TEST(ToolCallCardNames, AgentsAndPhrasesByTheBareName)
{
    struct Case {
        const char *name;
        Route route;
    };
    // The prefix is removed when it is spelled exactly, with two underscores on both sides. With a
    // single one after "mcp" the name stays whole, matches no topic and goes to research, as
    // unknown names do.
    const std::vector<Case> cases{{"track_keyword", Route::Keywords},
                                  {"mcp__orvane__track_keyword", Route::Keywords},
                                  {"watch_list", Route::Competitors},
                                  {"watch_add", Route::Competitors},
                                  {"get_my_reviews", Route::Reviews},
                                  {"discover_niches", Route::Opportunities},
                                  {"get_app_details", Route::Research},
                                  {"mcp_orvane__track_keyword", Route::Research},
                                  {"something_new", Route::Research}};
    for (const Case &c : cases)
        EXPECT_EQ(ToolCallCard::agent(c.name).route, c.route) << c.name;
    EXPECT_EQ(ToolCallCard::bare("mcp__orvane__get_app_details"), "get_app_details");
    // The phrase is picked from the id and not at random, so a running call keeps its phrase
    // however often it is drawn.
    EXPECT_EQ(ToolCallCard::runningPhrase(""), "On it");
    EXPECT_EQ(ToolCallCard::runningPhrase("a"), "Digging in");
    EXPECT_EQ(ToolCallCard::runningPhrase("abc"), "Looking into it");
    // A missing result alone does not make a call look as if it were running: with all flags off
    // it reads as done.
    EXPECT_EQ(ToolCallCard::status({"x", "n", std::nullopt, false, false, false}, false), "Done");
}

TEST_F(ChatScreen, TypingAnAtOpensTheMentionMenuDrivenByTheKeyboard)
{
    // The stored question holds mentions too, so the picture taken later shows them in a sent
    // message next to the open menu.
    converse({userMessage("Ask @reviews2 now and @Keywords too")});
    auto screen = view();
    screen->show();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    ComposerField *field = screen->composer()->field();
    screen->composer()->focusField();
    MentionMenu *menu = screen->mentionMenu();
    EXPECT_TRUE(menu->isHidden());

    QTest::keyClicks(field, "compare with @");
    ASSERT_FALSE(menu->isHidden());
    EXPECT_EQ(menu->shownHandles().size(), 5u);
    EXPECT_EQ(menu->shownHighlight(), 0);
    // Five handles are listed and the first is marked, so four steps down reach the last one. The
    // next two keys try the step over the end in both directions.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(menu->shownHighlight(), 4);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(menu->shownHighlight(), 0) << "after the last, the first";
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(menu->shownHighlight(), 4);
    // The filter is the text after the "@". The mark stood on the fifth row, which the shorter
    // list no longer has, so it must go back to the first.
    QTest::keyClicks(field, "co");
    EXPECT_EQ(menu->shownHighlight(), 0) << "typing filters and starts at the first row";
    EXPECT_EQ(menu->shownHandles(), std::vector<QString>{"Competitors"});
    shots(*screen, "chat-mentions");

    // Closes the menu and leaves the text alone: the next letter makes "@com", which still
    // matches.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(menu->isHidden());
    QTest::keyClicks(field, "m");
    EXPECT_FALSE(menu->isHidden()) << "the next change brings it back";
    QTest::keyClick(field, Qt::Key_Return);
    // The typed "@com" is replaced by the full handle and a blank, so writing can go on at once.
    EXPECT_EQ(chat->draft(), "compare with @Competitors ") << "Return picks and does not send";
    EXPECT_EQ(field->toPlainText(), "compare with @Competitors ");
    EXPECT_TRUE(menu->isHidden());
    // Still the one message from the beginning, which shows that Return went to the menu and not
    // to the composer.
    EXPECT_EQ(chat->current()->messages.size(), 1u);
}

// A send the store refuses leaves the typed text in the composer and in the saved draft, so it
// can be sent again once the connection is fixed; nothing runs and nothing is recorded.
TEST_F(ChatScreen, ARefusedSendKeepsTheTypedTextShownAndSaved)
{
    FakeTools tools;
    // The fakes bring a data folder of their own; the state's stays in use.
    ScopedEnv sameData{"ORVANE_DATA_DIR", m_data.path().toUtf8()};
    const QString claude = tools.claude();
    const QString codex = tools.codex();
    const auto found = [](const QString &path) { return [path] { return std::optional<QString>(path); }; };
    const auto missing = [] { return std::optional<QString>(); };
    // Worked out now, while the default is still the compatible API from SetUp. The loop changes
    // the default, and the older conversation has to keep this selection.
    const AISelection compatible = prefs.resolveSelection(keys.store(), std::nullopt, std::nullopt);
    const QString chatsFile = app->workspace()->directory() + "/chats.json";
    // The draft is written when typing pauses, here only when flushed.
    const auto pause = ChatStore::draftPause();
    // The pause is shared by all stores. The guard puts it back when the test ends, also when an
    // ASSERT ends it early.
    const auto restore = qScopeGuard([pause] { ChatStore::setDraftPause(pause); });
    ChatStore::setDraftPause(std::chrono::hours(1));

    struct Case {
        const char *name;
        AIChoice choice;
        ChatStore::Tools tools;
        std::optional<QString> endpoint;
        // The selected conversation was made with the local web API.
        bool olderConversation;
        QString error;
        bool opensSettings;
    };
    // One case for each reason to refuse. The last one also prepares the end of the test: it
    // leaves the compatible API as the default, no older conversation, and a file with the draft
    // and the kept context. A case added after it would change what the relaunch below finds.
    const std::vector<Case> cases{
        {"another selection", AIChoice::claudeCode(), {found(claude), found(codex)}, std::nullopt, true,
         "This conversation uses a different or legacy AI selection. Its history is preserved. Start a new "
         "chat to use the global connection and model.",
         false},
        {"no Claude Code", AIChoice::claudeCode(), {missing, found(codex)}, std::nullopt, false,
         "Claude Code isn't installed on this computer anymore. Fix the selected connection in Settings → AI.",
         true},
        {"no Codex", AIChoice::codex(), {found(claude), missing}, std::nullopt, false,
         "Codex isn't installed on this computer. Install and sign in to Codex, then reopen Orvane or choose "
         "another connection in Settings → AI.",
         true},
        {"no provider", AIChoice::api(AIProviderID::Compatible), {found(claude), found(codex)},
         QString("http://example.com/v1"), false,
         "Set a valid HTTPS compatible API base URL in Settings → AI (HTTP is allowed for localhost).", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old store goes first and its file after it, so each case starts without anything
        // saved by the one before.
        chat.reset();
        QFile::remove(chatsFile);
        prefs.setCompatibleEndpoint(c.endpoint.value_or("http://127.0.0.1:9/v1"));
        prefs.setDefaultChoice(c.choice);
        chat = std::make_unique<ChatStore>(app->workspace(), prefs, keys.store());
        chat->setTools(c.tools);
        if (c.olderConversation) {
            converse({userMessage("Earlier"), assistantText("Earlier answer")});
            QList<Conversation> all = chat->conversations();
            // Marks the conversation as made with the compatible API while the store now uses
            // Claude Code; this difference is the reason for the refusal.
            all[0].aiSelection = compatible;
            chat->setConversations(all);
        }
        // Context another screen has attached to the next message. A refused send must give it
        // back along with the text.
        chat->setPendingContext(ChatStore::PendingContext{"Finding: title too long", "Listing finding"});
        auto screen = view();
        screen->show();
        ComposerField *field = screen->composer()->field();
        QTest::keyClicks(field, "Find keywords");
        QTest::keyClick(field, Qt::Key_Return);

        EXPECT_EQ(chat->error(), c.error);
        EXPECT_EQ(chat->errorOpensSettings(), c.opensSettings);
        EXPECT_FALSE(chat->busy());
        EXPECT_EQ(chat->draft(), "Find keywords");
        EXPECT_EQ(field->toPlainText(), "Find keywords");
        EXPECT_TRUE(screen->composer()->button()->isEnabled()) << "it can be sent again";
        EXPECT_EQ(chat->pendingContext()->label, "Listing finding");
        // The older conversation keeps its two messages, and in the other cases no conversation
        // may come into being.
        EXPECT_EQ(chat->current() ? chat->current()->messages.size() : 0u, c.olderConversation ? 2u : 0u);
        chat->flush();
        QFile saved(chatsFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // Read from the file itself and not from the store, since the text has to survive a
        // restart.
        EXPECT_EQ(JSONValue::parse(saved.readAll())["draft"].string(), "Find keywords");
        EXPECT_TRUE(tools.starts().empty()) << "no tool ran";
    }

    // The connection fixed, the app opened again: the saved text comes back and goes, and the
    // saved draft is empty again.
    chat.reset();
    // The last case chose the compatible API with a web address that needs HTTPS. Setting the
    // local address again is all the repair it takes.
    prefs.setCompatibleEndpoint("http://127.0.0.1:9/v1");
    chat = std::make_unique<ChatStore>(app->workspace(), prefs, keys.store());
    chat->setTools({missing, missing});
    auto screen = view();
    screen->show();
    // The text in the field comes from the file of the last case; nothing was typed into this
    // screen.
    EXPECT_EQ(screen->composer()->field()->toPlainText(), "Find keywords");
    QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
    ASSERT_TRUE(chat->current());
    EXPECT_EQ(chat->draft(), "");
    ASSERT_TRUE(waitUntil([&] {
        QFile saved(chatsFile);
        // While a write is still waiting the file may hold the old state, so the check gives up
        // for this round and is made again.
        if (BackgroundWriter::shared().pending(chatsFile) || !saved.open(QIODevice::ReadOnly))
            return false;
        const JSONValue document = JSONValue::parse(saved.readAll());
        // The kept context goes ahead of the text.
        const JSONValue content = document["conversations"][0]["messages"][0]["content"];
        // The three parts are looked for in one reading of the file: the draft gone, the context
        // first and the text second. The typing pause is still an hour, so this write has to come
        // from the send and not from a pause.
        return document["draft"].string() == QString() && content[0]["_context_label"].string() == QString("Listing finding")
               && content[1]["text"].string() == QString("Find keywords");
    }));
    // The message has really been sent this time, so its turn is ended before the store and the
    // fake tools go.
    chat->stop();
    ASSERT_TRUE(waitUntil([&] { return !chat->busy(); }));
}
