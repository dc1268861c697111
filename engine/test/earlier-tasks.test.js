// Tasks an earlier version saved, with storefronts and languages it took as typed: they open,
// pause, resume, rename and copy as before; a run on a storefront the store doesn't have fails
// and says why. And the check takes every storefront and language the markets table offers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startEngine, runCli, engineEnv, tempHome, ENGINE_ROOT } from './helpers/engine.js';
import { openDatabase } from '../src/db/database.js';
import { checkDefinition, builtinWorkflows } from '../src/workflows/definitions.js';
import { LOCALE_STOREFRONTS } from '../src/localization/markets.js';

const APP = '100000001';
const EARLIER = path.join(ENGINE_ROOT, 'test', 'fixtures', 'earlier-tasks', 'aso.db');
const ZZ_REFUSAL = '"ZZ" isn\'t an App Store storefront. Use a two-letter country code such as US, GB or DE.';

// A data folder holding the database the earlier engine wrote.
function earlierHome(t) {
  const home = tempHome(t);
  fs.mkdirSync(path.join(home, 'apps', APP), { recursive: true });
  fs.copyFileSync(EARLIER, path.join(home, 'apps', APP, 'aso.db'));
  return home;
}

const inputsOf = (task) => [task.definition.inputs.country, task.definition.inputs.locale];

test('every storefront and language of the markets table passes the task check as it stands', () => {
  const base = builtinWorkflows(APP)[0].definition;
  for (const [locale, storefronts] of Object.entries(LOCALE_STOREFRONTS)) {
    for (const country of storefronts) {
      const checked = checkDefinition({ ...base, inputs: { ...base.inputs, country, locale } });
      assert.deepEqual([checked.inputs.country, checked.inputs.locale], [country, locale]);
    }
  }
  // Case is the table's, whatever was typed; an unknown value is still refused by name.
  assert.equal(checkDefinition({ ...base, inputs: { ...base.inputs, country: 'li', locale: 'AR-sa' } }).inputs.locale, 'ar-SA');
  assert.throws(() => checkDefinition({ ...base, inputs: { ...base.inputs, country: 'ZZ' } }), { message: ZZ_REFUSAL });
  assert.throws(() => checkDefinition({ ...base, inputs: { ...base.inputs, locale: 'en_US' } }), { message: /"en_US" isn't a listing language/ });
});

test('tasks an earlier version saved are paused, resumed, renamed and copied as they stand', async (t) => {
  const { engine } = await startEngine(t, { home: earlierHome(t), env: { ASO_WORKSPACE_APP_ID: APP } });
  const value = async (name, args) => {
    const answer = await engine.call(name, args);
    assert.equal(answer.isError, false, `${name} ${JSON.stringify(args)}: ${answer.text}`);
    return answer.value;
  };
  const stored = (await value('list_workflows', {})).workflows.filter((w) => !w.builtin);
  assert.deepEqual(stored.map((w) => [w.id, ...inputsOf(w)]), [
    ['task_zz', 'ZZ', 'en-US'], ['task_en', 'US', 'en'], ['task_es', 'ES', 'es'], ['task_english', 'GB', 'English'],
    ['task_en_us', 'US', 'en_US'], ['task_ar_sa', 'SA', 'ar-SA'], ['task_li', 'LI', 'de-DE'],
  ]);

  for (const task of stored) {
    // The page's switch: the stored record and definition, the switch flipped, then back.
    for (const enabled of [!task.enabled, task.enabled]) {
      const { workflow } = await value('schedule_workflow', { workflow_id: task.id, name: task.name, definition: task.definition, enabled });
      assert.equal(workflow.enabled, enabled, task.id);
      assert.deepEqual(inputsOf(workflow), inputsOf(task), `${task.id} keeps its storefront and language`);
    }
    const renamed = await value('update_workflow', { workflow_id: task.id, name: `${task.name} (renamed)` });
    assert.equal(renamed.workflow.name, `${task.name} (renamed)`);
    assert.deepEqual(renamed.workflow.definition, task.definition);
    // The page's copy: a new id, the same definition, paused.
    const copy = await value('schedule_workflow', { workflow_id: `${task.id}_copy_a1b2c3`, name: `${task.name} copy`, definition: task.definition, enabled: false });
    assert.deepEqual(copy.workflow.definition, task.definition, `${task.id} copies as it stands`);
    await value('delete_workflow', { workflow_id: `${task.id}_copy_a1b2c3` });
  }

  // A storefront or language the user types anew is still checked, and refused by name.
  const english = stored.find((w) => w.id === 'task_english');
  const moved = await engine.call('update_workflow', { workflow_id: 'task_english', inputs: { country: 'QQ' } });
  assert.deepEqual([moved.value.error.code, moved.value.error.message], ['VALIDATION_FAILED', '"QQ" isn\'t an App Store storefront. Use a two-letter country code such as US, GB or DE.']);
  const retyped = await engine.call('schedule_workflow', { workflow_id: 'task_english', name: english.name, definition: { ...english.definition, inputs: { ...english.definition.inputs, locale: 'Englisch' } }, enabled: true });
  assert.match(retyped.value.error.message, /^"Englisch" isn't a listing language the App Store offers/);

  // Run now on a storefront that doesn't exist is refused with the reason; no run is made.
  const run = await engine.call('run_workflow', { workflow_id: 'task_zz' });
  assert.deepEqual([run.isError, run.value.error.code, run.value.error.message, run.value.error.hint], [true, 'VALIDATION_FAILED', ZZ_REFUSAL, 'Edit the task and choose its storefront.']);
  assert.deepEqual((await value('get_workflow_run', { workflow_id: 'task_zz' })).runs, []);
});

test('a scheduled run of a task on a storefront that does not exist fails with the reason', async (t) => {
  const home = earlierHome(t);
  // The week went by for the task on "ZZ" alone.
  const { db } = await openDatabase(path.join(home, 'apps', APP, 'aso.db'));
  db.prepare("UPDATE workflows SET next_run_at = CASE id WHEN 'task_zz' THEN ? ELSE ? END")
    .run(new Date(Date.now() - 60_000).toISOString(), new Date(Date.now() + 86_400_000).toISOString());
  db.close();

  const tick = runCli(['workflows', 'tick'], engineEnv(home, { ASO_WORKSPACE_APP_ID: APP, ASO_LOG: 'silent', ASO_BACKGROUND: '1' }));
  assert.equal(tick.status, 0, tick.stdout + tick.stderr);
  assert.match(tick.stdout, /1 due, 1 run, 0 succeeded, 1 failed/);

  const { engine } = await startEngine(t, { home, env: { ASO_WORKSPACE_APP_ID: APP } });
  const [run] = (await engine.call('get_workflow_run', { workflow_id: 'task_zz' })).value.runs;
  assert.equal(run.status, 'failed');
  assert.deepEqual(run.steps.map((s) => s.status), ['failed', 'skipped']);
  const error = JSON.parse(run.steps[0].error).error;
  assert.deepEqual([error.code, error.message], ['VALIDATION_FAILED', ZZ_REFUSAL]);
  assert.equal(run.logs.at(-1).message, `Step research failed: ${ZZ_REFUSAL}`);
  const { notifications } = (await engine.call('workflow_notifications', {})).value;
  assert.deepEqual(notifications.map((n) => n.body), [`Run failed: ${ZZ_REFUSAL}`]);
});
