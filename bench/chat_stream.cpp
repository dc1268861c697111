// A long AI answer streamed into the chat screen as the user watches it: 2,000 tokens, one every
// 10 ms, through the chat store's transport (a fake model's chat-completions stream), into a
// conversation of 2,000 messages and of 10, the whole screen shown (offscreen) and painted as it
// would be. The figure is the GUI thread's CPU time per token (thread CPU clock from one token's
// arrival to the next, so the store's change, the transcript's rebuild, its layout, the scroll
// and the paint are all in it), over the first and the last 200 tokens.
//
// The anchor is a QTextEdit of the same size that appends the same tokens at the same pace and
// follows the end, in the same run: what a plain text field pays for the same stream.
#include "BenchMain.h"
#include "AI/AITransport.h"
#include "Chat/ChatStore.h"
#include "ChatScreen/ChatTranscript.h"
#include "ChatScreen/ChatView.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <functional>
#include <memory>

namespace {

using namespace Orvane;
using namespace std::chrono_literals;

// Both the number of pieces made and the number of clock readings expected: streamIntoScreen only
// measures when exactly this many arrived. At 10 ms each, one stream takes at least 20 seconds. It
// must not be smaller than `window`.
constexpr int tokenCount = 2000;
constexpr int window = 200;

// Counts only the CPU time of the calling thread, so sleeping between tokens adds nothing and work
// on other threads is left out. Two readings can be subtracted only if the same thread took both.
// A clock of 2 s and 500,000 ns gives 2000.5.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The answer in tokens of about four characters, as a model sends them: headings, paragraphs
// that wrap over several lines, lists, a table and a code block, in turns.
const std::vector<QString> &tokens()
{
    // Made once, on the first call, then shared, so the chat and the text field get identical
    // pieces. open() makes its lines from them before the first arrival is noted, which keeps this
    // work out of the figures.
    static const std::vector<QString> made = [] {
        const QString section = QStringLiteral(
            "## Keyword %1\n\n"
            "The keyword ranks **fourth** in the United States with *medium* popularity and about a "
            "dozen competitors ahead of it; the subtitle could carry it without losing the brand "
            "name, and the description already mentions it twice in its first paragraph.\n\n"
            "- Put it in the subtitle\n- Drop `steps` from the keyword field\n- Watch [the trend](https://example.com/%1)\n\n"
            "| Term | Rank |\n|---|---|\n| walking | 4 |\n| pedometer | 18 |\n\n"
            "```\nsubtitle: Walk, count, thrive\n```\n\n");
        std::vector<QString> pieces;
        for (int number = 1; int(pieces.size()) < tokenCount; ++number) {
            const QString text = section.arg(number);
            QString piece;
            // "## Keyword 1" and its two line breaks become "##", " Key", "word", " 1\n" and "\n":
            // the space opens the next piece, while a line break closes its own.
            for (const QChar c : text) {
                // A token ends before a space or after a line break, or at four characters.
                if (!piece.isEmpty() && (c == u' ' || piece.endsWith(u'\n') || piece.size() >= 4)) {
                    pieces.push_back(piece);
                    piece.clear();
                }
                piece += c;
            }
            // The rest of a section is a piece of its own, so no piece spans two sections.
            if (!piece.isEmpty())
                pieces.push_back(piece);
        }
        // The loop above checks the count only between whole sections and so can overshoot; the
        // cut brings it to exactly tokenCount and may end the answer in the middle of a section.
        pieces.resize(tokenCount);
        return pieces;
    }();
    return made;
}

QString sse(const JSONValue &chunk)
{
    return QStringLiteral("data: ") + QString::fromUtf8(chunk.serialize());
}

// The stream's lines one every 10 ms; each token's arrival notes the GUI thread's CPU clock.
class PacedLines final : public AILineStream {
public:
    PacedLines(std::vector<QString> lines, std::shared_ptr<std::vector<double>> arrivals)
        : m_lines(std::move(lines)), m_arrivals(std::move(arrivals))
    {
    }

    // Gives the lines in order, then nullopt once they have run out. The pause starts when the
    // reader asks, so a slow reader stretches the stream instead of finding several lines waiting.
    QCoro::Task<std::optional<QString>> next() override
    {
        if (m_next >= m_lines.size())
            co_return std::nullopt;
        // The coroutine is suspended here and control goes back to the event loop, which is where
        // the screen can lay out and paint the previous token.
        co_await QCoro::sleepFor(10ms);
        // The clock is read before the line is handed on, so all the work a token causes falls
        // after its own reading. The two closing lines have indexes from tokenCount up and are
        // paced but not noted.
        if (m_next < std::size_t(tokenCount))
            m_arrivals->push_back(threadMilliseconds());
        // True once, at index 1800, before that token is handed on, so its own events are counted
        // too.
        if (m_next == std::size_t(tokenCount - window) && onLastWindow)
            onLastWindow();
        co_return m_lines[m_next++];
    }

    std::function<void()> onLastWindow;

private:
    std::vector<QString> m_lines;
    std::size_t m_next = 0;
    // Shared with StreamingModel, so the readings can still be fetched from the model after this
    // stream is gone.
    std::shared_ptr<std::vector<double>> m_arrivals;
};

class StreamingModel final : public AITransport {
public:
    // The pointer lets the const open() pass on a list that its stream fills. Another open() on
    // the same model would append to the same list and break the size check in streamIntoScreen,
    // so each measured answer needs a new model.
    std::shared_ptr<std::vector<double>> arrivals = std::make_shared<std::vector<double>>();
    // Copied into the stream by open(), so it has to be set before the message is sent.
    std::function<void()> onLastWindow;

    // The request and the cancellation token are ignored: whatever is asked, the answer is the
    // same list of lines, one chunk for each token.
    QCoro::Task<AIHTTPResponse> open(AIHTTPRequest, CancellationToken) const override
    {
        std::vector<QString> lines;
        for (const QString &token : tokens())
            lines.push_back(sse(JSONValue::object({{"choices", JSONValue::array({JSONValue::object(
                {{"delta", JSONValue::object({{"content", token}})}})})}})));
        // The closing chunk carries no text, only the finish reason; the [DONE] line after it ends
        // a chat-completions stream.
        lines.push_back(sse(JSONValue::object({{"choices", JSONValue::array({JSONValue::object(
            {{"delta", JSONValue::Object{}}, {"finish_reason", "stop"}})})}})));
        lines.push_back(QStringLiteral("data: [DONE]"));
        AIHTTPResponse response;
        response.status = 200;
        auto paced = std::make_shared<PacedLines>(std::move(lines), arrivals);
        paced->onLastWindow = onLastWindow;
        response.lines = paced;
        co_return response;
    }
};

// One content block of a message: block("text", {{"text", "Hi"}}) gives {"type": "text", "text":
// "Hi"}.
JSONValue block(const QString &type, std::initializer_list<std::pair<QString, JSONValue>> members)
{
    JSONValue::Object object;
    object.emplace(QStringLiteral("type"), JSONValue(type));
    for (const auto &member : members)
        object.emplace(member.first, member.second);
    return JSONValue(object);
}

JSONValue message(const char *role, JSONValue::Array content)
{
    return JSONValue::object({{"role", role}, {"content", JSONValue(std::move(content))}});
}

// Questions, tool calls with their results and Markdown answers, in turns of five.
JSONValue::Array history(int count)
{
    JSONValue::Array messages;
    // Each turn adds five messages, so 2,000 takes 400 turns and 10 takes two. With a count that
    // is not a multiple of five, the resize below cuts the last turn short and could part a tool
    // call from its result.
    for (int turn = 0; int(messages.size()) < count; ++turn) {
        // The same ID goes into the call and its result, which is what links the two messages.
        const QString id = QStringLiteral("call_%1").arg(turn);
        messages.push_back(message("user", {block("text", {{"text", QStringLiteral("Question %1: how does keyword %1 do?").arg(turn)}})}));
        messages.push_back(message("assistant", {block("tool_use", {{"id", id}, {"name", "mcp__orvane__analyze_keyword"}})}));
        messages.push_back(message("user", {block("tool_result", {{"tool_use_id", id},
                                                                 {"content", R"({"content":[{"type":"text","text":"rank 4"}]})"}})}));
        messages.push_back(message("assistant", {block("text", {{"text", QStringLiteral(
            "## Keyword %1\n\nIt ranks **#4** with *medium* popularity and `12` competitors.\n\n"
            "- Try it in the subtitle\n- Watch [the trend](https://example.com/%1)").arg(turn)}})}));
        messages.push_back(message("user", {block("text", {{"text", QStringLiteral("Thanks, next.")}})}));
    }
    messages.resize(std::size_t(count));
    return messages;
}

// Keeps the run apart from the user's own keys: every lookup gives the same made-up key, writes
// and removals do nothing, and the environment appears empty.
AIKeyStore benchKeys()
{
    AIKeyStore keys;
    keys.read = [](const QString &) -> std::optional<QByteArray> { return QByteArray("sk-bench"); };
    keys.write = [](const QByteArray &, const QString &) {};
    keys.remove = [](const QString &) {};
    keys.environment = [] { return std::map<QString, QString>(); };
    return keys;
}

// Members are destroyed in reverse order, so the app state goes before the temporary folder it was
// given is deleted. `app` is borrowed from `root`.
struct Workspace {
    QTemporaryDir data;
    std::unique_ptr<AppState> root;
    AppState *app = nullptr;

    Workspace()
    {
        // Both variables are set before the defaults and the app state are first used here, so
        // that they point into the temporary folder by then.
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        UserDefaults::standard()->set(
            "myApps", JSONValue::array({SavedApp{500000005, "Bench", "Dev", std::nullopt, std::nullopt}.encode()}));
        root = std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(), data.path(),
                                          "bench.orvane.workspace", true, AppState::Demo{}, AppState::Host());
        app = root->appContext();
    }
};

// Milliseconds of CPU per token. The zeros stand for "not measured", which BM_StreamedAnswer
// reports as an error.
struct Costs {
    double first = 0;
    double last = 0;
};

// Per token: the CPU from its arrival to the next one's (the last to the end of the turn).
Costs costs(std::vector<double> arrivals, double end)
{
    // With the end added there is one reading more than there are tokens, so the last token has a
    // successor as well. The caller must pass tokenCount readings, as mean() reads up to index
    // 2000.
    arrivals.push_back(end);
    const auto mean = [&](std::size_t from) {
        // The differences between neighbours add up to last minus first, so one subtraction covers
        // the window: readings of 100 ms at token 0 and 500 ms at token 200 give 2 ms per token.
        return (arrivals[from + window] - arrivals[from]) / window;
    };
    return {mean(0), mean(std::size_t(tokenCount - window))};
}

// With ORVANE_BENCH_EVENTS set, the events each widget class gets over the last 200 tokens of the
// screen's stream (paints with their area, resizes, moves, layout requests), per token, to stderr.
class EventCounts final : public QObject {
public:
    bool counting = false;
    struct Count {
        double paints = 0, area = 0, resizes = 0, moves = 0, layouts = 0;
    };
    // Widgets with the same class, parent class and object name share one entry, so its figures
    // are sums over all of them.
    std::map<QString, Count> counts;
    // One counter for both kinds of sample line. Resizes stop at 40 and moves at 80, so a flood of
    // resizes still leaves room for at least 40 moves.
    int samples = 0;

    // Installed on the application, so it sees the events of every object in the GUI thread. It
    // returns false throughout, because true would keep the event from its widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!counting || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // A QLabel named "title" inside a QWidget is listed as "QLabel/QWidget#title"; a widget
        // without a parent gets "-".
        const QString name = QString::fromLatin1(widget->metaObject()->className()) + u'/'
            + QString::fromLatin1(widget->parentWidget() ? widget->parentWidget()->metaObject()->className() : "-")
            + (widget->objectName().isEmpty() ? QString() : u'#' + widget->objectName());
        switch (event->type()) {
        case QEvent::Paint: {
            Count &count = counts[name];
            count.paints += 1;
            // Sums the rectangles that make up the region, not its bounding box, so two small
            // distant updates don't count as one large one.
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                count.area += double(r.width()) * r.height();
            break;
        }
        case QEvent::Resize: {
            counts[name].resizes += 1;
            auto *resize = static_cast<QResizeEvent *>(event);
            if (samples < 40 && qEnvironmentVariableIsSet("ORVANE_BENCH_SAMPLES")) {
                ++samples;
                std::fprintf(stderr, "resize %s %p %dx%d -> %dx%d\n", qPrintable(name), (void *)widget,
                             resize->oldSize().width(), resize->oldSize().height(), resize->size().width(),
                             resize->size().height());
            }
            break;
        }
        case QEvent::Move: {
            counts[name].moves += 1;
            auto *move = static_cast<QMoveEvent *>(event);
            if (samples < 80 && qEnvironmentVariableIsSet("ORVANE_BENCH_SAMPLES")) {
                ++samples;
                std::fprintf(stderr, "move %s %p %d,%d -> %d,%d\n", qPrintable(name), (void *)widget,
                             move->oldPos().x(), move->oldPos().y(), move->pos().x(), move->pos().y());
            }
            break;
        }
        case QEvent::LayoutRequest: counts[name].layouts += 1; break;
        default: break;
        }
        return false;
    }

    void print(int tokens) const
    {
        std::fprintf(stderr, "%-60s %8s %10s %8s %8s %8s\n", "widget/parent", "paints", "px", "resizes", "moves", "layreq");
        for (const auto &[name, c] : counts)
            std::fprintf(stderr, "%-60s %8.2f %10.0f %8.2f %8.2f %8.2f\n", qPrintable(name), c.paints / tokens,
                         c.area / tokens, c.resizes / tokens, c.moves / tokens, c.layouts / tokens);
    }
};

Costs streamIntoScreen(int messageCount, int &rows)
{
    const bool countEvents = qEnvironmentVariableIsSet("ORVANE_BENCH_EVENTS");
    EventCounts events;
    // Before counting is switched on, each event costs only a quick test in the filter, but a run
    // with it is still for looking at events rather than for comparing times.
    if (countEvents)
        qApp->installEventFilter(&events);
    AppState &app = *Bench::shared<Workspace>().app;
    AIPreferences prefs(UserDefaults::standard());
    prefs.setCompatibleEndpoint("http://127.0.0.1:9/v1");
    prefs.setModel("bench-model", AIProviderID::Compatible);
    prefs.setDefaultChoice(AIChoice::api(AIProviderID::Compatible));
    auto chat = std::make_unique<ChatStore>(app.workspace(), prefs, benchKeys());
    chat->setTools({[] { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
    auto model = std::make_shared<StreamingModel>();
    // Holds a reference to the local `events`, which is declared before the store and the model
    // and so outlives both.
    if (countEvents)
        model->onLastWindow = [&events] { events.counting = true; };
    chat->setTransport(model);
    Conversation conversation;
    conversation.title = QStringLiteral("Keywords");
    conversation.updated = QDateTime::currentDateTimeUtc();
    conversation.messages = history(messageCount);
    conversation.aiSelection = prefs.resolveSelection(benchKeys(), std::nullopt, std::nullopt);
    chat->setConversations({conversation});
    chat->setCurrentID(conversation.id);
    auto view = std::make_unique<ChatView>(app, nullptr, chat.get());
    view->resize(1000, 760);
    view->show();
    // Lets the work of opening the conversation finish first; otherwise it would be charged to the
    // first tokens.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    chat->send(QStringLiteral("Which keywords should go into the subtitle?"), app);
    // The whole answer runs inside this loop: the pacing timers wake it, and the store's changes
    // and the paints follow as events. Waiting for events, rather than polling, keeps idle time
    // off the CPU clock.
    while (chat->busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The last token's redraw.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    // Read after the final redraw and before any printing. The last token's share therefore also
    // holds the two closing lines and the end of the turn.
    const double end = threadMilliseconds();
    if (countEvents) {
        qApp->removeEventFilter(&events);
        std::fprintf(stderr, "%d messages, per token over the last %d:\n", messageCount, window);
        events.print(window);
    }
    rows = int(view->transcript()->rows().size());
    Costs measured;
    // If the answer broke off or was asked for twice, the costs stay zero, and costs() never reads
    // past the end of a short list.
    if (model->arrivals->size() == std::size_t(tokenCount))
        measured = costs(*model->arrivals, end);
    // The view was given a plain pointer to the store, so it goes first.
    view.reset();
    chat->setDiscarded(true);
    return measured;
}

Costs streamIntoTextEdit()
{
    QTextEdit edit;
    edit.resize(1000, 760);
    edit.show();
    QApplication::processEvents();
    std::vector<double> arrivals;
    std::size_t next = 0;
    QTimer pace;
    pace.setInterval(10);
    QEventLoop loop;
    // The lambda uses the locals by reference, which holds because the loop below returns only
    // after the timer has stopped.
    QObject::connect(&pace, &QTimer::timeout, &edit, [&] {
        // Reached one tick after the last token, so exactly one reading per token has been taken
        // by then and costs() needs no size check.
        if (next == tokens().size()) {
            pace.stop();
            loop.quit();
            return;
        }
        arrivals.push_back(threadMilliseconds());
        // A separate cursor on the document leaves the field's own cursor alone, so the view does
        // not follow by itself and the scroll bar has to be moved to the end. insertText() takes
        // the Markdown marks as plain characters.
        QTextCursor cursor(edit.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(tokens()[next++]);
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    });
    pace.start();
    loop.exec();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return costs(arrivals, threadMilliseconds());
}

void BM_StreamedAnswer(benchmark::State &state)
{
    Costs screen;
    Costs anchor;
    int rows = 0;
    for (auto _ : state) {
        screen = streamIntoScreen(int(state.range(0)), rows);
        // Without the anchor a profile holds only the screen's work.
        if (!qEnvironmentVariableIsSet("ORVANE_BENCH_NO_ANCHOR"))
            anchor = streamIntoTextEdit();
    }
    // Zero is what streamIntoScreen returns when the number of arrivals was wrong.
    if (screen.first <= 0)
        state.SkipWithError("the answer did not stream into the chat");
    state.counters["first200_ms"] = screen.first;
    state.counters["last200_ms"] = screen.last;
    // About 1 means that a token costs the same however long the answer has grown; 2 ms at first
    // and 6 ms at the end give 3.
    state.counters["last_per_first"] = screen.last / screen.first;
    state.counters["anchor_first200_ms"] = anchor.first;
    state.counters["anchor_last200_ms"] = anchor.last;
    state.counters["first_per_anchor"] = screen.first / anchor.first;
    state.counters["last_per_anchor"] = screen.last / anchor.last;
    state.SetLabel(QStringLiteral("%1 rows after the answer").arg(rows).toStdString());
}
// The argument is the number of messages before the answer. One iteration is enough, as each
// figure is already a mean over 200 tokens. The reported real time is mostly pacing; the results
// are in the counters.
BENCHMARK(BM_StreamedAnswer)->Arg(2000)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
