// Scheduled tasks in one engine: what schedule_workflow accepts, when a
// schedule is due, and a run's life from its first step to its end, through
// the staged change it proposes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { OWN } from './helpers/changes-harness.js';
import { waitFor } from './helpers/engine.js';
import { workflowsHarness, ok, failing, SUGGESTION } from './helpers/workflows-harness.js';
import { builtinWorkflows, checkDefinition, nextRunAt } from '../src/workflows/definitions.js';
import { usableFields } from '../src/workflows/runner.js';
import { createDueRuns } from '../src/workflows/schedule.js';

const DAY = 86_400_000;
const template = () => structuredClone(builtinWorkflows(OWN)[0].definition);

test('a definition is refused with a sentence the editor can show, and tidied when accepted', () => {
  const refused = [
    ['a zero interval', (d) => { d.trigger.every_minutes = 0; }, /at least 1 minute/],
    ['a negative interval', (d) => { d.trigger.every_minutes = -60; }, /at least 1 minute/],
    ['a fractional interval', (d) => { d.trigger.every_minutes = 1.5; }, /whole number of minutes/],
    ['an interval given as text', (d) => { d.trigger.every_minutes = '60'; }, /whole number of minutes/],
    ['an anchor that is no date', (d) => { d.trigger.anchor = 'next Tuesday'; }, /not a date/],
    ['an unknown trigger kind', (d) => { d.trigger = { kind: 'hourly' }; }, /Choose when the task runs/],
    ['an event the engine does not observe', (d) => { d.trigger = { kind: 'event', event: 'new_review' }; }, /"new_review" is not an event/],
    ['a storefront of three letters', (d) => { d.inputs.country = 'USA'; }, /two-letter country code/],
    ['an empty storefront', (d) => { d.inputs.country = '  '; }, /two-letter country code/],
    ['a storefront the App Store does not have', (d) => { d.inputs.country = 'zz'; }, /^"ZZ" isn't an App Store storefront\. Use a two-letter country code such as US, GB or DE\.$/],
    ['an app id with letters', (d) => { d.inputs.app_id = '12ab'; }, /digits only/],
    ['a competitor id with letters', (d) => { d.inputs.competitor_ids = ['99', 'x1']; }, /Competitor ids must be digits/],
    ['an empty locale', (d) => { d.inputs.locale = ''; }, /listing language/],
    ['a language name in place of a locale', (d) => { d.inputs.locale = 'עברית'; }, /^"עברית" isn't a listing language the App Store offers\. Use a locale code such as en-US, de-DE or ja\.$/],
    ['a locale the App Store does not offer', (d) => { d.inputs.locale = 'en-ZZ'; }, /^"en-ZZ" isn't a listing language/],
    ['an unknown step type', (d) => { d.steps[0].type = 'shell'; }, /engine, ai, approval or notify/],
    ['two steps with one id', (d) => { d.steps[1].id = 'research'; }, /Two steps are named "research"/],
    ['a step waiting for a later one', (d) => { d.steps[0].depends_on = ['notify']; }, /only wait for steps listed before/],
    ['no steps', (d) => { d.steps = []; }, /at least one step/],
    ['zero attempts', (d) => { d.retry = { max_attempts: 0, backoff_seconds: 60 }; }, /Attempts/],
  ];
  for (const [what, change, message] of refused) {
    const definition = template();
    change(definition);
    assert.throws(() => checkDefinition(definition), (err) => err.code === 'VALIDATION_FAILED' && message.test(err.message), what);
  }

  const definition = template();
  Object.assign(definition.inputs, { country: ' gb', locale: ' EN-gb ', app_id: '', competitor_ids: [' 42 ', ''], keywords: ['  habit tracker '] });
  definition.extra = 'dropped';
  const checked = checkDefinition(definition);
  assert.deepEqual(checked.inputs, { country: 'GB', locale: 'en-GB', include_superwall: false, competitor_ids: ['42'], keywords: ['habit tracker'], app_id: '' });
  assert.equal(checked.extra, undefined);

  // Proposing a listing change needs an app: its own, or the workspace's.
  const approval = structuredClone(builtinWorkflows(OWN)[3].definition);
  approval.inputs.app_id = '';
  assert.throws(() => checkDefinition(approval), /needs an app/);
  assert.equal(checkDefinition(approval, { workspaceAppId: OWN }).inputs.app_id, '');
});

test('a schedule is due at its anchor, then on the first interval not yet passed', () => {
  const created = '2026-03-02T10:00:00.000Z';
  const at = (iso) => new Date(iso);
  const daily = { kind: 'schedule', every_minutes: 1440, anchor: '2026-03-01T09:00:00.000Z' };
  const cases = [
    ['anchor ahead', { ...daily, anchor: '2026-03-05T09:00:00.000Z' }, '2026-03-02T10:00:00.000Z', false, '2026-03-05T09:00:00.000Z'],
    ['anchor passed: next interval', daily, '2026-03-02T10:00:00.000Z', false, '2026-03-03T09:00:00.000Z'],
    ['exactly on an interval is due now', daily, '2026-03-03T09:00:00.000Z', false, '2026-03-03T09:00:00.000Z'],
    ['after a run on the interval: the next one', daily, '2026-03-03T09:00:00.000Z', true, '2026-03-04T09:00:00.000Z'],
    ['missed days are skipped', daily, '2026-03-20T12:00:00.000Z', true, '2026-03-21T09:00:00.000Z'],
    ['no anchor: an hour after creation', { kind: 'schedule', every_minutes: 60 }, created, false, '2026-03-02T11:00:00.000Z'],
  ];
  for (const [what, trigger, now, after, expected] of cases) {
    assert.equal(nextRunAt(trigger, { createdAt: created, now: at(now), after }), expected, what);
  }
  assert.equal(nextRunAt({ kind: 'manual' }, { createdAt: created, now: at(created) }), null);
});

test('AI fields are proposed only where usable: texts within the limits, not empty', () => {
  const { kept, warnings } = usableFields({ name: 'x'.repeat(31), subtitle: '  Steps and sleep ', keywords: ' steps, sleep,,heart ', description: 'not a proposed field' });
  assert.deepEqual(kept, { subtitle: 'Steps and sleep', keywords: 'steps,sleep,heart' });
  assert.equal(warnings.length, 1);
  assert.deepEqual(usableFields({ subtitle: '   ', keywords: 7 }).kept, {});
  assert.deepEqual(usableFields(null).kept, {});
});

test('the built-in tasks are seeded paused, listed first and cannot be deleted', async (t) => {
  const h = await workflowsHarness(t);
  const { workflows } = await h.value('list_workflows', {});
  assert.deepEqual(workflows.map((w) => [w.id, w.enabled]), [
    ['weekly_report', false], ['competitor_watch', false], ['keyword_refresh', false], ['listing_improvement', false],
  ]);
  assert.equal(workflows[0].definition.inputs.app_id, OWN);
  assert.equal(workflows[0].last_run, null);
  const refused = await h.failure('delete_workflow', { workflow_id: 'weekly_report' });
  assert.match(refused.message, /Built-in tasks can be paused but not deleted/);

  const definition = template();
  definition.trigger = { kind: 'manual' };
  await h.value('schedule_workflow', { workflow_id: 'task_0a1b2c3d', name: 'My report', definition, enabled: true });
  assert.deepEqual((await h.value('list_workflows', {})).workflows.map((w) => w.id).slice(-1), ['task_0a1b2c3d']);

  // A zero interval is refused and nothing is stored.
  const zero = template();
  zero.trigger.every_minutes = 0;
  const error = await h.failure('schedule_workflow', { workflow_id: 'task_zero', name: 'Zero', definition: zero, enabled: true });
  assert.equal(error.code, 'VALIDATION_FAILED');
  assert.equal(error.message, 'Repeat every must be at least 1 minute.');
  assert.equal((await h.value('list_workflows', {})).workflows.some((w) => w.id === 'task_zero'), false);
  // So is a storefront the App Store doesn't have, which would otherwise run on nothing.
  const nowhere = template();
  nowhere.inputs.country = 'ZZ';
  const unknown = await h.failure('schedule_workflow', { workflow_id: 'task_zz', name: 'Nowhere', definition: nowhere, enabled: true });
  assert.deepEqual([unknown.code, unknown.message], ['VALIDATION_FAILED', '"ZZ" isn\'t an App Store storefront. Use a two-letter country code such as US, GB or DE.']);
  // Unknown ids: no run member, no runs.
  assert.deepEqual(await h.value('get_workflow_run', { run_id: 'run_nope' }), {});
  assert.deepEqual(await h.value('get_workflow_run', { workflow_id: '' }), { runs: [] });
});

test('on a fresh data folder the built-in tasks can be changed and run before anything listed them', async (t) => {
  const h = await workflowsHarness(t);
  const { workflow } = await h.value('update_workflow', { workflow_id: 'keyword_refresh', enabled: true });
  assert.equal(workflow.enabled, true);
  assert.equal(workflow.definition.inputs.app_id, OWN);
  const { run } = await h.value('run_workflow', { workflow_id: 'weekly_report' });
  assert.equal(run.workflow_id, 'weekly_report');
  const { workflows } = await h.value('list_workflows', {});
  assert.equal(workflows.length, 4, 'seeded once');
});

test('update_workflow changes only what it is given', async (t) => {
  const h = await workflowsHarness(t);
  await h.value('list_workflows', {});
  const { workflow } = await h.value('update_workflow', { workflow_id: 'keyword_refresh', enabled: true, inputs: { country: 'de' } });
  assert.equal(workflow.enabled, true);
  assert.equal(workflow.name, 'Keyword refresh');
  assert.equal(workflow.definition.inputs.country, 'DE');
  assert.equal(workflow.definition.inputs.app_id, OWN, 'other inputs are kept');
  assert.equal(workflow.definition.steps.length, 2);
  assert.ok(workflow.next_run_at > h.ctx.now().toISOString());
  const bad = await h.failure('update_workflow', { workflow_id: 'keyword_refresh', trigger: { kind: 'schedule', every_minutes: -5 } });
  assert.equal(bad.message, 'Repeat every must be at least 1 minute.');
  assert.equal((await h.failure('update_workflow', { workflow_id: 'nope', enabled: true })).code, 'RESOURCE_NOT_FOUND');
});

// A run of "Listing improvement" that proposed a change and waits for the user.
async function waitingRun(t, options) {
  const h = await workflowsHarness(t, options);
  await h.value('list_workflows', {});
  const run = await h.start('listing_improvement');
  assert.equal(run.status, 'waiting_approval', JSON.stringify(run));
  const changeId = run.steps.find((s) => s.step_id === 'approve').output.change_id;
  return { h, run, changeId };
}

// The task's research and the Keyword Overlap tab read the same titles and subtitles: a word
// the tab shows as missing is never left out of the research, which says so in its notice.
test('the listing improvement names the words Keyword Overlap shows as missing', async (t) => {
  const h = await workflowsHarness(t);
  await h.value('list_workflows', {});
  const rivals = ['200000002', '200000003'];
  for (const id of rivals) await h.value('watch_add', { kind: 'app', app_id: id, country: 'US' });
  const run = await h.start('listing_improvement');
  const research = run.steps.find((s) => s.step_id === 'research').output;
  const overlap = await h.value('compare_keyword_overlap', { app_ids: rivals, target_app_id: OWN, country: 'US' });
  const words = overlap.gap_terms_for_target.map((g) => g.term);
  assert.ok(words.length > 0, JSON.stringify(overlap));
  assert.deepEqual(research.missing_words.map((m) => m.word), words);
  assert.doesNotMatch(research.notice, /^No keyword gaps found/);
  assert.match(research.notice, new RegExp(words.slice(0, 5).join(', ')));
});

test('a run follows the change it proposed: applied, measured, discarded, expired, undone, cancelled', async (t) => {
  const cases = [
    {
      what: 'discarded: the run is cancelled',
      async act({ h, changeId }) {
        await h.change('discard_change', { id: changeId });
      },
      status: 'cancelled',
      steps: { research: 'succeeded', suggest: 'succeeded', approve: 'skipped', measure_7: 'skipped', measure_14: 'skipped', notify: 'skipped' },
    },
    {
      what: 'expired unanswered: the run is cancelled',
      async act({ h, changeId }) {
        h.advance(15 * DAY);
        await h.value('list_changes', { ids: [changeId] });
      },
      status: 'cancelled',
      steps: { approve: 'skipped', notify: 'skipped' },
    },
    {
      what: 'cancelled by the user: the proposal is discarded',
      async act({ h, run }) {
        await h.value('cancel_workflow_run', { run_id: run.id });
      },
      status: 'cancelled',
      change: 'discarded',
      steps: { approve: 'skipped' },
    },
    {
      what: 'applied: measured after 7 and 14 days, then notified',
      async act({ h, changeId }) {
        await h.ctx.write(({ watch, ranks }) => {
          watch.addKeyword(Number(OWN), 'US', 'step counter', h.ctx.now().toISOString());
          ranks.addPoint({ appId: Number(OWN), country: 'US', keywordNorm: 'step counter', checkedAt: new Date(h.ctx.now().getTime() - DAY).toISOString(), position: 12, resultsChecked: 50 });
        });
        await h.change('apply_change', { id: changeId });
        await h.settle();
        const measuring = await h.run((await h.value('get_workflow_run', { workflow_id: 'listing_improvement' })).runs[0].id);
        assert.equal(measuring.status, 'waiting_measurement');
        assert.deepEqual(h.steps(measuring), { research: 'succeeded', suggest: 'succeeded', approve: 'succeeded', measure_7: 'waiting', measure_14: 'waiting', notify: 'pending' });
        assert.match(measuring.steps[2].output.notice, /^Applied on 2026-03-02/);
        assert.equal(measuring.steps[3].next_attempt_at, '2026-03-09T10:00:00.000Z');
        await h.ctx.write(({ ranks }) => ranks.addPoint({ appId: Number(OWN), country: 'US', keywordNorm: 'step counter', checkedAt: new Date(h.ctx.now().getTime() + 6 * DAY).toISOString(), position: 8, resultsChecked: 50 }));
        h.advance(7 * DAY);
        await h.settle();
        const week = await h.run(measuring.id);
        assert.equal(week.status, 'waiting_measurement');
        assert.deepEqual(week.steps[3].output.keywords, [{ keyword: 'step counter', before: 12, after: 8 }]);
        assert.equal(week.steps[4].status, 'waiting');
        h.advance(7 * DAY);
        await h.settle();
      },
      status: 'succeeded',
      steps: { approve: 'succeeded', measure_7: 'succeeded', measure_14: 'succeeded', notify: 'succeeded' },
      change: 'applied',
    },
    {
      what: 'undone while measuring: measurement stops, the run succeeds',
      async act({ h, changeId }) {
        await h.change('apply_change', { id: changeId });
        await h.settle();
        await h.change('undo_change', { id: changeId });
        await h.settle();
      },
      status: 'succeeded',
      notice: 'Change undone; measurement stopped.',
      steps: { approve: 'succeeded', measure_7: 'skipped', measure_14: 'skipped', notify: 'succeeded' },
      change: 'reverted',
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async (st) => {
      const setup = await waitingRun(st);
      const { h, run, changeId } = setup;
      assert.deepEqual((await h.notifications()).map((n) => n.body), ['Needs your review: a listing change is waiting for you.']);
      await c.act(setup);
      const after = await h.run(run.id);
      assert.equal(after.status, c.status);
      for (const [step, status] of Object.entries(c.steps)) assert.equal(h.steps(after)[step], status, `${step} in ${JSON.stringify(after.steps)}`);
      if (c.status === 'succeeded' || c.status === 'cancelled') assert.equal(typeof after.finished_at, 'string');
      if (c.notice) assert.equal(after.steps.find((s) => s.step_id === 'notify').output.notice, c.notice);
      if (c.change) assert.equal((await h.stored(changeId)).status, c.change);
      // Whatever happened to it, the run can be started again once settled.
      if (c.status !== 'waiting_measurement') assert.equal((await h.call('run_workflow', { workflow_id: 'listing_improvement' })).isError, false);
    });
  }
});

test('run_workflow refuses a second run while one waits for review or is running', async (t) => {
  const { h } = await waitingRun(t);
  const refused = await h.failure('run_workflow', { workflow_id: 'listing_improvement' });
  assert.match(refused.message, /waiting for your review/);
  assert.equal((await h.failure('run_workflow', { workflow_id: 'nope' })).code, 'RESOURCE_NOT_FOUND');
});

test('a failing step is retried with back-off, then fails the run', async (t) => {
  const cases = [
    { what: 'fails once, then works', answers: [failing(), ok()], final: 'waiting_approval', attempts: 2 },
    { what: 'fails every time', answers: [failing('The model is overloaded.')], final: 'failed', attempts: 3 },
    { what: 'AI not connected: skipped, nothing proposed, still notified', answers: [{ stdout: { error: { code: 'AI_NOT_CONNECTED', message: 'Connect your selected provider in Settings → AI.' } }, exit: 0 }], final: 'succeeded', attempts: 1 },
  ];
  for (const c of cases) {
    await t.test(c.what, async (st) => {
      const h = await workflowsHarness(st, { answers: c.answers });
      await h.value('list_workflows', {});
      let run = await h.start('listing_improvement');
      for (let attempt = 1; run.status === 'retrying'; attempt += 1) {
        const suggest = run.steps.find((s) => s.step_id === 'suggest');
        assert.equal(suggest.status, 'retrying');
        assert.equal(suggest.next_attempt_at, new Date(h.ctx.now().getTime() + 60_000 * attempt).toISOString(), 'back-off grows with each attempt');
        assert.match(JSON.parse(suggest.error).error.message, /The model/);
        await h.settle();
        assert.equal((await h.run(run.id)).status, 'retrying', 'not retried before its time');
        h.advance(60_000 * attempt);
        await h.settle();
        run = await h.run(run.id);
      }
      assert.equal(run.status, c.final);
      assert.equal(run.steps.find((s) => s.step_id === 'suggest').attempts, c.attempts);
      assert.equal(h.agent.calls().length, c.attempts);
      if (c.final === 'failed') {
        assert.deepEqual(h.steps(run), { research: 'succeeded', suggest: 'failed', approve: 'skipped', measure_7: 'skipped', measure_14: 'skipped', notify: 'skipped' });
        assert.deepEqual((await h.notifications()).map((n) => n.body), ['Run failed: The model is overloaded.']);
      }
      if (c.final === 'succeeded') {
        assert.deepEqual(h.steps(run), { research: 'succeeded', suggest: 'skipped', approve: 'skipped', measure_7: 'skipped', measure_14: 'skipped', notify: 'succeeded' });
      }
    });
  }
});

test('a task only runs whitelisted research: an approval tool is refused when saved and when stored', async (t) => {
  const h = await workflowsHarness(t);
  await h.value('list_workflows', {});
  const definition = template();
  definition.steps = [{ id: 'ship', type: 'engine', tool: 'apply_change', depends_on: [] }];
  const refused = await h.failure('schedule_workflow', { workflow_id: 'sneaky', name: 'Sneaky', definition, enabled: false });
  assert.match(refused.message, /"apply_change", which isn't a tool a scheduled task may run/);

  // A definition that got into the database some other way fails at its step.
  const { changeId } = await (async () => {
    const run = await h.start('listing_improvement');
    return { changeId: run.steps.find((s) => s.step_id === 'approve').output.change_id };
  })();
  await h.value('cancel_workflow_run', { run_id: (await h.value('get_workflow_run', { workflow_id: 'listing_improvement' })).runs[0].id });
  await h.ctx.write(({ workflows }) => {
    const task = workflows.get('listing_improvement');
    task.definition.steps = [{ id: 'ship', type: 'engine', tool: 'apply_change', depends_on: [] }];
    task.definition.retry = { max_attempts: 1, backoff_seconds: 0 };
    workflows.save({ ...task }, h.ctx.now().toISOString());
  });
  const run = await h.start('listing_improvement');
  assert.equal(run.status, 'failed');
  assert.match(JSON.parse(run.steps[0].error).error.message, /isn't a tool a scheduled task may run/);
  assert.equal((await h.stored(changeId)).status, 'discarded', 'nothing was applied');
  // The AI step ran without the approval token this process holds.
  assert.deepEqual(h.agent.calls().map((c) => [c.argv, c.approval]), [[['workflow-ai'], null]]);
  const research = h.agent.calls()[0].input;
  assert.equal(research.task.id, 'listing_improvement');
  assert.deepEqual(Object.keys(research.research), ['research']);
  assert.equal(research.inputs.app_id, OWN);
  assert.deepEqual(SUGGESTION.fields, { subtitle: 'Steps, sleep and heart rate' });
});

test('deleting a task cancels its run and discards the change it proposed', async (t) => {
  const h = await workflowsHarness(t);
  const definition = structuredClone(builtinWorkflows(OWN)[3].definition);
  await h.value('schedule_workflow', { workflow_id: 'task_improve', name: 'Improve', definition, enabled: false });
  const run = await h.start('task_improve');
  const changeId = run.steps.find((s) => s.step_id === 'approve').output.change_id;
  assert.deepEqual(await h.value('delete_workflow', { workflow_id: 'task_improve' }), { deleted: true });
  assert.equal((await h.stored(changeId)).status, 'discarded');
  assert.deepEqual(await h.value('get_workflow_run', { run_id: run.id }), {});
  assert.deepEqual(await h.notifications(), [], 'its queued notifications go too');
});

test('event tasks start a run from what syncs observed since they last looked', async (t) => {
  const app = Number(OWN);
  const cases = [
    {
      what: 'a competitor changed its listing',
      task: 'competitor_watch',
      observe: ({ rivals }, ts) => rivals.addChange({ app_id: 555, country: 'US', field: 'subtitle', ts, before: 'Old', after: 'New' }),
      log: /1 competitor listing changes/,
    },
    {
      what: 'a tracked keyword fell five places',
      task: 'rank_task',
      observe: ({ ranks }, ts, earlier) => {
        ranks.addPoint({ appId: app, country: 'US', keywordNorm: 'step counter', checkedAt: earlier, position: 3, resultsChecked: 50 });
        ranks.addPoint({ appId: app, country: 'US', keywordNorm: 'step counter', checkedAt: ts, position: 8, resultsChecked: 50 });
      },
      log: /Rank drops: step counter/,
    },
    {
      what: 'a tracked keyword dropped out of the results',
      task: 'rank_task',
      observe: ({ ranks }, ts, earlier) => {
        ranks.addPoint({ appId: app, country: 'US', keywordNorm: 'step counter', checkedAt: earlier, position: 40, resultsChecked: 50 });
        ranks.addPoint({ appId: app, country: 'US', keywordNorm: 'step counter', checkedAt: ts, position: null, resultsChecked: 50 });
      },
      log: /Rank drops: step counter/,
    },
    {
      what: 'a fall of four places is no drop',
      task: 'rank_task',
      observe: ({ ranks }, ts, earlier) => {
        ranks.addPoint({ appId: app, country: 'US', keywordNorm: 'step counter', checkedAt: earlier, position: 3, resultsChecked: 50 });
        ranks.addPoint({ appId: app, country: 'US', keywordNorm: 'step counter', checkedAt: ts, position: 7, resultsChecked: 50 });
      },
      log: null,
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async (st) => {
      const h = await workflowsHarness(st);
      await h.value('list_workflows', {});
      await h.value('update_workflow', { workflow_id: 'competitor_watch', enabled: true });
      const definition = template();
      definition.trigger = { kind: 'event', event: 'rank_drop' };
      definition.steps = [{ id: 'research', type: 'engine', tool: 'keyword_refresh', depends_on: [] }];
      await h.value('schedule_workflow', { workflow_id: 'rank_task', name: 'Rank watch', definition, enabled: true });
      const due = () => h.ctx.write((tables) => createDueRuns(tables, { now: h.ctx.now(), config: h.ctx.config }));
      // What happened before the task was switched on is not news.
      await h.ctx.write((tables) => {
        tables.watch.addKeyword(app, 'US', 'step counter', h.ctx.now().toISOString());
        tables.rivals.addChange({ app_id: 556, country: 'US', field: 'name', ts: new Date(h.ctx.now().getTime() - DAY).toISOString(), before: 'A', after: 'B' });
      });
      assert.equal(await due(), 0);
      h.advance(60_000);
      const earlier = h.ctx.now().toISOString();
      h.advance(60_000);
      await h.ctx.write((tables) => c.observe(tables, h.ctx.now().toISOString(), earlier));
      h.advance(60_000);
      assert.equal(await due(), c.log ? 1 : 0);
      const runs = (await h.value('get_workflow_run', { workflow_id: c.task })).runs;
      assert.equal(runs.length, c.log ? 1 : 0);
      if (c.log) {
        assert.equal(runs[0].trigger, 'event');
        assert.ok(runs[0].logs.some((l) => c.log.test(l.message)), JSON.stringify(runs[0].logs));
      }
      assert.equal(await due(), 0, 'the same observation starts no second run');
    });
  }
});

test('cancelling a run stops its AI step in flight and nothing it answers is kept', async (t) => {
  const h = await workflowsHarness(t);
  const definition = template();
  definition.trigger = { kind: 'manual' };
  definition.steps = [{ id: 'suggest', type: 'ai', depends_on: [] }, { id: 'notify', type: 'notify', depends_on: ['suggest'] }];
  await h.value('schedule_workflow', { workflow_id: 'task_ask', name: 'Ask', definition, enabled: false });
  h.agent.hold();
  const { run } = await h.value('run_workflow', { workflow_id: 'task_ask' });
  await waitFor(() => h.agent.started(), 'the AI step to start');
  const cancelled = (await h.value('cancel_workflow_run', { run_id: run.id })).run;
  assert.equal(cancelled.status, 'cancelled');
  await h.settle();
  const pid = h.agent.calls()[0].pid;
  assert.throws(() => process.kill(pid, 0), /ESRCH/, 'the AI child was killed');
  const after = await h.run(run.id);
  assert.equal(after.status, 'cancelled');
  assert.deepEqual(h.steps(after), { suggest: 'skipped', notify: 'skipped' });
  assert.equal(typeof after.finished_at, 'string');
  assert.deepEqual(await h.notifications(), []);
  // Cancelling again changes nothing.
  assert.equal((await h.value('cancel_workflow_run', { run_id: run.id })).run.finished_at, after.finished_at);
});
