#pragma once

#include "AppState/StateTestSupport.h"
#include "Engine/EngineError.h"
#include "EngineOnboarding/OnboardingEngine.h"
#include "Kit/AppearancePreference.h"
#include "Kit/Theme.h"
#include "Support/Completion.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane::Testing {

// A story engine whose answers wait until the test gives them; calls still waiting at the end
// are failed, so no coroutine is left suspended.
class HeldStoryEngine final : public OnboardingEngine {
public:
    struct Call {
        QString tool;
        JSONValue::Object arguments;
        Completion<JSONValue> answer;
    };

    ~HeldStoryEngine() override { failAll(); }

    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments, CancellationToken) override
    {
        Completion<JSONValue> answer;
        calls.push_back({tool, arguments, answer});
        const JSONValue value = co_await answer;
        co_return value;
    }

    // The first waiting call to `tool`, answered.
    bool answer(const QString &tool, const char *json)
    {
        for (Call &call : calls) {
            if (call.tool == tool && !call.answer.isDone()) {
                call.answer.resolve(JSONValue::parse(QByteArray(json)));
                return true;
            }
        }
        return false;
    }

    // Fails every waiting call, and the calls those failures lead to.
    void failAll()
    {
        for (int round = 0; round < 20; ++round) {
            bool failed = false;
            for (std::size_t i = 0; i < calls.size(); ++i) {
                if (!calls[i].answer.isDone()) {
                    Completion<JSONValue> answer = calls[i].answer;
                    answer.fail(EngineError::processExited("Engine unavailable"));
                    failed = true;
                }
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (!failed)
                break;
        }
    }

    std::vector<Call> calls;
};

// A root state whose engine is a stand-in answering from a function, with every call recorded.
class OnboardingTest : public StateTest {
protected:
    using Answer = std::function<JSONValue(const QString &tool, const JSONValue::Object &arguments)>;

    OnboardingTest()
    {
        installLightLook();
        Theme::shared().setReduceMotion(false);
    }
    ~OnboardingTest() override
    {
        Theme::shared().setPreference(AppearancePreference::Light);
        Theme::shared().setReduceMotion(false);
    }

    AppState &standIn(Answer answer = {})
    {
        m_answer = std::move(answer);
        AppState::Demo demo = [this](const QString &tool, const JSONValue::Object &arguments) {
            m_calls.push_back({tool, JSONValue(arguments)});
            return m_answer ? m_answer(tool, arguments) : JSONValue(JSONValue::Object{});
        };
        m_root = makeRoot(false, host(), std::move(demo));
        return *m_root;
    }

    QStringList tools(const QString &only = {}) const
    {
        QStringList out;
        for (const auto &[tool, arguments] : m_calls) {
            if (only.isEmpty() || tool == only)
                out.append(tool);
        }
        return out;
    }

    // Light and dark pictures of the widget, <name>-light.png and <name>-dark.png, with every
    // entrance at its end.
    void shootBoth(QWidget &widget, const QString &name, QSize size = QSize(1200, 800))
    {
        for (bool dark : {false, true}) {
            Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
            const QImage image = renderToPNG(widget, name + (dark ? "-dark" : "-light"), size);
            EXPECT_FALSE(image.isNull()) << name.toStdString();
        }
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::shared_ptr<HeldStoryEngine> m_story = std::make_shared<HeldStoryEngine>();
    std::unique_ptr<AppState> m_root;
    Answer m_answer;
    std::vector<std::pair<QString, JSONValue>> m_calls;
};

} // namespace Orvane::Testing
