#pragma once

#include "Support/Gui/ManualTime.h"
#include "Localize/LocalizationStore.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Orvane::Testing {

// An engine whose calls wait until the test answers them; a call whose token is cancelled ends
// with a cancellation, as the engine client ends it.
class HeldCalls {
public:
    struct Call {
        QString tool;
        JSONValue::Object arguments;
        Completion<JSONValue> answer;
        std::shared_ptr<CancellationToken::Registration> cancelled;
        std::optional<double> timeout = std::nullopt;
    };

    HeldCalls() = default;
    HeldCalls(const HeldCalls &) = delete;
    HeldCalls &operator=(const HeldCalls &) = delete;
    ~HeldCalls()
    {
        for (Call &call : *m_calls)
            if (!call.answer.isDone())
                call.answer.fail(CancellationError());
        settle();
    }

    EngineCaller caller() const
    {
        std::shared_ptr<std::vector<Call>> calls = m_calls;
        QObject *context = m_context.get();
        return [calls, context](EngineCall call) { return wait(calls, context, std::move(call)); };
    }
    // Answers `state`'s engine calls from now on, in the engine's place on its gateway.
    template <typename State>
    void plugInto(State &state) const { state.gateway().setStandIn(caller()); }
    std::vector<Call> &calls() const { return *m_calls; }
    // The calls not yet answered, of one tool.
    std::vector<std::size_t> open(const QString &tool) const
    {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < m_calls->size(); ++i)
            if ((*m_calls)[i].tool == tool && !(*m_calls)[i].answer.isDone())
                out.push_back(i);
        return out;
    }
    void answer(std::size_t index, const QByteArray &json)
    {
        calls().at(index).answer.resolve(JSONValue::parse(json));
        settle();
    }
    void fail(std::size_t index, std::exception_ptr error)
    {
        calls().at(index).answer.fail(error);
        settle();
    }
    // Answers every open call of `tool` with `json`; returns how many there were.
    int answerAll(const QString &tool, const QByteArray &json)
    {
        int count = 0;
        for (std::size_t index : open(tool)) {
            answer(index, json);
            ++count;
        }
        return count;
    }

private:
    static QCoro::Task<JSONValue> wait(std::shared_ptr<std::vector<Call>> calls, QObject *context, EngineCall call)
    {
        Completion<JSONValue> answer;
        auto registration = std::make_shared<CancellationToken::Registration>(
            call.cancellation.onCancel(context, [answer]() mutable {
                if (!answer.isDone())
                    answer.fail(CancellationError());
            }));
        calls->push_back({call.tool, call.arguments, answer, registration, call.timeout});
        const JSONValue value = co_await answer;
        co_return value;
    }

    std::shared_ptr<std::vector<Call>> m_calls = std::make_shared<std::vector<Call>>();
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace Orvane::Testing
