// Many keywords analysed in one batch, with progress. cancel_batch ends it
// early with the rows finished so far; a keyword that can't be analysed gets an
// entry under "errors" and the others go on.
import { ToolError, toToolError } from '../errors.js';
import { inBackground } from '../store/limiter.js';
import { analyze, analysisRow, noteSuggestions } from './analysis.js';
import { progressThrottle, yieldToEventLoop } from './sync.js';

// Once the store refuses or can't be reached, the remaining keywords fail at
// once instead of each waiting through its own back-off.
const STOPPING_CODES = new Set(['RATE_LIMITED', 'CONNECTION_FAILED']);

// Row orders a caller may ask for; ties keep the order asked.
export const BULK_ORDERS = ['input', 'opportunity', 'volume', 'difficulty'];
const ORDER_KEYS = {
  opportunity: (row) => -(row.opportunity_heuristic ?? 0),
  volume: (row) => -(row.volume?.score ?? 0),
  difficulty: (row) => row.estimated_difficulty ?? 0,
};

export function sortRows(rows, sortBy) {
  const key = ORDER_KEYS[sortBy];
  if (!key) return rows;
  return rows.map((row, i) => ({ row, i })).sort((a, b) => key(a.row) - key(b.row) || a.i - b.i).map(({ row }) => row);
}

// The keyword's place among the suggestions shown while it is typed, read from
// the store now; null when the store does not suggest it.
async function suggestionPlace(ctx, keywordNorm, country, signal) {
  const answer = await ctx.store.hints(keywordNorm, country, { signal });
  const now = ctx.now().toISOString();
  await ctx.write(({ hints }) => noteSuggestions(hints, [{ seed: keywordNorm, terms: answer.terms }], country, now), { signal });
  const index = answer.terms.indexOf(keywordNorm);
  return { suggested: index >= 0, position: index >= 0 ? index + 1 : null };
}

// App ids in the storefront's top free and paid charts; undefined when neither
// chart can be read (the rows then go without chart presence).
async function chartApps(ctx, country, signal) {
  let ids;
  for (const feed of ['topfreeapplications', 'toppaidapplications']) {
    try {
      const rows = await ctx.store.chart(country, { feed, signal });
      ids ??= new Set();
      for (const row of rows) ids.add(row.app_id);
    } catch (err) {
      if (signal?.aborted) throw err;
    }
  }
  return ids;
}

// Its store requests queue behind those of interactive calls, as a sync's do.
export function runBulkAnalysis(ctx, options) {
  return analyzeAll(inBackground(ctx), options);
}

async function analyzeAll(ctx, { keywords, country, topN, sortBy = 'input', checkAutocomplete = false, chartPresence = false, signal, cancelSignal, report = () => {} }) {
  const total = keywords.length;
  const progress = progressThrottle(report, total);
  const cancelled = () => cancelSignal?.aborted || signal?.aborted;
  const rows = [];
  const errors = [];
  let stopped = null;
  let done = 0;

  progress.step(0, `Analysing ${total} keyword${total === 1 ? '' : 's'}…`, true);
  const charted = chartPresence ? await chartApps(ctx, country, signal) : undefined;
  for (const keyword of keywords) {
    await yieldToEventLoop();
    if (cancelled()) break;
    const text = keyword.trim();
    if (text === '') {
      errors.push({ keyword, code: 'VALIDATION_FAILED', message: 'The keyword is empty.' });
    } else if (stopped) {
      errors.push({ keyword, code: stopped.code, message: stopped.message });
    } else {
      try {
        const analysis = await analyze(ctx, { keyword: text, country, topN, signal });
        const row = analysisRow(keyword, analysis);
        if (checkAutocomplete) row.autocomplete = await suggestionPlace(ctx, analysis.keywordNorm, country, signal);
        if (charted) {
          const top = analysis.top.map(({ app }) => app.app_id);
          row.chart_presence = { in_top_charts: top.filter((id) => charted.has(id)).length, of: top.length };
        }
        rows.push(row);
      } catch (err) {
        if (cancelled()) break;
        const failure = toToolError(err);
        errors.push({ keyword, code: failure.code, message: failure.message });
        if (STOPPING_CODES.has(failure.code)) stopped = failure;
      }
    }
    done += 1;
    progress.step(done, `Analysed “${text}”`);
  }

  if (signal?.aborted && !cancelSignal?.aborted) throw signal.reason ?? ToolError.cancelled('The analysis');
  // A keyword the cancel kept from being analysed is reported as unfinished, so the caller
  // can tell how many of its keywords it is missing from "errors" alone.
  if (cancelSignal?.aborted) {
    for (const keyword of keywords.slice(done)) {
      errors.push({ keyword, code: 'ACTION_CANCELLED', message: 'Not analysed: the batch was cancelled.' });
    }
  }
  const result = { country, keywords: sortRows(rows, sortBy), errors, requested: total };
  if (chartPresence && !charted) result.note = "The storefront's charts couldn't be read, so the rows have no chart presence.";
  if (cancelSignal?.aborted) result.cancelled = true;
  progress.finish(done, cancelSignal?.aborted ? 'Analysis stopped' : 'Analysis finished');
  return result;
}
