#!/usr/bin/env node
// Engine benchmark: the peak memory of an engine whose client sends 3,000
// requests (tools/list, whose answer is the largest a client asks for without
// data: about 77 KB; or get_app_details over the recorded store answers) and
// reads none of the answers until the engine has gone quiet, then reads them
// all (every one must come). Reports the engine's peak resident size (VmHWM),
// for the engine run directly and, when it is built, for `OrvaneAgent mcp`
// (which becomes the engine by exec, so its process is measured the same way),
// and for reference the engine's peak with a client that reads as it goes.
// Run: node bench/engine/unread-answers.mjs [--calls N] [--runs N] [--request tools/list|get_app_details]
//      [--engine DIR] (another engine folder, with its node_modules)
//      [--agent PATH] (default build/stage/bin/OrvaneAgent; "none" skips it)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const FIXTURES = path.join(REPO, 'engine/test/fixtures/store');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

const calls = Number(option('--calls', 3000));
const runs = Number(option('--runs', 3));
const engineDir = path.resolve(option('--engine', path.join(REPO, 'engine')));
const agentPath = option('--agent', path.join(REPO, 'build/stage/bin/OrvaneAgent'));
const requestKind = option('--request', 'tools/list');
const REQUESTS = {
  'tools/list': { method: 'tools/list', params: {} },
  get_app_details: { method: 'tools/call', params: { name: 'get_app_details', arguments: { app: '100000001', country: 'US', include_page_data: true } } },
};
if (!REQUESTS[requestKind]) throw new Error(`--request is one of ${Object.keys(REQUESTS).join(', ')}`);

function status(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? NaN);
  const [utime, stime] = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ').slice(11, 13).map(Number);
  return { peakKb: kb('VmHWM'), rssKb: kb('VmRSS'), cpu: utime + stime };
}

// Starts the process, does the handshake, then sends `calls` requests while
// nothing reads its output.
async function measure(label, command, args, env, { reads = false } = {}) {
  const child = spawn(command, args, { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  let buffered = '';
  let answers = 0;
  let waitingFor = null;
  const onData = (chunk) => {
    buffered += chunk;
    let newline;
    while ((newline = buffered.indexOf('\n')) >= 0) {
      const line = buffered.slice(0, newline);
      buffered = buffered.slice(newline + 1);
      const message = JSON.parse(line);
      if (message.id === 0) waitingFor?.();
      else if (message.id !== undefined) {
        if (message.error || message.result?.isError) throw new Error(`call ${message.id} failed: ${JSON.stringify(message.error ?? message.result).slice(0, 300)}`);
        answers += 1;
        if (answers === calls) waitingFor?.();
      }
    }
  };
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', onData);
  const send = (message) => child.stdin.write(`${JSON.stringify(message)}\n`);

  await new Promise((resolve) => {
    waitingFor = resolve;
    send({ jsonrpc: '2.0', id: 0, method: 'initialize', params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'bench', version: '1' } } });
  });
  send({ jsonrpc: '2.0', method: 'notifications/initialized' });

  if (!reads) child.stdout.pause();
  const done = new Promise((resolve) => { waitingFor = resolve; });
  for (let id = 1; id <= calls; id += 1) {
    send({ jsonrpc: '2.0', id, ...REQUESTS[requestKind] });
  }
  // The engine has taken all it will take while unread once its CPU time stops moving.
  let last = status(child.pid).cpu;
  for (let quiet = 0; quiet < 5;) {
    await sleep(200);
    const now = status(child.pid).cpu;
    quiet = now === last ? quiet + 1 : 0;
    last = now;
  }
  const unread = status(child.pid);
  child.stdout.resume();
  await done;
  const after = status(child.pid);
  child.stdin.end();
  await exited;
  return { label, answers, unreadRssMb: unread.rssKb / 1024, peakMb: after.peakKb / 1024 };
}

function environment(home) {
  return { HOME: home, ASO_HOME: home, XDG_DATA_HOME: path.join(home, 'share'), ASO_MAX_RESPONSE_CHARS: '2000000', PATH: '/usr/bin:/bin', ASO_CREDENTIAL_STORE: 'keychain', ASO_STORE_FIXTURES: FIXTURES, ASO_LOG: 'silent' };
}

async function once(kind) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'));
  try {
    const engine = [process.execPath, [path.join(engineDir, 'dist/index.js')], environment(home)];
    if (kind === 'engine') return await measure('engine', ...engine);
    if (kind === 'reading') return await measure('engine, read', ...engine, { reads: true });
    return await measure('OrvaneAgent mcp', agentPath, ['mcp'], { ...environment(home), QT_QPA_PLATFORM: 'offscreen' });
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

const kinds = ['reading', 'engine', ...(agentPath !== 'none' && fs.existsSync(agentPath) ? ['agent'] : [])];
console.log(`${calls} unread ${requestKind} answers (engine ${path.relative(REPO, engineDir) || engineDir}${kinds.includes('agent') ? `, agent ${agentPath}` : ''})`);
for (let run = 0; run < runs; run += 1) {
  for (const kind of kinds) {
    const r = await once(kind);
    const unread = r.label === 'engine, read' ? 'RSS once quiet' : 'RSS while unread';
    console.log(`${r.label.padEnd(16)} run ${run + 1}: peak RSS ${r.peakMb.toFixed(0)} MB, ${unread} ${r.unreadRssMb.toFixed(0)} MB, answers ${r.answers}/${calls}`);
  }
}
