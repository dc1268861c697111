#!/usr/bin/env node
// An AI client of the MCP SDK using scheduled tasks through `OrvaneAgent mcp --app-id N`.
// "setup": creates a task, runs it now and waits for the run to end, then switches its weekly
// schedule on with the first run a moment ahead and waits until that moment has passed.
// "check": reads the task back. Prints one JSON object.
// Usage: node workflow-client.mjs <agent> <app id> setup|check
import { Client } from '../../engine/node_modules/@modelcontextprotocol/sdk/dist/esm/client/index.js';
import { StdioClientTransport } from '../../engine/node_modules/@modelcontextprotocol/sdk/dist/esm/client/stdio.js';

const [agent, appId, mode] = process.argv.slice(2);
const transport = new StdioClientTransport({ command: agent, args: ['mcp', '--app-id', appId], env: process.env, stderr: 'ignore' });
const client = new Client({ name: 'workflow-test-client', version: '1.0.0' });
await client.connect(transport);

async function call(name, args) {
  const result = await client.callTool({ name, arguments: args });
  const value = JSON.parse(result.content[0].text);
  if (result.isError) throw new Error(`${name}: ${JSON.stringify(value)}`);
  return value;
}

const ID = 'task_agent01';
const definition = (trigger) => ({
  trigger,
  steps: [
    { id: 'research', type: 'engine', tool: 'watch_sync', depends_on: [] },
    { id: 'result', type: 'engine', tool: 'weekly_report', depends_on: ['research'] },
    { id: 'suggest', type: 'ai', depends_on: ['result'] },
    { id: 'notify', type: 'notify', depends_on: ['suggest'] },
  ],
  inputs: { country: 'US', locale: 'en-US', include_superwall: false, competitor_ids: [], keywords: [], app_id: '' },
  retry: { max_attempts: 1, backoff_seconds: 0 },
});

const out = {};
if (mode === 'setup') {
  await call('schedule_workflow', { workflow_id: ID, name: 'Agent test report', definition: definition({ kind: 'manual' }), enabled: false });
  const { run } = await call('run_workflow', { workflow_id: ID });
  let done = run;
  while (!done.finished_at) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    done = (await call('get_workflow_run', { run_id: run.id })).run;
  }
  out.manual = {
    status: done.status,
    steps: done.steps.map((s) => `${s.step_id}:${s.status}`),
    suggest: done.steps.find((s) => s.step_id === 'suggest')?.output?.notice ?? null,
  };
  const anchor = new Date(Date.now() + 1000).toISOString();
  const { workflow } = await call('schedule_workflow', { workflow_id: ID, name: 'Agent test report', definition: definition({ kind: 'schedule', every_minutes: 10080, anchor }), enabled: true });
  out.nextRunAt = workflow.next_run_at;
  out.anchor = anchor;
  await client.close();
  // The schedule is due once its first run is behind us.
  while (Date.now() <= Date.parse(anchor)) await new Promise((resolve) => setTimeout(resolve, 20));
} else {
  const { workflows } = await call('list_workflows', {});
  const task = workflows.find((w) => w.id === ID);
  const { runs } = await call('get_workflow_run', { workflow_id: ID });
  out.builtins = workflows.filter((w) => w.builtin).map((w) => `${w.id}:${w.enabled}`);
  out.lastRun = { status: task.last_run?.status, trigger: task.last_run?.trigger };
  out.runs = runs.length;
  out.steps = runs[0].steps.map((s) => `${s.step_id}:${s.status}`);
  out.nextRunAt = task.next_run_at;
  await client.close();
}
process.stdout.write(`${JSON.stringify(out)}\n`);
