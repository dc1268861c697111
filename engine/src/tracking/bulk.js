// Many keywords analysed in one batch, with progress. cancel_batch ends it
// early with the rows finished so far; a keyword that can't be analysed gets an
// entry under "errors" and the others go on.
import { ToolError, toToolError } from '../errors.js';
import { inBackground } from '../store/limiter.js';
import { analyze, analysisRow } from './analysis.js';
import { progressThrottle, yieldToEventLoop } from './sync.js';

// Once the store refuses or can't be reached, the remaining keywords fail at
// once instead of each waiting through its own back-off.
const STOPPING_CODES = new Set(['RATE_LIMITED', 'CONNECTION_FAILED']);

// Its store requests queue behind those of interactive calls, as a sync's do.
export function runBulkAnalysis(ctx, options) {
  return inBackground(() => analyzeAll(ctx, options));
}

async function analyzeAll(ctx, { keywords, country, topN, signal, cancelSignal, report = () => {} }) {
  const total = keywords.length;
  const progress = progressThrottle(report, total);
  const cancelled = () => cancelSignal?.aborted || signal?.aborted;
  const rows = [];
  const errors = [];
  let stopped = null;
  let done = 0;

  progress.step(0, `Analysing ${total} keyword${total === 1 ? '' : 's'}…`, true);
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
        rows.push(analysisRow(keyword, await analyze(ctx, { keyword: text, country, topN, signal })));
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
  const result = { country, keywords: rows, errors, requested: total };
  if (cancelSignal?.aborted) result.cancelled = true;
  progress.finish(done, cancelSignal?.aborted ? 'Analysis stopped' : 'Analysis finished');
  return result;
}
