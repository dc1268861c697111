// The user's AI, reached through the app's helper program (ORVANE_AGENT):
// "ai-selection" names the connection chosen in Settings, "ai-complete" asks
// it for one JSON answer. Both speak JSON over standard input and output.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { ToolError } from './errors.js';

const AGENT_TIMEOUT_MS = 180_000;
const MAX_OUTPUT = 1 << 20;

export const NO_AI =
  'No AI connection is available to suggest search terms. Connect one in Settings → AI, or choose Search terms and enter them yourself.';

// `purpose` finishes "Your AI connection couldn't …".
function aiFailure(message, purpose = 'suggest search terms') {
  return new ToolError('SERVICE_UNAVAILABLE', `Your AI connection couldn't ${purpose}: ${message}`);
}

// Runs the helper with one word and `input` on standard input; resolves with
// its parsed output. A cancelled call ends the helper.
function runAgent(file, word, input, { env, signal, timeoutMs, purpose }) {
  timeoutMs ??= AGENT_TIMEOUT_MS;
  const failure = (message) => aiFailure(message, purpose);
  return new Promise((resolve, reject) => {
    signal?.throwIfAborted();
    const timeout = AbortSignal.timeout(timeoutMs);
    const combined = signal ? AbortSignal.any([signal, timeout]) : timeout;
    const child = spawn(file, [word], { env, stdio: ['pipe', 'pipe', 'ignore'], signal: combined });
    let out = '';
    let tooLong = false;
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      if (out.length + chunk.length > MAX_OUTPUT) {
        tooLong = true;
        child.kill('SIGKILL');
      } else {
        out += chunk;
      }
    });
    child.stdin.on('error', () => {}); // a helper that ended early; its exit says why
    child.on('error', (err) => {
      if (signal?.aborted) reject(signal.reason ?? err);
      else if (timeout.aborted) reject(failure('it took too long to answer.'));
      else reject(failure(`the helper program could not be started (${err.code ?? err.message}).`));
    });
    child.on('close', (code) => {
      if (signal?.aborted || timeout.aborted) return; // reported by 'error'
      if (tooLong) return reject(failure('its answer was too long.'));
      let answer;
      try {
        answer = JSON.parse(out);
      } catch {
        return reject(failure(code === 0 ? 'its answer could not be read.' : `the helper program ended with status ${code}.`));
      }
      const message = answer?.error?.message ?? (typeof answer?.error === 'string' ? answer.error : undefined);
      if (message !== undefined) return reject(failure(String(message).slice(0, 500)));
      resolve(answer);
    });
    child.stdin.end(input);
  });
}

const SYSTEM = [
  'You help research App Store opportunities.',
  'From an app idea, give the search terms people would type into the App Store search field to find such an app.',
  `Answer JSON only: {"search_terms": [...], "clarification": "..."}. Give 3 to 8 distinct terms of 2 to 60 characters, lower case, in the storefront's language.`,
  'If the idea is too vague to name any terms, give no terms and ask one short question in "clarification".',
].join(' ');

const SCHEMA = {
  type: 'object',
  properties: {
    search_terms: { type: 'array', items: { type: 'string' }, maxItems: 8 },
    clarification: { type: 'string' },
  },
  required: ['search_terms'],
};

// What the helper is given: where the user's data and settings are, the
// user's AI keys and the basics a command-line AI tool needs. Never the approval
// token nor an integration credential: the AI tools the helper runs may have a
// shell, and what they reach must not pass the approval gate or sign in anywhere.
const HELPER_VARIABLES = new Set([
  'HOME PATH USER LOGNAME SHELL LANG LANGUAGE TERM TMPDIR',
  'http_proxy https_proxy no_proxy all_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY ALL_PROXY SSL_CERT_FILE SSL_CERT_DIR NODE_EXTRA_CA_CERTS',
  'ANTHROPIC_API_KEY OPENAI_API_KEY GEMINI_API_KEY GOOGLE_API_KEY OPENROUTER_API_KEY ASO_COMPATIBLE_API_KEY',
  'CLAUDE_CONFIG_DIR CODEX_HOME ORVANE_DATA_DIR',
].join(' ').split(' '));

export function helperEnvironment(env) {
  const chosen = {};
  for (const [name, value] of Object.entries(env)) {
    if (HELPER_VARIABLES.has(name) || name.startsWith('LC_') || name.startsWith('XDG_')) chosen[name] = value;
  }
  // The helper finds the engine's data folder, where the app keeps it.
  if (!chosen.ORVANE_DATA_DIR && env.ASO_HOME) chosen.ORVANE_DATA_DIR = env.ASO_HOME;
  return chosen;
}

function withoutFences(text) {
  const fenced = /^\s*```(?:json)?\s*([\s\S]*?)\s*```\s*$/i.exec(text);
  return fenced ? fenced[1] : text;
}

// One JSON object from the user's AI for `system` and `prompt`, shaped by
// `schema`; null when no AI connection is chosen (or no helper was named).
// `purpose` words a failure: "Your AI connection couldn't <purpose>: …".
// `seen`, when given, learns the connection's label and the model that answered.
export async function askAI(ctx, { system, prompt, schema, purpose, timeoutMs, seen }, signal) {
  const file = ctx.config.env?.ORVANE_AGENT;
  // Only the helper the app named is run, never a program found by name.
  if (typeof file !== 'string' || !path.isAbsolute(file)) return null;
  const env = helperEnvironment(ctx.config.env ?? {});
  const chosen = await runAgent(file, 'ai-selection', '', { env, signal, purpose });
  if (!chosen || typeof chosen.selection !== 'object' || chosen.selection === null) return null;
  const request = JSON.stringify({ system, prompt, selection: chosen.selection, schema });
  const completion = await runAgent(file, 'ai-complete', request, { env, signal, purpose, timeoutMs });
  if (seen) {
    if (typeof chosen.label === 'string') seen.label = chosen.label;
    if (typeof completion?.model === 'string') seen.model = completion.model;
  }
  let answer;
  try {
    answer = typeof completion?.json === 'string' ? JSON.parse(withoutFences(completion.json)) : completion?.json;
  } catch {
    throw aiFailure('its answer was not JSON.', purpose);
  }
  if (!answer || typeof answer !== 'object' || Array.isArray(answer)) throw aiFailure('its answer was not a JSON object.', purpose);
  return answer;
}

// {terms} as the AI gave them (unchecked), or {clarification} when there is
// no AI to ask or the AI asks for a clearer description.
export async function suggestSearchTerms(ctx, description, country, signal) {
  const prompt = `Storefront: ${country}\nApp idea:\n${description}`;
  const answer = await askAI(ctx, { system: SYSTEM, prompt, schema: SCHEMA }, signal);
  if (!answer) return { clarification: NO_AI };
  const terms = Array.isArray(answer.search_terms) ? answer.search_terms : [];
  const question = typeof answer.clarification === 'string' ? answer.clarification.trim() : '';
  if (terms.length === 0 && question) return { clarification: question.slice(0, 500) };
  return { terms };
}
