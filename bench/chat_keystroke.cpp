// One keystroke in the chat composer with 100 conversations kept for the app (about 1.7 MB of
// chats.json): the time the GUI thread spends in the store's draft change, which must stay far
// below a frame. The workspace lives on /dev/shm when there is one, so the figure is the
// program's own work and not the disk's.
//
// BM_KeystrokeInView is the keystroke as the user feels it: the key event sent to the composer's
// field of the whole chat screen, shown offscreen over a conversation of 500 or 2,000 messages,
// and every event it posts handled (the store's change and the screen's redraw of it).
//
// BM_KeystrokePaused types as a user does, 30 ms between keys, into the chat screen shown (and
// painted) offscreen, and in turns into a bare QPlainTextEdit in the same window: the GUI
// thread's CPU time per key, from the key to the next one, so the repaint and whatever the key
// left for later are in it.
#include "BenchMain.h"
#include "Chat/ChatStore.h"
#include "ChatScreen/ChatComposer.h"
#include "ChatScreen/ChatTranscript.h"
#include "ChatScreen/ChatView.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using namespace Orvane;

JSONValue text(const char *role, const QString &words)
{
    return JSONValue::object(
        {{"role", role},
         {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", words}})})}});
}

// 20 messages of about 850 bytes each.
Conversation conversation(int number)
{
    Conversation made;
    made.title = QStringLiteral("Conversation %1").arg(number);
    made.updated = QDateTime::fromSecsSinceEpoch(1'700'000'000 + number, Qt::UTC);
    const QString filler = QStringLiteral(
        "The keyword ranks fourth in the United States with medium popularity and about a dozen "
        "competitors ahead of it; the subtitle could carry it without losing the brand name. ");
    for (int turn = 0; turn < 10; ++turn) {
        made.messages.push_back(text("user", QStringLiteral("Question %1 of %2: ").arg(turn).arg(number)
                                                 + filler.repeated(4)));
        made.messages.push_back(text("assistant", QStringLiteral("Answer %1: ").arg(turn)
                                                      + filler.repeated(5)));
    }
    return made;
}

AIKeyStore noKeys()
{
    AIKeyStore none;
    none.read = [](const QString &) -> std::optional<QByteArray> { return std::nullopt; };
    none.write = [](const QByteArray &, const QString &) {};
    none.remove = [](const QString &) {};
    none.environment = [] { return std::map<QString, QString>(); };
    return none;
}

struct Chat {
    QTemporaryDir folder{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm/orvane-bench-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/orvane-bench-XXXXXX")};
    std::unique_ptr<ChatStore> store;

    Chat()
    {
        auto defaults = UserDefaults::atPath(folder.filePath(QStringLiteral("defaults.json")));
        store = std::make_unique<ChatStore>(AppWorkspace(7, folder.path(), QStringLiteral("bench")),
                                            AIPreferences(defaults), noKeys());
        QList<Conversation> conversations;
        for (int number = 0; number < 100; ++number)
            conversations.append(conversation(number));
        store->setConversations(std::move(conversations));
        QCoreApplication::processEvents();
    }
};

void BM_ChatKeystroke(benchmark::State &state)
{
    Chat chat;
    QString draft = QStringLiteral("Which of these keywords should go into the subtitle");
    for (auto _ : state) {
        draft.append(QLatin1Char(draft.size() % 7 ? 'a' : ' '));
        if (draft.size() > 400)
            draft.truncate(50);
        chat.store->setDraft(draft);
    }
    chat.store->flush();
    state.SetLabel(QStringLiteral("chats.json %1 KB")
                       .arg(QFileInfo(*chat.store->file()).size() / 1024)
                       .toStdString());
}
BENCHMARK(BM_ChatKeystroke)->Unit(benchmark::kMicrosecond);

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
    for (int turn = 0; int(messages.size()) < count; ++turn) {
        const QString id = QStringLiteral("call_%1").arg(turn);
        messages.push_back(message("user", {block("text", {{"text", QStringLiteral("Question %1: how does keyword %1 do?").arg(turn)}})}));
        messages.push_back(message("assistant", {block("tool_use", {{"id", id}, {"name", "mcp__orvane__analyze_keyword"}})}));
        messages.push_back(message("user", {block("tool_result", {{"tool_use_id", id},
                                                                 {"content", R"({"content":[{"type":"text","text":"rank 4"}]})"}})}));
        messages.push_back(message("assistant", {block("text", {{"text", QStringLiteral(
            "## Keyword %1\n\nIt ranks **#4** with *medium* popularity and `12` competitors.\n\n"
            "- Try it in the subtitle\n- Watch [the trend](https://example.com/%1)\n\n"
            "| Term | Rank |\n|---|---|\n| a | 1 |\n| b | 2 |").arg(turn)}})}));
        messages.push_back(message("user", {block("text", {{"text", QStringLiteral("Thanks, next.")}})}));
    }
    messages.resize(std::size_t(count));
    return messages;
}

// The app's state, made once for the program: a demo state over a temporary data folder.
struct Workspace {
    QTemporaryDir data;
    std::unique_ptr<AppState> root;
    AppState *app = nullptr;

    Workspace()
    {
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        UserDefaults::standard()->set(
            "myApps", JSONValue::array({SavedApp{500000004, "Bench", "Dev", std::nullopt, std::nullopt}.encode()}));
        root = std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(), data.path(),
                                          "bench.orvane.workspace", true, AppState::Demo{}, AppState::Host());
        app = root->appContext();
    }
};

// The chat screen over one selected conversation, shown offscreen, the composer's field focused.
struct Screen {
    std::unique_ptr<ChatStore> chat;
    std::unique_ptr<ChatView> view;

    explicit Screen(int messages, QWidget *window = nullptr)
    {
        AppState &app = *Bench::shared<Workspace>().app;
        AIPreferences prefs(UserDefaults::standard());
        prefs.setCompatibleEndpoint("http://127.0.0.1:9/v1");
        prefs.setModel("bench-model", AIProviderID::Compatible);
        prefs.setDefaultChoice(AIChoice::api(AIProviderID::Compatible));
        AIKeyStore keys = noKeys();
        keys.read = [](const QString &) -> std::optional<QByteArray> { return QByteArray("sk-bench"); };
        chat = std::make_unique<ChatStore>(app.workspace(), prefs, keys);
        chat->setTools({[] { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
        Conversation conversation;
        conversation.title = QStringLiteral("Keywords");
        conversation.updated = QDateTime::currentDateTimeUtc();
        conversation.messages = history(messages);
        chat->setConversations({conversation});
        chat->setCurrentID(conversation.id);
        chat->setDraft(QStringLiteral("Which of these keywords should go into the subtitle"));
        view = std::make_unique<ChatView>(app, nullptr, chat.get());
        view->resize(1000, 760);
        if (window) {
            window->layout()->addWidget(view.get());
            window->show();
        } else {
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->show();
        }
        QApplication::processEvents();
        view->composer()->focusField();
        QApplication::processEvents();
    }

    ~Screen()
    {
        view.reset();
        chat->setDiscarded(true);
        chat.reset();
    }

    void key(int code, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(view->composer()->field(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(view->composer()->field(), &release);
        // What the key posted: the store's change, the layout and the repaint it asks for.
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
};

void BM_KeystrokeInView(benchmark::State &state)
{
    Screen screen(int(state.range(0)));
    if (!screen.chat->ready() || screen.view->transcript()->rows().empty())
        state.SkipWithError("the chat screen does not show the conversation");
    int typed = 0;
    for (auto _ : state) {
        // A letter, then it is taken back: the draft stays as long.
        if (typed++ % 2 == 0)
            screen.key(Qt::Key_A, QStringLiteral("a"));
        else
            screen.key(Qt::Key_Backspace, QString());
    }
    if (screen.chat->draft() != QStringLiteral("Which of these keywords should go into the subtitle")
        && screen.chat->draft() != QStringLiteral("Which of these keywords should go into the subtitlea"))
        state.SkipWithError("the keys did not reach the draft");
    state.SetLabel(QStringLiteral("%1 rows").arg(screen.view->transcript()->rows().size()).toStdString());
}
BENCHMARK(BM_KeystrokeInView)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One key to the field, then 30 ms of the event loop; the GUI thread's CPU time over both.
double pausedKey(QWidget *field, bool letter)
{
    const double start = threadMilliseconds();
    const int code = letter ? Qt::Key_A : Qt::Key_Backspace;
    const QString text = letter ? QStringLiteral("a") : QString();
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
    QEventLoop pause;
    QTimer::singleShot(30, &pause, &QEventLoop::quit);
    pause.exec();
    return threadMilliseconds() - start;
}

void BM_KeystrokePaused(benchmark::State &state)
{
    QWidget window;
    window.resize(1000, 840);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bare = new QPlainTextEdit(QStringLiteral("Which of these keywords should go into the subtitle"));
    bare->setFixedHeight(80);
    column->addWidget(bare);
    Screen screen(int(state.range(0)), &window);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    QWidget *composer = screen.view->composer()->field();
    // The bare field draws in the composer's font (the app's text face), so the two differ only
    // in what the composer does around the field; `BM_KeystrokePaused` with the platform's
    // default face in the bare field is the figure below without this line.
    if (!qEnvironmentVariableIsSet("ORVANE_BENCH_BARE_DEFAULT_FONT"))
        bare->setFont(composer->font());
    // How often each field's text area is drawn, to tell a key's repaints apart from its work.
    struct PaintCounter final : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } composerPaints, barePaints;
    screen.view->composer()->field()->viewport()->installEventFilter(&composerPaints);
    bare->viewport()->installEventFilter(&barePaints);
    // Keys in blocks of 20 to each field in turns; the first of a block, after the focus moved,
    // is not counted.
    double composerTime = 0;
    double bareTime = 0;
    int counted = 0;
    for (auto _ : state) {
        for (QWidget *field : {composer, static_cast<QWidget *>(bare)}) {
            field->setFocus();
            double spent = 0;
            for (int key = 0; key < 21; ++key) {
                const double cost = pausedKey(field, key % 2 == 0);
                if (key > 0)
                    spent += cost;
            }
            (field == composer ? composerTime : bareTime) += spent;
        }
        counted += 20;
        state.SetIterationTime(composerTime / 1e3 / counted * 20);
    }
    state.counters["composer_ms"] = composerTime / counted;
    state.counters["bare_ms"] = bareTime / counted;
    state.counters["composer_per_bare"] = composerTime / bareTime;
    state.counters["composer_paints"] = double(composerPaints.paints) / counted;
    state.counters["bare_paints"] = double(barePaints.paints) / counted;
    state.SetLabel(QStringLiteral("%1 rows, %2 keys each").arg(screen.view->transcript()->rows().size()).arg(counted).toStdString());
}
BENCHMARK(BM_KeystrokePaused)->Arg(500)->Arg(2000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
