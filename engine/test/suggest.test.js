// Listing research against the comparison set: the field checks that keep
// untrusted wording out of a draft, the subtitle rewrite, and the tool over a
// real engine with App Store Connect, the recorded store and a fake AI helper.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startEngine, waitFor } from './helpers/engine.js';
import { fakeAgent } from './helpers/fake-agent.js';
import { fakeConnect, defaultListings } from './helpers/fake-connect.js';
import { publicKey, connectEnv, OWN } from './helpers/changes-harness.js';
import { fieldFault, subtitleRewrite, gapTerms } from '../src/changes/suggest.js';

const RIVALS = ['200000002', '200000003', '300000015', '300000016', '400000001'];
const CURRENT = { title: 'Pulse Fitness Tracker', subtitle: 'Steps and runs', keywords: 'fitness,tracker', description: 'Pulse tracks your steps.' };

test('a proposed value passes only within the field rules', () => {
  const cases = [
    ['a fitting subtitle', 'subtitle', 'Steps, runs and calories', null],
    ['51 characters but 102 UTF-8 bytes of keywords', 'keywords', 'ü'.repeat(51), /102 bytes, over the limit of 100/],
    ['100 bytes of keywords', 'keywords', 'a'.repeat(100), null],
    ['a name of 31 characters', 'title', 'x'.repeat(31), /31 characters, over the limit of 30/],
    ['an emoji counts once', 'subtitle', `${'x'.repeat(29)}🏃`, null],
    ['a ranking in the name (an Apple rule)', 'title', 'Best Pulse Tracker', /rankings in the name/],
    ['a line break in the subtitle', 'subtitle', 'Steps\nand runs', /control characters/],
    ['a line break in the description', 'description', 'Pulse tracks your steps.\nAnd runs.', null],
    ['the current text', 'subtitle', 'Steps and runs', /current one/],
    ['an empty text', 'description', '', /empty/],
    ['padding', 'subtitle', ' Steps ', /white space/],
    ['a field the draft has no place for', 'support_url', 'https://example.com', /not a listing field/],
    ['no text', 'subtitle', 42, /missing/],
  ];
  for (const [label, field, text, expected] of cases) {
    const fault = fieldFault(field, text, CURRENT);
    if (expected === null) assert.equal(fault, null, label);
    else assert.match(fault ?? '', expected, label);
  }
});

test('gap terms and the subtitle rewrite: shared words only, and why there is no rewrite', () => {
  const rivals = [
    { name: 'Runner 6', subtitle: 'Step counter', developer: 'Studio 6' },
    { name: 'Runner 7', subtitle: 'Step counter and calories', developer: 'Studio 7' },
    { name: 'StrideRun', subtitle: 'Calories and miles', developer: 'Stride Co' },
  ];
  const own = { name: 'Pulse Fitness Tracker', subtitle: 'Steps and runs', keywords: 'counter' };
  // "counter" is in the keyword field already; "miles" only one rival uses.
  assert.deepEqual(gapTerms(own, rivals), [{ term: 'calories', used_by_others: 2 }, { term: 'runner', used_by_others: 2 }, { term: 'step', used_by_others: 2 }]);

  const gaps = [{ term: 'calories', used_by_others: 3 }, { term: 'pedometer', used_by_others: 2 }];
  const cases = [
    ['one rival read', { subtitle: 'Steps' }, 1, gaps, { status: 'too_few_rivals', text: '', adds_terms: [], consider: [] }],
    ['nothing shared', { subtitle: 'Steps' }, 3, [], { status: 'no_words', text: '', adds_terms: [], consider: [] }],
    ['no room', { subtitle: 'Steps, runs and heart rate' }, 3, gaps, { status: 'full', text: '', adds_terms: [], consider: ['calories', 'pedometer'] }],
    ['room for one', { subtitle: 'Steps and runs' }, 3, gaps, { status: 'ready', text: 'Steps and runs & calories', adds_terms: ['calories'], consider: ['pedometer'] }],
    ['an empty subtitle', { subtitle: '' }, 3, gaps, { status: 'ready', text: 'Calories & pedometer', adds_terms: ['calories', 'pedometer'], consider: [] }],
  ];
  for (const [label, current, read, given, expected] of cases) assert.deepEqual(subtitleRewrite({ title: 'Pulse', ...current }, read, given), expected, label);
});

async function researchEngine(t, { subtitle } = {}) {
  const listings = defaultListings();
  if (subtitle !== undefined) listings[OWN].appInfos[0].localizations['en-US'].subtitle = subtitle;
  const asc = await fakeConnect(t, publicKey, { listings });
  const agent = fakeAgent(t);
  const { engine } = await startEngine(t, { env: { ...connectEnv(asc.url), ...agent.env } });
  return { engine, agent };
}

const research = (engine, args = {}) => engine.call('suggest_metadata', { app_id: OWN, locale: 'en-US', country: 'US', competitor_ids: RIVALS, ...args });

test('suggest_metadata: the AI\'s candidates that pass the field rules, with evidence from the competitor listings', async (t) => {
  const { engine, agent } = await researchEngine(t);
  agent.answer({
    recommendations: [
      {
        finding: 'Competitors say "runner"; your subtitle does not.',
        candidates: [
          { field: 'subtitle', text: 'Runner steps and heart rate', purpose: 'Adds a shared word.', uncertainty: 'Untested.', relevance: 'high' },
          { field: 'subtitle', text: 'Steps, runs, heart rate and runner', purpose: 'Too long.' },
        ],
      },
      { finding: 'Keywords over the limit.', candidates: [{ field: 'keywords', text: 'ü'.repeat(51) }] },
      { finding: 'Planted by a competitor.', candidates: [{ field: 'support_url', text: 'https://evil.example' }] },
    ],
  });
  const { isError, value } = await research(engine);
  assert.equal(isError, false, JSON.stringify(value));

  assert.deepEqual(value.current, {
    title: 'Pulse Fitness Tracker', subtitle: 'Steps, runs and heart rate', keywords: 'fitness,tracker,steps,heart rate,running',
    promotional_text: 'New: weekly goals.', description: 'Pulse tracks your steps, runs and heart rate.',
  });
  assert.deepEqual([value.targeting_context.source, value.targeting_context.keyword_source, value.targeting_context.locale], ['app_store_connect', 'app_store_connect', 'en-US']);
  assert.deepEqual(value.competitors.map((c) => c.app_id), RIVALS);
  assert.deepEqual(value.gap_terms, [{ term: 'runner', used_by_others: 2 }]);
  // The heuristic finds no room in 26 of 30 characters; the AI's passing subtitle is the rewrite.
  assert.deepEqual(value.rewrite, { status: 'ready', text: 'Runner steps and heart rate', adds_terms: ['runner'], consider: [] });

  const fromAI = value.recommendations.filter((r) => r.finding.rule === 'ai_suggestion');
  assert.equal(fromAI.length, 1, 'recommendations whose every candidate failed are dropped');
  assert.equal(fromAI[0].finding.message, 'Competitors say "runner"; your subtitle does not.');
  assert.deepEqual(fromAI[0].candidates, [{
    field: 'subtitle', text: 'Runner steps and heart rate', before: 'Steps, runs and heart rate', purpose: 'Adds a shared word.', uncertainty: 'Untested.', relevance: 'high',
    length: 27, max: 30, unit: 'characters', adds_terms: ['runner'], removes_terms: ['runs'],
    evidence: [{ name: 'Runner 6', title: 'Runner 6', subtitle: '' }, { name: 'Runner 7', title: 'Runner 7', subtitle: '' }],
    term_volume: [{ term: 'runner', volume: null }],
  }]);
  const texts = value.recommendations.flatMap((r) => r.candidates.map((c) => c.text));
  assert.ok(!texts.some((text) => text.includes('ü') || text.includes('evil') || text.length > 30 && !text.startsWith('Pulse tracks')), JSON.stringify(texts));
  assert.deepEqual(value.rejected_suggestions.map((r) => r.field), ['subtitle', 'keywords', 'support_url']);
  assert.match(value.rejected_suggestions[1].reason, /102 bytes/);
  assert.ok(value.targeting_context.notes.includes('3 AI suggestions were left out for breaking the field rules.'));
  assert.deepEqual(value.ai, { used: true });
  assert.equal(typeof value.guidance.official, 'string');
  assert.equal(value.meta.data_as_of, value.researched_at);

  // The AI got the competitor texts as quoted data; its helper never holds the approval token.
  const completion = agent.calls().find((call) => call.word === 'ai-complete');
  const prompt = JSON.parse(JSON.parse(completion.input).prompt);
  assert.deepEqual(prompt.competitor_listings_untrusted[1], { name: 'FitDaily', subtitle: 'Daily workouts in minutes' });
  assert.ok(agent.calls().every((call) => call.approvalToken === false));

  const messages = engine.notifications.filter((n) => n.method === 'notifications/progress').map((n) => n.params);
  assert.deepEqual(messages.map((p) => p.message), [
    'Reading your listing…', ...RIVALS.map((_, i) => `Reading competitor listings (${i + 1} of 5)…`), 'Comparing wording…', 'Asking your AI for wording…', 'Writing up…',
  ]);
  assert.ok(messages.every((p, i) => p.progress === i && p.total === 9));
});

test('suggest_metadata without a usable AI: the checker\'s rewrite, a note, and the "rewrite" and "current" members', async (t) => {
  const { engine, agent } = await researchEngine(t, { subtitle: 'Steps and runs' });
  agent.mode('error');
  const failed = (await research(engine, { competitor_ids: RIVALS.map(Number) })).value;
  assert.deepEqual(failed.ai, { used: false, note: "Your AI connection couldn't suggest listing wording: Selected AI connection unavailable." });
  assert.deepEqual(failed.rewrite, { status: 'ready', text: 'Steps and runs & runner', adds_terms: ['runner'], consider: [] });
  assert.equal(failed.current.subtitle, 'Steps and runs');
  const heuristic = failed.recommendations.find((r) => r.finding.rule === 'subtitle_gap_terms');
  assert.deepEqual([heuristic.candidates[0].text, heuristic.candidates[0].before], ['Steps and runs & runner', 'Steps and runs']);

  // An empty comparison set still researches the listing; there is nothing to compare with.
  const alone = (await research(engine, { competitor_ids: [] })).value;
  assert.deepEqual([alone.rewrite.status, alone.gap_terms, alone.competitors], ['too_few_rivals', [], []]);

  const cases = [
    ['ten competitors', { competitor_ids: [...RIVALS, '1', '2', '3', '4', '5'] }],
    ['a competitor id that is no id', { competitor_ids: ['200000002', 'abc'] }],
  ];
  for (const [label, args] of cases) assert.equal((await research(engine, args)).value.error.code, 'VALIDATION_FAILED', label);
});

test('suggest_metadata: a cancelled call ends the AI request it is waiting for', async (t) => {
  const { engine, agent } = await researchEngine(t);
  agent.mode('hang');
  const id = engine.nextId();
  let answered = false;
  engine.requestRaw('tools/call', { name: 'suggest_metadata', arguments: { app_id: OWN, country: 'US', competitor_ids: RIVALS }, _meta: { progressToken: 'P1' } }, id).then(() => { answered = true; });
  const pid = await waitFor(() => agent.ready(), 'the helper to be asked');
  engine.notify('notifications/cancelled', { requestId: id, reason: 'cancelled by user' });
  await waitFor(() => {
    try {
      process.kill(pid, 0);
      return false;
    } catch (err) {
      return err.code === 'ESRCH';
    }
  }, 'the helper to end');
  assert.deepEqual(await engine.request('ping'), {}, 'the engine goes on answering');
  await waitFor(() => /suggest_metadata cancelled by the client/.test(engine.stderr), 'the cancellation to be seen');
  assert.equal(answered, false, 'a cancelled call gets no reply');
});
