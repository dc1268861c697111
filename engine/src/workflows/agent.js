// The user's AI, through the agent's "workflow-ai" command: research in on
// standard input, the model's JSON object out. The child gets a minimal
// environment (no approval token, no integration credentials), and is killed when the run is
// cancelled or the tick's time is up.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { helperEnvironment } from '../agent.js';

const MAX_OUTPUT = 1_000_000;
const AGENT_TIMEOUT_MS = 10 * 60_000;

export class AgentError extends Error {
  constructor(message, { notConnected = false, unavailable = false, code = null } = {}) {
    super(message);
    this.notConnected = notConnected;
    this.unavailable = unavailable;
    // The agent's own code (AI_NOT_CONNECTED, AI_FAILED, BAD_INPUT, NO_REVIEWS), when it gave one.
    this.agentCode = code;
  }
}

// The agent's own answer codes: not the engine's, so not in error-codes.json.
export const AGENT_CODES = new Set(['AI_NOT_CONNECTED', 'AI_FAILED', 'BAD_INPUT', 'NO_REVIEWS']);

// The same minimal environment as every AI helper run: no approval token, no
// integration credential.
export function agentEnvironment(env) {
  return helperEnvironment(env);
}

export function runWorkflowAI(config, research, { signal, timeoutMs = AGENT_TIMEOUT_MS } = {}) {
  return runAgentCommand(config, 'workflow-ai', research, { signal, timeoutMs });
}

// Runs one of the agent's JSON commands (`word`) with `input` on standard input.
export function runAgentCommand(config, word, input, { signal, timeoutMs = AGENT_TIMEOUT_MS } = {}) {
  const agent = config.env.ORVANE_AGENT;
  if (!agent || !fs.existsSync(agent)) {
    return Promise.reject(new AgentError('Orvane\'s helper is not installed, so AI suggestions were skipped.', { unavailable: true }));
  }
  return new Promise((resolve, reject) => {
    signal?.throwIfAborted();
    const child = spawn(agent, [word], { env: agentEnvironment(config.env), stdio: ['pipe', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    let settled = false;
    const finish = (fn, value) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      signal?.removeEventListener('abort', onAbort);
      fn(value);
    };
    // A stopped child is waited for, so nothing of it outlives the step.
    let stoppedWith = null;
    const stop = (reason) => {
      stoppedWith ??= reason;
      child.kill('SIGKILL');
    };
    const onAbort = () => stop(signal.reason ?? new Error('aborted'));
    const timer = setTimeout(() => stop(new AgentError('The AI took too long to answer.')), timeoutMs);
    signal?.addEventListener('abort', onAbort, { once: true });
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.length > MAX_OUTPUT) stop(new AgentError('The AI answered with more than Orvane reads.'));
    });
    child.stderr.on('data', (chunk) => { if (err.length < 4000) err += chunk; });
    child.on('error', (e) => finish(reject, new AgentError(`Orvane's helper could not start: ${e.message}`, { unavailable: true })));
    child.stdin.on('error', () => {});
    child.on('close', (code) => {
      if (stoppedWith) return finish(reject, stoppedWith);
      let answer = null;
      try {
        answer = JSON.parse(out.trim());
      } catch {
        // Reported below with the exit status.
      }
      const error = answer?.error;
      if (error) {
        const message = typeof error.message === 'string' && error.message !== '' ? error.message : 'The AI could not answer.';
        return finish(reject, new AgentError(message, { notConnected: error.code === 'AI_NOT_CONNECTED', code: typeof error.code === 'string' ? error.code : null }));
      }
      if (code !== 0 || answer === null || typeof answer !== 'object' || Array.isArray(answer)) {
        return finish(reject, new AgentError(`The AI step failed (exit ${code ?? 'signal'}).`));
      }
      finish(resolve, answer);
    });
    child.stdin.end(JSON.stringify(input));
  });
}
