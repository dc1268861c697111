// What a scheduled task is: its definition's shape and the checks it must
// pass, the built-in tasks, and when a schedule is next due. A definition may
// come from the editor, from the chat or from any AI client, so nothing in it
// is trusted: only the research tools named here can ever run.
import { ToolError } from '../errors.js';
import { territoryOf } from '../integrations/territories.js';
import { LISTING_LOCALES } from '../localization/markets.js';

export const BUILTIN_IDS = ['weekly_report', 'competitor_watch', 'keyword_refresh', 'listing_improvement'];

// The tools an "engine" step may run: each reads the store or the engine's own
// records. Nothing that writes to App Store Connect is, or may ever be, here.
export const STEP_TOOLS = new Set(['watch_sync', 'weekly_report', 'gap_keywords', 'competitor_changes', 'new_competitors', 'keyword_refresh', 'measure_ranks']);
export const STEP_TYPES = new Set(['engine', 'ai', 'approval', 'notify']);
export const TRIGGER_KINDS = new Set(['schedule', 'manual', 'event']);
export const EVENTS = new Set(['competitor_change', 'rank_drop']);

export const DEFAULT_RETRY = Object.freeze({ max_attempts: 3, backoff_seconds: 60 });
const MAX_ATTEMPTS = 10;
const MAX_BACKOFF_SECONDS = 86_400;
const MAX_STEPS = 30;
const MAX_LIST = 200;
const MAX_MEASURE_DAYS = 365;
const MINUTE_MS = 60_000;
const HOUR_MS = 3_600_000;

const invalid = (message) => ToolError.validation(message);

const step = (id, type, extra = {}) => ({ id, type, ...extra, depends_on: extra.depends_on ?? [] });

function defaultInputs(workspaceAppId, country) {
  return { country, locale: 'en-US', include_superwall: false, competitor_ids: [], keywords: [], app_id: workspaceAppId ?? '' };
}

export function builtinWorkflows(workspaceAppId, country = 'US') {
  const inputs = () => defaultInputs(workspaceAppId, country);
  const retry = () => ({ ...DEFAULT_RETRY });
  return [
    {
      id: 'weekly_report',
      name: 'Weekly ASO report',
      definition: {
        trigger: { kind: 'schedule', every_minutes: 10080 },
        steps: [
          step('research', 'engine', { tool: 'watch_sync' }),
          step('result', 'engine', { tool: 'weekly_report', depends_on: ['research'] }),
          step('suggest', 'ai', { depends_on: ['result'] }),
          step('notify', 'notify', { depends_on: ['suggest'] }),
        ],
        inputs: inputs(),
        retry: retry(),
      },
    },
    {
      id: 'competitor_watch',
      name: 'Competitor watch',
      definition: {
        trigger: { kind: 'event', event: 'competitor_change' },
        steps: [
          step('research', 'engine', { tool: 'competitor_changes' }),
          step('new', 'engine', { tool: 'new_competitors', depends_on: ['research'] }),
          step('notify', 'notify', { depends_on: ['new'] }),
        ],
        inputs: inputs(),
        retry: retry(),
      },
    },
    {
      id: 'keyword_refresh',
      name: 'Keyword refresh',
      definition: {
        trigger: { kind: 'schedule', every_minutes: 1440 },
        steps: [
          step('research', 'engine', { tool: 'keyword_refresh' }),
          step('notify', 'notify', { depends_on: ['research'] }),
        ],
        inputs: inputs(),
        retry: retry(),
      },
    },
    {
      id: 'listing_improvement',
      name: 'Listing improvement',
      definition: {
        trigger: { kind: 'manual' },
        steps: [
          step('research', 'engine', { tool: 'gap_keywords' }),
          step('suggest', 'ai', { depends_on: ['research'] }),
          step('approve', 'approval', { depends_on: ['suggest'] }),
          step('measure_7', 'engine', { tool: 'measure_ranks', after_approval_days: 7, depends_on: ['approve'] }),
          step('measure_14', 'engine', { tool: 'measure_ranks', after_approval_days: 14, depends_on: ['approve'] }),
          step('notify', 'notify', { depends_on: ['approve'] }),
        ],
        inputs: inputs(),
        retry: retry(),
      },
    },
  ];
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function shortText(value, max = 40) {
  const text = String(value);
  return text.length > max ? `${text.slice(0, max - 1)}…` : text;
}

export function checkWorkflowId(id) {
  if (typeof id !== 'string' || id.trim() === '') throw invalid('A task needs an id.');
  if (id.length > 120 || !/^[A-Za-z0-9_-]+$/.test(id)) {
    throw invalid('A task id may only hold letters, digits, "_" and "-", at most 120 of them.');
  }
  return id;
}

export function checkName(name) {
  const text = typeof name === 'string' ? name.trim() : '';
  if (text === '') throw invalid('Give the task a name.');
  if (text.length > 100) throw invalid('A task name can be at most 100 characters.');
  return text;
}

function checkTrigger(trigger) {
  if (!isObject(trigger) || !TRIGGER_KINDS.has(trigger.kind)) {
    throw invalid('Choose when the task runs: on a schedule, by hand, or on an event.');
  }
  if (trigger.kind === 'manual') return { kind: 'manual' };
  if (trigger.kind === 'event') {
    if (!EVENTS.has(trigger.event)) {
      throw invalid(`"${shortText(trigger.event ?? '')}" is not an event a task can wait for. Choose a competitor change or a rank drop.`);
    }
    return { kind: 'event', event: trigger.event };
  }
  const every = trigger.every_minutes;
  if (typeof every !== 'number' || !Number.isInteger(every)) throw invalid('Repeat every must be a whole number of minutes.');
  if (every < 1) throw invalid('Repeat every must be at least 1 minute.');
  if (every > 525_600 * 10) throw invalid('Repeat every can be at most ten years.');
  const checked = { kind: 'schedule', every_minutes: every };
  if (trigger.anchor !== undefined && trigger.anchor !== null) {
    if (typeof trigger.anchor !== 'string' || Number.isNaN(Date.parse(trigger.anchor))) {
      throw invalid('The first run is not a date Orvane can read.');
    }
    checked.anchor = new Date(Date.parse(trigger.anchor)).toISOString();
  }
  return checked;
}

function checkSteps(steps) {
  if (!Array.isArray(steps) || steps.length === 0) throw invalid('A task needs at least one step.');
  if (steps.length > MAX_STEPS) throw invalid(`A task can have at most ${MAX_STEPS} steps.`);
  const seen = new Set();
  return steps.map((raw, index) => {
    if (!isObject(raw)) throw invalid(`Step ${index + 1} is not a step.`);
    const id = raw.id;
    if (typeof id !== 'string' || !/^[A-Za-z0-9_-]{1,60}$/.test(id)) {
      throw invalid(`Step ${index + 1} needs an id of letters, digits, "_" and "-".`);
    }
    if (seen.has(id)) throw invalid(`Two steps are named "${id}": each step needs its own id.`);
    if (!STEP_TYPES.has(raw.type)) throw invalid(`Step "${id}" has the type "${shortText(raw.type ?? '')}"; a step is engine, ai, approval or notify.`);
    const dependsOn = raw.depends_on ?? [];
    if (!Array.isArray(dependsOn) || dependsOn.some((dep) => typeof dep !== 'string' || !seen.has(dep))) {
      throw invalid(`Step "${id}" can only wait for steps listed before it.`);
    }
    seen.add(id);
    const checked = { id, type: raw.type, depends_on: [...new Set(dependsOn)] };
    if (raw.type === 'engine') {
      if (!STEP_TOOLS.has(raw.tool)) {
        throw invalid(`Step "${id}" runs "${shortText(raw.tool ?? '')}", which isn't a tool a scheduled task may run. Use one of: ${[...STEP_TOOLS].join(', ')}.`);
      }
      checked.tool = raw.tool;
      if (raw.tool === 'measure_ranks') {
        const days = raw.after_approval_days ?? 7;
        if (!Number.isInteger(days) || days < 0 || days > MAX_MEASURE_DAYS) throw invalid(`Step "${id}" measures after a whole number of days, 0 to ${MAX_MEASURE_DAYS}.`);
        checked.after_approval_days = days;
      }
    }
    return checked;
  });
}

function textList(value, what) {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.length > MAX_LIST) throw invalid(`${what} must be a list of at most ${MAX_LIST} texts.`);
  return value.map((item) => {
    if (typeof item !== 'string' && typeof item !== 'number') throw invalid(`${what} must be a list of texts.`);
    return String(item).trim();
  }).filter((item) => item !== '');
}

// Why a storefront can't be run on, or null when it can.
export function storefrontRefusal(country) {
  return territoryOf(country) ? null : `"${shortText(country)}" isn't an App Store storefront. Use a two-letter country code such as US, GB or DE.`;
}

// `kept`: the storefronts and languages tasks already hold. Earlier versions stored any two
// letters and any short text; such a value saved again as it stands is kept, so a task can
// always be paused, renamed or copied, and its runs say what is wrong with it.
function checkInputs(inputs, kept) {
  const raw = inputs ?? {};
  if (!isObject(raw)) throw invalid('The task\'s inputs are not readable.');
  const country = typeof raw.country === 'string' ? raw.country.trim().toUpperCase() : '';
  if (!/^[A-Z]{2}$/.test(country)) throw invalid('Choose a storefront: a two-letter country code such as US.');
  // A task reads the store in its storefront and proposes text in its language: one the
  // App Store doesn't have would run on nothing and still report success.
  if (!kept.countries.has(country) && storefrontRefusal(country)) throw invalid(storefrontRefusal(country));
  const typed = typeof raw.locale === 'string' ? raw.locale.trim() : '';
  if (typed === '') throw invalid('Choose the listing language, for example en-US.');
  const locale = LISTING_LOCALES.find((code) => code.toLowerCase() === typed.toLowerCase()) ?? (kept.locales.has(typed) ? typed : null);
  if (!locale) throw invalid(`"${shortText(typed)}" isn't a listing language the App Store offers. Use a locale code such as en-US, de-DE or ja.`);
  const appId = raw.app_id === undefined || raw.app_id === null ? '' : String(raw.app_id).trim();
  if (appId !== '' && !/^[1-9][0-9]{0,18}$/.test(appId)) throw invalid('The app id must be digits only, as in the app\'s App Store link.');
  const competitorIds = textList(raw.competitor_ids, 'Competitors');
  if (competitorIds.some((id) => !/^[1-9][0-9]{0,18}$/.test(id))) throw invalid('Competitor ids must be digits only.');
  const keywords = textList(raw.keywords, 'Keywords');
  if (keywords.some((k) => k.length > 100)) throw invalid('A keyword can be at most 100 characters.');
  return { country, locale, include_superwall: raw.include_superwall === true, competitor_ids: competitorIds, keywords, app_id: appId };
}

function checkRetry(retry) {
  if (retry === undefined || retry === null) return { ...DEFAULT_RETRY };
  if (!isObject(retry)) throw invalid('The retry settings are not readable.');
  const attempts = retry.max_attempts ?? DEFAULT_RETRY.max_attempts;
  const backoff = retry.backoff_seconds ?? DEFAULT_RETRY.backoff_seconds;
  if (!Number.isInteger(attempts) || attempts < 1 || attempts > MAX_ATTEMPTS) throw invalid(`Attempts must be a whole number from 1 to ${MAX_ATTEMPTS}.`);
  if (!Number.isInteger(backoff) || backoff < 0 || backoff > MAX_BACKOFF_SECONDS) throw invalid('The wait between attempts must be from 0 seconds to one day.');
  return { max_attempts: attempts, backoff_seconds: backoff };
}

// The storefronts and languages that stored definitions hold.
export function keptInputs(definitions) {
  const kept = { countries: new Set(), locales: new Set() };
  for (const definition of definitions) {
    const inputs = isObject(definition?.inputs) ? definition.inputs : {};
    if (typeof inputs.country === 'string') kept.countries.add(inputs.country.trim().toUpperCase());
    if (typeof inputs.locale === 'string') kept.locales.add(inputs.locale.trim());
  }
  return kept;
}

// The definition as stored, or a VALIDATION_FAILED whose message the editor
// shows as it stands. `workspaceAppId` stands in for an empty app id; `kept`
// (keptInputs) lists the storefronts and languages stored tasks already hold.
export function checkDefinition(definition, { workspaceAppId = null, kept = keptInputs([]) } = {}) {
  if (!isObject(definition)) throw invalid('The task has no definition to save.');
  const trigger = checkTrigger(definition.trigger);
  const steps = checkSteps(definition.steps);
  const inputs = checkInputs(definition.inputs, kept);
  const retry = checkRetry(definition.retry);
  if (steps.some((s) => s.type === 'approval') && inputs.app_id === '' && !workspaceAppId) {
    throw invalid('A task that proposes listing changes needs an app: choose the app first.');
  }
  return { trigger, steps, inputs, retry };
}

// When a schedule is next due at or after `now`: the anchor if still ahead,
// else the first anchor + k·interval not before now (missed ones are skipped).
export function nextRunAt(trigger, { createdAt, now, after = false }) {
  if (trigger?.kind !== 'schedule') return null;
  const interval = trigger.every_minutes * MINUTE_MS;
  const anchor = trigger.anchor ? Date.parse(trigger.anchor) : Date.parse(createdAt) + HOUR_MS;
  const t = now.getTime();
  if (anchor > t || (!after && anchor === t)) return new Date(anchor).toISOString();
  let k = Math.ceil((t - anchor) / interval);
  if (after && anchor + k * interval <= t) k += 1;
  return new Date(anchor + k * interval).toISOString();
}
