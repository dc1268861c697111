// The chat transcript with a 500-message conversation: opening it (the rows near the view made,
// laid out and painted, then the same at its end) and one streamed token appended to the running answer (the live turn drawn again,
// laid out and painted), which must stay within a frame.
#include "ChatScreen/ChatTranscript.h"
#include "Kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

using namespace Orvane;


// The block's type plus the given members: block("text", {{"text", "Hi"}}) gives {"type": "text",
// "text": "Hi"}.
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

// 500 messages: questions, tool calls with their results and Markdown answers, in turns of five.
JSONValue::Array conversation()
{
    JSONValue::Array messages;
    // Five messages a turn make exactly 100 turns, so the resize below cuts nothing off and every
    // tool call keeps its result.
    for (int turn = 0; messages.size() < 500; ++turn) {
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
    messages.resize(500);
    return messages;
}

// The window owns the transcript as its parent, so the plain pointer is valid as long as the
// window is.
struct Screen {
    std::unique_ptr<QWidget> window;
    ChatTranscript *transcript;
    // As large as the window and kept between draws, so that painting does not include allocating
    // an image.
    QImage canvas{1000, 800, QImage::Format_ARGB32_Premultiplied};

    Screen()
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        transcript = new ChatTranscript(ChatContext{}, window.get());
        transcript->resize(1000, 800);
        // Has to be set before show(): the widgets then count as visible and are laid out, but no
        // window appears.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
    }
    // Does at once what the event loop would do later. Posted events come first, as they carry
    // pending layout requests; then the content's layout is brought up to date, and only then is
    // it painted, so the image shows the new geometry.
    void draw()
    {
        QApplication::sendPostedEvents();
        transcript->widget()->layout()->activate();
        QPainter painter(&canvas);
        window->render(&painter);
    }
};

void BM_OpenTranscript(benchmark::State &state)
{
    TranscriptState shown;
    shown.currentID = QUuid::createUuid();
    shown.messages = conversation();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A new screen for each iteration, so nothing made for an earlier opening is reused. The
        // messages are built once, outside the timing.
        Screen screen;
        const qint64 made = t.elapsed();
        screen.transcript->setState(shown);
        const qint64 set = t.elapsed();
        screen.draw();
        const qint64 drawn = t.elapsed();
        screen.transcript->scrollToBottom();
        const qint64 scrolled = t.elapsed();
        screen.draw();
        QScrollBar &bar = *screen.transcript->verticalScrollBar();
        // Guards the measurement: if the view had stopped short of the end, or the last row had
        // not been made, the second draw would have timed something else.
        if (bar.value() != bar.maximum() || !screen.transcript->rows().back()->realised())
            state.SkipWithError("the transcript does not end at its last row");
        // ORVANE_BENCH_PHASES=1 prints where the time goes: made, rows built, first paint,
        // rows placed, last paint (milliseconds since the start).
        if (qEnvironmentVariableIsSet("ORVANE_BENCH_PHASES"))
            fprintf(stderr, "made %lld set %lld draw %lld scroll %lld draw %lld\n", made, set, drawn, scrolled, t.elapsed());
    }
}
BENCHMARK(BM_OpenTranscript)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AppendStreamedToken(benchmark::State &state)
{
    TranscriptState shown;
    shown.currentID = QUuid::createUuid();
    shown.messages = conversation();
    shown.busy = true;
    Screen screen;
    QString answer = QStringLiteral("## Summary\n\nSo far");
    shown.live = {block("text", {{"text", answer}})};
    // The conversation is opened and painted before the timing starts, so an iteration holds only
    // the change to the live turn.
    screen.transcript->setState(shown);
    screen.draw();
    int token = 0;
    for (auto _ : state) {
        answer += QStringLiteral(" token%1").arg(token++);
        // `token` has already been raised, so this happens at 40, 80 and so on, five times in 200
        // iterations. The tokens that follow extend the new list item.
        if (token % 40 == 0)
            answer += QStringLiteral("\n\n- a new point");
        // The whole answer so far is passed each time, not just the new token, so the text to
        // handle grows with every iteration.
        shown.live = {block("text", {{"text", answer}})};
        screen.transcript->setState(shown);
        screen.draw();
    }
}
// The fixed count makes the answer grow to the same length in every run, which keeps the means
// comparable.
BENCHMARK(BM_AppendStreamedToken)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
