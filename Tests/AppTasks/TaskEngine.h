#pragma once

#include "Engine/EngineError.h"
#include "EngineAPI/EngineCall.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"
#include "Support/TestSupport.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace Orvane::Testing {

// A scripted engine for the Scheduled Tasks page: tasks, runs by task, full runs and staged
// changes as the tests set them, every call recorded as sent. A tool can be made to fail, and
// a call can be held until the test releases it, so answers arrive in the order a test needs.
class TaskEngine {
public:
    struct Sent {
        QString tool;
        JSONValue arguments;
    };

    std::vector<JSONValue> workflows;
    // "get_workflow_run" by task.
    std::map<QString, std::vector<JSONValue>> runs;
    // "get_workflow_run" by run: the full records.
    std::map<QString, JSONValue> fullRuns;
    // "list_changes" by id.
    std::map<QString, JSONValue> changes;
    // Tool to the message it fails with.
    std::map<QString, QString> failures;

    TaskEngine() : m_state(std::make_shared<State>()) {}

    // The next call of `tool` whose arguments contain `argument` (a member value) waits until
    // release(); the returned completion resolves once it has been sent.
    Completion<> hold(const QString &tool, const JSONValue &argument = JSONValue())
    {
        Held held{tool, argument, {}, {}};
        m_state->held.push_back(held);
        return held.sent;
    }
    // Lets the calls held so far go on (and forgets holds no call matched).
    void release()
    {
        for (Held &held : m_state->waiting)
            held.release.resolve();
        m_state->waiting.clear();
        m_state->held.clear();
    }

    EngineCaller caller()
    {
        return [this, state = m_state](EngineCall call) { return answer(this, state, std::move(call)); };
    }

    const std::vector<Sent> &sent() const { return m_state->sent; }
    QStringList tools() const
    {
        QStringList out;
        for (const Sent &sent : m_state->sent)
            out.append(sent.tool);
        return out;
    }
    std::vector<Sent> sentOf(const QString &tool) const
    {
        std::vector<Sent> out;
        for (const Sent &sent : m_state->sent)
            if (sent.tool == tool)
                out.push_back(sent);
        return out;
    }
    void clear() { m_state->sent.clear(); }
    // Calls answered so far (failures too).
    int answered() const { return m_state->answered; }
    // Releases the held calls and waits until each has been answered.
    bool releaseAndSettle()
    {
        const int expected = m_state->answered + int(m_state->waiting.size());
        release();
        return waitUntil([&] { return m_state->answered >= expected; });
    }

private:
    struct Held {
        QString tool;
        JSONValue argument;
        Completion<> sent;
        Completion<> release;
    };
    struct State {
        int answered = 0;
        std::vector<Sent> sent;
        std::vector<Held> held;
        std::vector<Held> waiting;
    };

    static bool matches(const Held &held, const EngineCall &call)
    {
        if (held.tool != call.tool)
            return false;
        if (held.argument.isNull())
            return true;
        for (const auto &[key, value] : call.arguments)
            if (value == held.argument)
                return true;
        return false;
    }

    static QCoro::Task<JSONValue> answer(TaskEngine *engine, std::shared_ptr<State> state, EngineCall call)
    {
        state->sent.push_back({call.tool, JSONValue(call.arguments)});
        for (auto it = state->held.begin(); it != state->held.end(); ++it) {
            if (!matches(*it, call))
                continue;
            Held held = *it;
            state->held.erase(it);
            state->waiting.push_back(held);
            held.sent.resolve();
            co_await held.release;
            break;
        }
        // Counted before the caller resumes: once a test sees the count, the caller has taken
        // the answer and run on to its next wait.
        ++state->answered;
        co_return engine->reply(call);
    }

    JSONValue reply(const EngineCall &call) const
    {
        if (const auto failing = failures.find(call.tool); failing != failures.end())
            throw EngineError::toolFailure("TEST_FAILURE", failing->second);
        const JSONValue arguments(call.arguments);
        if (call.tool == "list_workflows")
            return JSONValue::object({{"workflows", JSONValue(workflows)}});
        if (call.tool == "get_workflow_run") {
            if (arguments.contains("run_id")) {
                const auto found = fullRuns.find(arguments["run_id"].stringOr(""));
                return found == fullRuns.end() ? JSONValue::object({}) : JSONValue::object({{"run", found->second}});
            }
            const auto found = runs.find(arguments["workflow_id"].stringOr(""));
            return JSONValue::object(
                {{"runs", JSONValue(found == runs.end() ? JSONValue::Array{} : found->second)}});
        }
        if (call.tool == "list_changes") {
            JSONValue::Array listed;
            for (const JSONValue &id : arguments["ids"].arrayValue())
                if (const auto found = changes.find(id.stringOr("")); found != changes.end())
                    listed.push_back(found->second);
            return JSONValue::object({{"changes", JSONValue(listed)}});
        }
        if (call.tool == "discard_change") {
            JSONValue::Object change = changes.at(arguments["id"].stringOr("")).objectValue();
            change.insert_or_assign("status", JSONValue("discarded"));
            return JSONValue::object({{"change", JSONValue(change)}});
        }
        return JSONValue::object({});
    }

    std::shared_ptr<State> m_state;
};

// A staged change as the engine writes it, with every member the app requires.
inline JSONValue stagedChange(const QString &id, const QString &appName, int rows = 2)
{
    JSONValue::Array rowList;
    for (int i = 0; i < rows; ++i)
        rowList.push_back(JSONValue::object({{"field", i == 0 ? "keywords" : "subtitle"},
                                             {"label", i == 0 ? "Keywords" : "Subtitle"},
                                             {"before", "old"},
                                             {"after", i == 0 ? "habit,streak" : "Build habits"},
                                             {"goes_live", "With your next version"},
                                             {"where", "App Store Connect"}}));
    return JSONValue::object({{"id", id},
                              {"kind", "listing"},
                              {"status", "pending"},
                              {"app_id", "100000001"},
                              {"app_name", appName},
                              {"rows", JSONValue(rowList)},
                              {"warnings", JSONValue(JSONValue::Array{})},
                              {"next_step", "Apply it when you're ready."}});
}

} // namespace Orvane::Testing
