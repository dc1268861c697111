// The scheduled-task tools' typed calls: what goes on the wire and how answers are read.
#include "Engine/EngineError.h"
#include "EngineAPI/WorkflowsAPI.h"
#include "RecordingEngine.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using namespace Orvane::WorkflowsAPI;

// The calls return different types, but the table below holds them all under one signature.
// Awaiting the task and discarding its value makes them alike, and an exception from the task
// still reaches the caller. Calls that already return nothing do not need it.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await task;
}

TEST(WorkflowsAPI, RequestsGoOnTheWireInTheirOneEncoding)
{
    // The definition is passed through as given, so the same content must come out nested under
    // "definition" in the request.
    const JSONValue definition = json(R"({"trigger": {"kind": "manual"}, "steps": []})");
    const struct {
        const char *name;
        std::function<QCoro::Task<void>(EngineCaller)> call;
        const char *tool;
        const char *arguments;
    } cases[] = {
        {"list", [](EngineCaller e) { return drop(listWorkflows(e)); }, "list_workflows", "{}"},
        {"runs of a task, an empty id sent as it is",
         [](EngineCaller e) { return drop(workflowRuns(e, {""})); }, "get_workflow_run",
         R"({"workflow_id": ""})"},
        {"one run", [](EngineCaller e) { return drop(workflowRun(e, {"run_1"})); }, "get_workflow_run",
         R"({"run_id": "run_1"})"},
        {"schedule, the definition as it stands",
         [definition](EngineCaller e) {
             return drop(scheduleWorkflow(e, {"task_1", "Weekly", definition, true}));
         },
         "schedule_workflow",
         R"({"workflow_id": "task_1", "name": "Weekly", "enabled": true,
             "definition": {"trigger": {"kind": "manual"}, "steps": []}})"},
        {"schedule a copy of a task without a definition",
         [](EngineCaller e) { return drop(scheduleWorkflow(e, {"x_copy_abc123", "X copy", JSONValue(), false})); },
         "schedule_workflow",
         R"({"workflow_id": "x_copy_abc123", "name": "X copy", "definition": null, "enabled": false})"},
        {"update only the switch",
         [](EngineCaller e) {
             // An unset field is left out of the request altogether, while the switch is sent even
             // though it is false. That differs from scheduling, where a missing definition goes
             // out as an explicit null.
             return drop(updateWorkflow(e, {"weekly_report", std::nullopt, false, std::nullopt, std::nullopt}));
         },
         "update_workflow", R"({"workflow_id": "weekly_report", "enabled": false})"},
        {"update the name, the trigger and one input",
         [](EngineCaller e) {
             // Only the input being changed is passed, and the request holds just that one; the
             // switch is unset and so does not appear.
             return drop(updateWorkflow(e, {"weekly_report", QString("Mine"), std::nullopt,
                                            json(R"({"kind": "manual"})"),
                                            JSONValue::Object{{"country", JSONValue("GB")}}}));
         },
         "update_workflow",
         R"({"workflow_id": "weekly_report", "name": "Mine", "trigger": {"kind": "manual"},
             "inputs": {"country": "GB"}})"},
        {"run", [](EngineCaller e) { return drop(runWorkflow(e, {"weekly_report"})); }, "run_workflow",
         R"({"workflow_id": "weekly_report"})"},
        {"cancel", [](EngineCaller e) { return cancelWorkflowRun(e, {"run_1"}); }, "cancel_workflow_run",
         R"({"run_id": "run_1"})"},
        {"delete", [](EngineCaller e) { return deleteWorkflow(e, {"task_1"}); }, "delete_workflow",
         R"({"workflow_id": "task_1"})"},
    };
    // Each case gets a recorder of its own, so the single recorded call can only come from that
    // case.
    for (const auto &c : cases) {
        RecordingEngine engine;
        await(c.call(engine.caller()));
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        // Both sides are compared as JSON values, not as text, so the spacing and the order of
        // members in the table do not matter.
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
    }
}

TEST(WorkflowsAPI, AnswersKeepTheRecordsAndDropWhatIsNoRecord)
{
    // Of the four elements only the first and the last are objects, so two records remain, in the
    // order listed.
    const JSONValue listed = json(R"({"workflows": [{"id": "a", "later_member": 1}, "b", null, {"id": "c"}],
                                      "other": true})");
    const std::vector<JSONValue> tasks = decodeWorkflows(listed);
    ASSERT_EQ(tasks.size(), 2u) << "elements that are no object are skipped";
    EXPECT_EQ(tasks[0], json(R"({"id": "a", "later_member": 1})")) << "records are kept whole";
    // A member of the wrong type reads the same as a missing one: an empty list, not an error.
    EXPECT_TRUE(decodeWorkflows(json(R"({"workflows": {}})")).empty());
    EXPECT_TRUE(decodeWorkflows(json("{}")).empty());

    const std::vector<JSONValue> runs = decodeRuns(json(R"({"runs": [{"id": "r2"}, 3, {"id": "r1"}]})"));
    // The size must hold before the first run is read by index.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["id"].string(), QString("r2")) << "the engine's order, newest first";
    EXPECT_TRUE(decodeRuns(json("{}")).empty());

    EXPECT_EQ(decodeRun(json(R"({"run": {"id": "r1"}})")), json(R"({"id": "r1"})"));
    // A single record has three ways to be absent, and each gives no value: the member is missing,
    // it is null, or it is something other than an object, like the text "a" below.
    EXPECT_EQ(decodeRun(json("{}")), std::nullopt) << "an unknown run";
    EXPECT_EQ(decodeRun(json(R"({"run": null})")), std::nullopt) << "a null run is no run";
    EXPECT_EQ(decodeWorkflow(json(R"({"workflow": {"id": "a"}})")), json(R"({"id": "a"})"));
    EXPECT_EQ(decodeWorkflow(json(R"({"workflow": "a"})")), std::nullopt);

    RecordingEngine engine;
    // Unlike a wrong member inside an object, an answer that is itself an array is an error.
    engine.answerAll(json("[]"));
    EXPECT_THROW(await(listWorkflows(engine.caller())), EngineError) << "an answer that is no object";
    // Deleting returns nothing to its caller, yet its answer is still checked, so a malformed one
    // does not pass for success.
    EXPECT_THROW(await(deleteWorkflow(engine.caller(), {"x"})), EngineError);
}

} // namespace
