// Scheduled tasks against the in-process engine of changes-harness.js (its
// clock in the test's hands, App Store Connect's stand-in behind it) with the
// agent's stand-in answering the AI steps.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { changesHarness, OWN } from './changes-harness.js';
import { tempHome, NODE } from './engine.js';

export const FAKE_AGENT = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fake-agent.mjs');

export const SUGGESTION = { suggestions: ['Say "sleep" in the subtitle'], fields: { subtitle: 'Steps, sleep and heart rate' }, provider: 'Test AI', model: 'test-1' };
export const ok = (stdout = SUGGESTION) => ({ stdout, exit: 0 });
export const failing = (message = 'The model timed out.') => ({ stdout: { error: { code: 'AI_FAILED', message } }, exit: 2 });

// A folder steering the agent's stand-in; `answers` one per call, the last repeating.
export function fakeAgent(t, answers = [ok()]) {
  const dir = tempHome(t);
  fs.writeFileSync(path.join(dir, 'answers'), answers.map((a) => JSON.stringify(a)).join('\n'));
  // The engine hands the agent a minimal environment, so the folder is given by the program itself.
  const executable = path.join(dir, 'OrvaneAgent');
  fs.writeFileSync(executable, `#!/bin/sh\nFAKE_AGENT_DIR="${dir}" exec "${NODE}" "${FAKE_AGENT}" "$@"\n`, { mode: 0o755 });
  return {
    dir,
    env: { ORVANE_AGENT: executable },
    calls() {
      const file = path.join(dir, 'calls.jsonl');
      return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line)) : [];
    },
    hold() {
      fs.writeFileSync(path.join(dir, 'hold'), '');
    },
    release() {
      fs.rmSync(path.join(dir, 'hold'), { force: true });
    },
    started() {
      return fs.existsSync(path.join(dir, 'started'));
    },
  };
}

export async function workflowsHarness(t, { answers, env = {} } = {}) {
  const agent = fakeAgent(t, answers);
  const h = await changesHarness(t, { env: { ASO_WORKSPACE_APP_ID: OWN, ...agent.env, ...env } });
  const value = async (name, args) => {
    const { isError, value: answer } = await h.call(name, args);
    assert.equal(isError, false, `${name}: ${JSON.stringify(answer)}`);
    return answer;
  };
  const run = async (id) => (await value('get_workflow_run', { run_id: id })).run;
  return {
    ...h,
    agent,
    value,
    run,
    // Lets the server's runner take up everything that can go on now.
    settle: () => h.ctx.workflowRunner.kick(),
    async start(workflowId) {
      const started = await value('run_workflow', { workflow_id: workflowId });
      await h.ctx.workflowRunner.kick();
      return run(started.run.id);
    },
    steps: (record) => Object.fromEntries(record.steps.map((s) => [s.step_id, s.status])),
    async notifications() {
      return (await value('workflow_notifications', {})).notifications;
    },
  };
}
