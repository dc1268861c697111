#pragma once

// An engine for the first-run prefetch whose every call follows a script: an answer at once, a
// failure at once, or a held call the test answers later (or that ends when it is cancelled).
#include "Engine/EngineError.h"
#include "EngineOnboarding/OnboardingEngine.h"
#include "Support/Completion.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane::Testing {

class ScriptedEngine final : public OnboardingEngine {
public:
    struct Reply {
        enum class Kind { Answer, Fail, Hold } kind = Kind::Hold;
        JSONValue answer;
        static Reply with(JSONValue value) { return {Kind::Answer, std::move(value)}; }
        static Reply fail() { return {Kind::Fail, {}}; }
        static Reply hold() { return {}; }
    };
    struct Call {
        QString tool;
        JSONValue arguments;
        bool cancelled = false;
        bool ended = false;
        Completion<JSONValue> reply;
    };
    using Script = std::function<Reply(const QString &tool, const JSONValue &arguments)>;

    explicit ScriptedEngine(Script script) : m_script(std::move(script)) {}
    // Held calls still open fail, so no suspended call outlives the test.
    ~ScriptedEngine() override
    {
        for (const auto &call : m_calls)
            call->reply.fail(EngineError::processExited(QStringLiteral("stopped")));
    }

    // A held call that ignores its cancellation answers only when the test says so.
    bool ignoresCancellation = false;

    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments,
                                CancellationToken cancellation) override
    {
        auto record = std::make_shared<Call>();
        record->tool = tool;
        record->arguments = JSONValue(arguments);
        m_calls.push_back(record);
        const Reply reply = m_script(tool, record->arguments);
        if (reply.kind == Reply::Kind::Answer) {
            record->ended = true;
            co_return reply.answer;
        }
        if (reply.kind == Reply::Kind::Fail) {
            record->ended = true;
            throw EngineError::processExited(QStringLiteral("offline"));
        }
        CancellationToken::Registration registration;
        if (!ignoresCancellation) {
            registration = cancellation.onCancel(&m_context, [record] {
                record->cancelled = true;
                record->reply.fail(CancellationError());
            });
        }
        const Completion<JSONValue> waiting = record->reply;
        try {
            JSONValue answer = co_await waiting;
            record->ended = true;
            co_return answer;
        } catch (...) {
            record->ended = true;
            throw;
        }
    }

    const std::vector<std::shared_ptr<Call>> &calls() const { return m_calls; }
    std::vector<std::shared_ptr<Call>> callsTo(const QString &tool) const
    {
        std::vector<std::shared_ptr<Call>> found;
        for (const auto &call : m_calls) {
            if (call->tool == tool)
                found.push_back(call);
        }
        return found;
    }
    bool allEnded() const
    {
        for (const auto &call : m_calls) {
            if (!call->ended)
                return false;
        }
        return true;
    }

private:
    Script m_script;
    QObject m_context;
    std::vector<std::shared_ptr<Call>> m_calls;
};

} // namespace Orvane::Testing
