// Scheduled tasks across processes, as the app and the agent use them: a task
// run from the engine over pipes, the agent's `workflows tick` running due
// schedules, two ticks at once sharing one run, a lease left by a stopped
// process, and a tick that runs out of time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { startEngine, runCli, engineEnv, tempHome, waitFor, NODE, ENGINE_ROOT } from './helpers/engine.js';
import { fakeAgent, ok } from './helpers/workflows-harness.js';
import { openDatabase } from '../src/db/database.js';
import { WorkflowStore } from '../src/db/workflows.js';
import { builtinWorkflows } from '../src/workflows/definitions.js';

const APP = '100000001';

// The weekly report's steps, run by hand.
function reportDefinition(trigger = { kind: 'manual' }) {
  return { ...structuredClone(builtinWorkflows(APP)[0].definition), trigger };
}

function tickEnv(home, agent, extra = {}) {
  return engineEnv(home, { ASO_WORKSPACE_APP_ID: APP, ASO_LOG: 'silent', ASO_BACKGROUND: '1', ...agent.env, ...extra });
}

function tickProcess(env) {
  const child = spawn(NODE, [path.join(ENGINE_ROOT, 'dist/cli.js'), 'workflows', 'tick'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  return new Promise((resolve) => child.on('close', (status) => resolve({ status, stdout })));
}

// A task with one queued run, written the way the engine writes it.
async function queuedRun(home, { lease = null } = {}) {
  const { db } = await openDatabase(path.join(home, 'apps', APP, 'aso.db'));
  const store = new WorkflowStore(db);
  const now = new Date().toISOString();
  const definition = { ...reportDefinition(), steps: [{ id: 'suggest', type: 'ai', depends_on: [] }, { id: 'notify', type: 'notify', depends_on: ['suggest'] }] };
  const workflow = store.save({ id: 'task_ai', name: 'Ask the AI', enabled: false, definition }, now);
  const run = store.createRun(workflow, { now });
  if (lease) {
    run.status = 'running';
    run.record.steps[0].status = 'running';
    run.record.steps[0].attempts = 1;
    store.forceRun(run, now);
    db.prepare('UPDATE workflow_runs SET lease_owner = ?, lease_until = ? WHERE id = ?').run(lease.owner, lease.until, run.id);
  }
  db.close();
  return run.id;
}

async function readRun(home, id) {
  const { db } = await openDatabase(path.join(home, 'apps', APP, 'aso.db'));
  try {
    return new WorkflowStore(db).run(id);
  } finally {
    db.close();
  }
}

test('create a task, run it now, then let the tick run its schedule', async (t) => {
  const home = tempHome(t);
  const agent = fakeAgent(t, [ok({ suggestions: ['Track "sleep tracker"'] })]);
  const { engine } = await startEngine(t, { home, env: { ASO_WORKSPACE_APP_ID: APP, ...agent.env } });
  const saved = await engine.call('schedule_workflow', { workflow_id: 'task_0123abcd', name: 'My weekly report', definition: reportDefinition(), enabled: false });
  assert.equal(saved.isError, false, JSON.stringify(saved.value));

  const started = await engine.call('run_workflow', { workflow_id: 'task_0123abcd' });
  assert.equal(started.value.run.status, 'queued');
  assert.equal(started.value.run.steps.length, 4, 'every step is there from the start');
  const done = await waitFor(async () => {
    const { run } = (await engine.call('get_workflow_run', { run_id: started.value.run.id })).value;
    return run.finished_at ? run : null;
  }, 'the run to finish');
  assert.equal(done.status, 'succeeded', JSON.stringify(done));
  assert.deepEqual(done.steps.map((s) => s.status), ['succeeded', 'succeeded', 'succeeded', 'succeeded']);
  assert.equal(done.steps[0].output.title, 'Refreshed tracked data');
  assert.equal(done.steps[1].output.title, 'Weekly ASO report');
  assert.equal(done.steps[1].output.reviews_read, 2, 'the recorded reviews were read for their themes');
  assert.equal(typeof done.steps[1].output.review_themes, 'object');
  assert.equal(done.steps[3].output.title, 'My weekly report');
  assert.equal(typeof done.steps[3].output.notice, 'string');
  const listed = (await engine.call('list_workflows', {})).value.workflows.find((w) => w.id === 'task_0123abcd');
  assert.equal(listed.last_run.status, 'succeeded');

  // Switched on with its anchor an hour ago: due a week after the anchor.
  const anchor = new Date(Date.now() - 3_600_000).toISOString();
  const weekLater = new Date(Date.parse(anchor) + 10080 * 60_000).toISOString();
  const scheduled = await engine.call('schedule_workflow', { workflow_id: 'task_0123abcd', name: 'My weekly report', definition: reportDefinition({ kind: 'schedule', every_minutes: 10080, anchor }), enabled: true });
  assert.equal(scheduled.value.workflow.next_run_at, weekLater);
  await engine.stop();
  // Then the week goes by.
  const { db } = await openDatabase(path.join(home, 'apps', APP, 'aso.db'));
  db.prepare('UPDATE workflows SET next_run_at = ? WHERE id = ?').run(new Date(Date.now() - 60_000).toISOString(), 'task_0123abcd');
  db.close();

  const env = tickEnv(home, agent);
  const tick = runCli(['workflows', 'tick'], env);
  assert.equal(tick.status, 0, tick.stdout + tick.stderr);
  assert.match(tick.stdout, /^workflows tick: 1 due, 1 run, 1 succeeded, 0 failed, 0 waiting\n$/);
  const again = runCli(['workflow', 'tick'], env);
  assert.match(again.stdout, /^workflows tick: 0 due, 0 run/, 'the next run is a week away');

  const { engine: reopened } = await startEngine(t, { home, env: { ASO_WORKSPACE_APP_ID: APP, ...agent.env } });
  const task = (await reopened.call('list_workflows', {})).value.workflows.find((w) => w.id === 'task_0123abcd');
  assert.equal(task.last_run.status, 'succeeded');
  assert.equal(task.last_run.trigger, 'schedule');
  assert.equal(task.next_run_at, weekLater, 'one catch-up run, then the next interval ahead');
  assert.equal(agent.calls().length, 2);
});

test('two ticks at once: only the lease holder advances the run; a stale lease is taken over', async (t) => {
  const home = tempHome(t);
  const agent = fakeAgent(t);
  const runId = await queuedRun(home);
  agent.hold();
  const env = tickEnv(home, agent);
  const first = tickProcess(env);
  await waitFor(() => agent.started(), 'the first tick to reach the AI step');
  const second = await tickProcess(env);
  assert.equal(second.status, 0);
  assert.match(second.stdout, /0 run/, 'the run is leased by the first tick');
  agent.release();
  const one = await first;
  assert.equal(one.status, 0);
  assert.match(one.stdout, /1 run, 1 succeeded/);
  assert.equal(agent.calls().length, 1, 'the AI was asked once');
  assert.equal((await readRun(home, runId)).status, 'succeeded');

  // A process stopped mid-step leaves its lease: once it has run out, the step is done again.
  const staleId = await queuedRun(home, { lease: { owner: 'stopped-process', until: new Date(Date.now() - 1000).toISOString() } });
  const heldId = await queuedRun(home, { lease: { owner: 'live-process', until: new Date(Date.now() + 3_600_000).toISOString() } });
  const third = runCli(['workflows', 'tick'], env);
  assert.match(third.stdout, /1 run, 1 succeeded/, third.stdout);
  const stale = await readRun(home, staleId);
  assert.equal(stale.status, 'succeeded');
  assert.equal(stale.record.steps[0].attempts, 2);
  assert.equal((await readRun(home, heldId)).status, 'running', 'a live lease is left alone');
});

test('a tick that runs out of time stops the step and leaves it for the next tick', async (t) => {
  const home = tempHome(t);
  const agent = fakeAgent(t);
  const runId = await queuedRun(home);
  agent.hold();
  const tick = await tickProcess(tickEnv(home, agent, { ASO_WORKFLOW_TICK_BUDGET_MS: '5000' }));
  assert.equal(tick.status, 0);
  assert.match(tick.stdout, /out of time/);
  const stopped = await readRun(home, runId);
  assert.equal(stopped.status, 'retrying');
  assert.equal(stopped.record.steps[0].status, 'retrying');
  assert.equal(stopped.record.steps[0].attempts, 0, 'running out of time is not a failed attempt');
  const pid = Number(agent.calls()[0].pid);
  assert.throws(() => process.kill(pid, 0), /ESRCH/, 'the AI child was stopped');

  agent.release();
  const next = runCli(['workflows', 'tick'], tickEnv(home, agent));
  assert.match(next.stdout, /1 run, 1 succeeded/);
});
