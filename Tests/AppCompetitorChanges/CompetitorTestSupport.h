#pragma once

#include "AppState/StateTestSupport.h"
#include "State/EngineGateway.h"
#include "Engine/EngineError.h"
#include "Kit/ApplicationLook.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/SystemAppearance.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/ToolCalls.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane::Testing {

// The first `W` inside `root` that shows with it: views keep their placeholder, failure and
// empty blocks and hide the ones the content does not call for.
template <typename W>
W *shownChild(const QWidget *root)
{
    for (W *child : root->findChildren<W *>()) {
        if (child->isVisibleTo(root))
            return child;
    }
    return nullptr;
}

inline constexpr std::int64_t ownApp = 100000001;
// The recorded rival whose listing changes from the third sync on: the subtitle, then the
// price, then the screenshots.
inline constexpr std::int64_t rival = 400000001;

// An engine that answers when the test says so, in any order the test chooses; or at once
// (on the next turn of the event loop) through `answer`.
class StandInEngine {
public:
    struct Pending {
        QString tool;
        JSONValue::Object arguments;
        Completion<JSONValue> reply;
        // The caller's token, to see that a cancel reaches the call.
        CancellationToken cancellation;
    };

    std::function<std::optional<JSONValue>(const QString &tool, const JSONValue::Object &arguments)> answer;
    std::vector<std::shared_ptr<Pending>> calls;

    // Calls the test never answered end as cancelled, so no caller is left waiting for ever;
    // a state that outlives this engine finds no engine in its place.
    ~StandInEngine()
    {
        if (m_gateway)
            m_gateway->setStandIn([](EngineCall) -> QCoro::Task<JSONValue> {
                throw CancellationError();
                co_return JSONValue();
            });
        for (const auto &pending : calls) {
            if (!pending->reply.isDone())
                pending->reply.fail(CancellationError());
        }
    }

    // Answers `state`'s engine calls from now on, counted by its gateway as the engine's.
    void plugInto(AppState &state)
    {
        m_gateway = &state.gateway();
        m_gateway->setStandIn(
            [this](EngineCall call) { return run(this, call.tool, call.arguments, call.cancellation); });
    }

    std::vector<std::shared_ptr<Pending>> callsOf(const QString &tool) const
    {
        std::vector<std::shared_ptr<Pending>> found;
        for (const auto &pending : calls) {
            if (pending->tool == tool)
                found.push_back(pending);
        }
        return found;
    }

    static void resolveLater(Completion<JSONValue> reply, JSONValue value)
    {
        Async::post([reply, value]() mutable { reply.resolve(value); });
    }

private:
    QPointer<EngineGateway> m_gateway;

    static QCoro::Task<JSONValue> run(StandInEngine *self, QString tool, JSONValue::Object arguments,
                                      CancellationToken cancellation)
    {
        auto pending = std::make_shared<Pending>(Pending{tool, arguments, {}, cancellation});
        self->calls.push_back(pending);
        if (self->answer) {
            if (std::optional<JSONValue> value = self->answer(tool, arguments))
                resolveLater(pending->reply, *value);
        }
        const Completion<JSONValue> reply = pending->reply;
        co_return co_await reply;
    }
};

class QuietDesktop final : public SystemAppearanceSource {
public:
    DesktopAppearance current() const override { return {}; }
};

// The kit's look once per program, the toast centre cleared around each test, and states with
// the project's engine over the recorded store answers.
class CompetitorTest : public StateTest {
protected:
    CompetitorTest()
    {
        static const bool looked = [] {
            installApplicationLook(testApplication(), nullptr, new QuietDesktop);
            return true;
        }();
        (void)looked;
        ErrorToastCenter::shared().dismiss();
    }
    ~CompetitorTest() override { ErrorToastCenter::shared().dismiss(); }

    // The own app's state with the rival watched, after `syncs` syncs.
    AppState *appWithRival(std::unique_ptr<AppState> &root, int syncs)
    {
        storeApps({ownApp});
        root = makeRoot(true);
        AppState *app = root->appContext();
        const JSONValue::Object watch{{"kind", "app"}, {"app_id", QString::number(rival)}, {"country", "US"}};
        await(toolCall(*app, "watch_add", watch));
        for (int i = 0; i < syncs; ++i)
            await(app->sync().syncNow());
        return app;
    }

    // At `size`, or as tall as the widget wants at that width when that is more.
    static QImage shoot(QWidget &widget, const QString &name, QSize size)
    {
        widget.resize(size);
        widget.show();
        // Rows that fit their texts to the width lay out again once they know it.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const int wanted = widget.hasHeightForWidth() ? widget.heightForWidth(size.width())
                                                      : widget.sizeHint().height();
        return renderToPNG(widget, name, QSize(size.width(), std::max(size.height(), wanted)));
    }
};

} // namespace Orvane::Testing
