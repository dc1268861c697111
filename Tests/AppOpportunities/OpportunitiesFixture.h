#pragma once

#include "AppState/StateTestSupport.h"
#include "Engine/EngineError.h"
#include "EngineAPI/EngineCall.h"
#include "Kit/AppearancePreference.h"
#include "Kit/Theme.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane::Testing {

// An engine whose every answer waits until the test gives it, so answers can arrive in any
// order. Calls are recorded as they go out.
class HeldEngine {
public:
    struct Call {
        QString tool;
        JSONValue::Object arguments;
        Completion<JSONValue> answer;
    };

    HeldEngine() = default;
    HeldEngine(const HeldEngine &) = delete;
    HeldEngine &operator=(const HeldEngine &) = delete;
    // Calls still waiting when the test ends are cancelled, as the gateway cancels the calls of
    // a screen that goes, and run to their end, so no coroutine is left suspended.
    ~HeldEngine()
    {
        for (Call &call : *m_calls) {
            if (!call.answer.isDone())
                call.answer.fail(CancellationError());
        }
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    EngineCaller caller() const
    {
        std::shared_ptr<std::vector<Call>> calls = m_calls;
        return [calls](EngineCall call) { return wait(calls, std::move(call)); };
    }
    std::vector<Call> &calls() const { return *m_calls; }
    void answer(std::size_t index, const char *json) { calls().at(index).answer.resolve(JSONValue::parse(QByteArray(json))); }
    void fail(std::size_t index, EngineError error) { calls().at(index).answer.fail(std::move(error)); }

private:
    static QCoro::Task<JSONValue> wait(std::shared_ptr<std::vector<Call>> calls, EngineCall call)
    {
        Completion<JSONValue> answer;
        calls->push_back({call.tool, call.arguments, answer});
        const JSONValue value = co_await answer;
        co_return value;
    }

    std::shared_ptr<std::vector<Call>> m_calls = std::make_shared<std::vector<Call>>();
};

// A state without an own app whose engine is a stand-in answering from a function.
class OpportunitiesTest : public StateTest {
protected:
    using Answer = std::function<JSONValue(const QString &tool, const JSONValue::Object &arguments)>;

    // The kit's look, so the palette follows the theme as in the application.
    OpportunitiesTest() { installLightLook(); }
    ~OpportunitiesTest() override { Theme::shared().setPreference(AppearancePreference::Light); }

    AppState &standIn(Answer answer)
    {
        m_answer = std::move(answer);
        AppState::Demo demo = [this](const QString &tool, const JSONValue::Object &arguments) {
            m_tools.append(tool);
            return m_answer ? m_answer(tool, arguments) : JSONValue(JSONValue::Object{});
        };
        m_root = makeRoot(false, host(), std::move(demo));
        return *m_root;
    }

    // Grabs the widget light and dark as <name>-light.png and <name>-dark.png.
    void shootBoth(QWidget &widget, const QString &name, QSize size = QSize(1100, 760))
    {
        for (bool dark : {false, true}) {
            Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
            const QImage image = renderToPNG(widget, name + (dark ? "-dark" : "-light"), size);
            EXPECT_FALSE(image.isNull()) << name.toStdString();
        }
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    std::unique_ptr<AppState> m_root;
    Answer m_answer;
    QStringList m_tools;
};

} // namespace Orvane::Testing
