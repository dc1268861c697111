// Starts the engine the way the app does: `node <entry>` with pipes and a
// complete environment of its own, nothing inherited.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ENGINE_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const FIXTURES = path.join(ENGINE_ROOT, 'test', 'fixtures', 'store');
export const NODE = process.execPath;

export function tempHome(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-engine-'));
  t?.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

export function engineEnv(home, extra = {}) {
  return {
    HOME: home,
    ASO_HOME: home,
    ASO_MAX_RESPONSE_CHARS: '2000000',
    PATH: '/usr/bin:/bin',
    ASO_CREDENTIAL_STORE: 'keychain',
    ASO_STORE_FIXTURES: FIXTURES,
    ...extra,
  };
}

export class EngineProcess {
  #nextId = 1;
  #pending = new Map();
  #buffer = '';
  #waiters = [];

  constructor(child) {
    this.child = child;
    this.lines = [];
    this.notifications = [];
    this.stderr = '';
    this.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    // Once the output has closed no reply can come: a request still waiting fails at once,
    // with the engine's error output, rather than hanging the test run. One the test left
    // unanswered on purpose is dropped when the test stops the engine.
    this.closed = false;
    this.stopping = false;
    child.stdin.on('error', () => {}); // a write to an engine that ended; reported below
    child.on('close', (code, signal) => {
      this.closed = true;
      if (this.stopping) return;
      const failure = () => new Error(`the engine ended (code ${code}, signal ${signal}) before replying: ${this.stderr.slice(-2000)}`);
      for (const { reject } of this.#pending.values()) reject(failure());
      this.#pending.clear();
    });
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => this.#onData(chunk));
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => { this.stderr += chunk; });
  }

  static async start({ env, entry = 'dist/index.js', handshake = true } = {}) {
    const child = spawn(NODE, [path.join(ENGINE_ROOT, entry)], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    const engine = new EngineProcess(child);
    if (handshake) {
      engine.initializeReply = await engine.request('initialize', {
        protocolVersion: '2025-06-18',
        capabilities: {},
        clientInfo: { name: 'Orvane', version: '0.1.0' },
      });
      engine.notify('notifications/initialized');
    }
    return engine;
  }

  #onData(chunk) {
    this.#buffer += chunk;
    let newline;
    while ((newline = this.#buffer.indexOf('\n')) >= 0) {
      const line = this.#buffer.slice(0, newline);
      this.#buffer = this.#buffer.slice(newline + 1);
      if (line.length === 0) continue;
      this.lines.push(line);
      const message = JSON.parse(line); // every stdout line must be JSON
      if (message.id !== undefined && this.#pending.has(message.id)) {
        const { resolve } = this.#pending.get(message.id);
        this.#pending.delete(message.id);
        resolve(message);
      } else {
        this.notifications.push(message);
        this.#waiters = this.#waiters.filter((w) => !w(message));
      }
    }
  }

  send(message) {
    this.child.stdin.write(`${JSON.stringify(message)}\n`);
  }

  // Resolves with the whole reply message (result or error).
  requestRaw(method, params = {}, id = this.#nextId++) {
    return new Promise((resolve, reject) => {
      if (this.closed) {
        reject(new Error(`the engine has ended: ${this.stderr.slice(-2000)}`));
        return;
      }
      this.#pending.set(id, { resolve, reject });
      this.send({ jsonrpc: '2.0', id, method, params });
    });
  }

  async request(method, params = {}) {
    const reply = await this.requestRaw(method, params);
    if (reply.error) throw new Error(`${method}: ${reply.error.message}`);
    return reply.result;
  }

  notify(method, params) {
    this.send(params === undefined ? { jsonrpc: '2.0', method } : { jsonrpc: '2.0', method, params });
  }

  nextId() {
    return this.#nextId++;
  }

  // The app's `call`: always with both _meta members.
  async call(name, args = {}, meta = { progressToken: 'C0FFEE00-0000-4000-8000-000000000000', approvalCapability: 'X'.repeat(72) }) {
    const params = meta === null ? { name, arguments: args } : { name, arguments: args, _meta: meta };
    return decodeResult(await this.request('tools/call', params));
  }

  waitForNotification(predicate) {
    const seen = this.notifications.find(predicate);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve) => {
      this.#waiters.push((message) => {
        if (!predicate(message)) return false;
        resolve(message);
        return true;
      });
    });
  }

  async stop() {
    this.stopping = true;
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.stdin.end();
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await this.exited;
      clearTimeout(timer);
    }
  }
}

export function decodeResult(result) {
  const text = result?.content?.[0]?.text;
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    value = text;
  }
  return { isError: result?.isError === true, value, text };
}

export async function startEngine(t, { home = tempHome(t), env = {}, entry } = {}) {
  const engine = await EngineProcess.start({ env: engineEnv(home, env), entry });
  t.after(() => engine.stop());
  return { engine, home };
}

export function runCli(args, env, { entry = 'dist/cli.js' } = {}) {
  const out = spawnSync(NODE, [path.join(ENGINE_ROOT, entry), ...args], { env, encoding: 'utf8' });
  return { status: out.status, stdout: out.stdout, stderr: out.stderr };
}

// Polls `condition` until it holds; fails with `what` after the deadline.
// Tests wait for a condition this way, never for a fixed time.
export async function waitFor(condition, what, { timeoutMs = 30_000, stepMs = 20 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() >= deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, stepMs));
  }
}
