// Engines killed (SIGKILL) in the middle of apply, retry, undo and recover, at
// points a seeded random choice picks: at once, while App Store Connect holds
// the write, just after it answered, and during the read-back after a server
// error. A second engine of the same data folder must then settle every change
// (recover, refresh, apply, undo) without a refusal, through values that match
// what App Store Connect holds, back to where the listing started.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EngineProcess, engineEnv, tempHome } from './helpers/engine.js';
import { fakeConnect } from './helpers/fake-connect.js';
import { publicKey, connectEnv, preparedListings, TOKEN, OWN } from './helpers/changes-harness.js';

const SEED = Number(process.env.ORVANE_KILL_SEED ?? 20261219);
// A fixed number, so a loaded machine runs the same trials, only slower (the test's time-out
// is the guard against a hang).
const TRIALS = 12;

// mulberry32: a small seeded generator, so a failing trial can be run again.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The operation under test, the field it writes first, and where it may be killed.
const PLANS = {
  apply: { tool: 'apply_change', first: 'keywords', points: ['at once', 'write held', 'write answered', 'server error', 'second write'] },
  retry: { tool: 'retry_change', first: 'subtitle', points: ['at once', 'write held', 'write answered', 'server error'] },
  undo: { tool: 'undo_change', first: 'keywords', points: ['at once', 'write held', 'write answered', 'server error', 'second write'] },
  recover: { tool: 'recover_change', first: null, points: ['at once', 'answered'] },
};
// What settles a change in each status; "reverted" is where every trial ends.
const WAY_OUT = {
  applying: 'recover_change', reverting: 'recover_change', applied: 'undo_change', partial: 'undo_change',
  failed: 'refresh_change', conflict: 'refresh_change', pending: 'apply_change',
};

test(`changes of engines killed at seeded points are all settled by another engine (seed ${SEED})`, { timeout: 240_000 }, async (t) => {
  const asc = await fakeConnect(t, publicKey, { listings: preparedListings() });
  const home = tempHome(t);
  const env = engineEnv(home, { ...connectEnv(asc.url), ASO_LOG: 'silent', ASO_APPROVAL_CAPABILITY: TOKEN });
  const keeper = await EngineProcess.start({ env });
  t.after(() => keeper.stop());
  const next = random(SEED);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const live = () => {
    const listing = asc.listing(OWN);
    return {
      keywords: listing.versions.find((v) => v.id === 'v-next').localizations['en-US'].keywords,
      subtitle: listing.appInfos.find((i) => i.id === 'info-next').localizations['en-US'].subtitle,
    };
  };
  const call = async (engine, label, name, args) => {
    const answer = await engine.call(name, args);
    assert.doesNotMatch(answer.text, /undefined/, `${label}: ${name}`);
    return answer;
  };
  const change = async (engine, label, name, args) => {
    const { isError, value } = await call(engine, label, name, args);
    assert.equal(isError, false, `${label}: ${name}: ${JSON.stringify(value)}`);
    return value.change;
  };

  // The next engine to kill starts while the last one's change is settled.
  let spare = EngineProcess.start({ env });
  t.after(async () => (await spare).stop());

  // Takes an engine, sends it the call and kills it at `point`.
  async function killDuring(label, tool, id, point, first) {
    const victim = await spare;
    spare = EngineProcess.start({ env });
    const writes = asc.writes.length;
    if (point === 'write held') asc.setFault(OWN, { field: first, kind: 'hang', applied: next() < 0.5 });
    if (point === 'server error') asc.setFault(OWN, { field: first, kind: 'error', applied: next() < 0.5 });
    const answered = victim.call(tool, { id }).then(() => 'answered', () => 'killed');
    if (point === 'answered') await answered;
    if (point === 'write held' || point === 'write answered' || point === 'server error') await asc.writesReached(writes + 1);
    if (point === 'second write') await Promise.race([asc.writesReached(writes + 2), answered]);
    victim.child.kill('SIGKILL');
    await victim.exited;
    await answered;
    asc.releaseHung({ drop: true });
    return (await call(keeper, label, 'list_changes', { ids: [id] })).value.changes[0];
  }

  let trials = 0;
  for (let i = 0; i < TRIALS; i += 1) {
    const operation = pick(Object.keys(PLANS));
    const plan = PLANS[operation];
    const point = pick(plan.points);
    const label = `trial ${i} (seed ${SEED}): ${operation} killed ${point}`;
    const start = live();
    const proposed = await change(keeper, label, 'propose_listing_change', { app_id: OWN, fields: { keywords: `fitness,kill${i}`, subtitle: `Steps ${i}` } });

    // The change in the status the operation starts from.
    if (operation === 'retry') {
      asc.setFault(OWN, { field: 'subtitle', kind: 'fail' });
      assert.equal((await change(keeper, label, 'apply_change', { id: proposed.id })).status, 'partial', label);
    } else if (operation === 'undo') {
      assert.equal((await change(keeper, label, 'apply_change', { id: proposed.id })).status, 'applied', label);
    } else if (operation === 'recover') {
      const left = await killDuring(label, 'apply_change', proposed.id, 'write held', 'keywords');
      assert.equal(left.status, 'applying', label);
    }

    let current = await killDuring(label, plan.tool, proposed.id, point, plan.first);
    const path = [current.status];
    for (let step = 0; step < 5 && current.status !== 'reverted'; step += 1) {
      const tool = WAY_OUT[current.status];
      assert.ok(tool, `${label}: no way out of ${current.status} (${path.join(' -> ')})`);
      current = await change(keeper, label, tool, { id: proposed.id });
      path.push(current.status);
      // Whatever the record says is written is what App Store Connect holds.
      const now = live();
      for (const row of current.rows) {
        const state = current.result?.fields?.[row.field]?.status;
        if (state === 'applied') assert.equal(now[row.field], row.after, `${label}: ${row.field} (${path.join(' -> ')})`);
        if (state === 'reverted' || state === 'failed') assert.equal(now[row.field], row.before, `${label}: ${row.field} (${path.join(' -> ')})`);
      }
    }
    assert.equal(current.status, 'reverted', `${label}: ${path.join(' -> ')}`);
    assert.deepEqual(live(), start, `${label}: the listing is back where it started (${path.join(' -> ')})`);
    trials += 1;
  }
  assert.equal(trials, TRIALS);
});
