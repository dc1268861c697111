// A stand-in for the app's helper program as the engine runs it: "ai-selection"
// names a connection, "ai-complete" answers with the AI's JSON. What it does is
// read from files the test writes, so one engine serves many cases:
//   <dir>/mode    "answer" (default), "error", "garbage", "hang" or "none" (no AI chosen)
//   <dir>/answer  the AI's JSON text for "answer" (for "analyze-reviews": the analysis it prints)
//   <dir>/code    the error code an "error" run gives (none by default)
//   <dir>/calls   one JSON line per run: {word, input, approvalToken, env (the names it was given)}
//   <dir>/ready   "ready <pid>" once a "hang" run is waiting to be stopped
import fs from 'node:fs';
import path from 'node:path';
import { NODE, tempHome } from './engine.js';

const SCRIPT = `
import fs from 'node:fs';
import path from 'node:path';
const dir = process.argv[2];
const word = process.argv[3];
let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  fs.appendFileSync(path.join(dir, 'calls'), JSON.stringify({ word, input, approvalToken: Boolean(process.env.ASO_APPROVAL_CAPABILITY), env: Object.keys(process.env).sort() }) + '\\n');
  const read = (name, fallback) => { try { return fs.readFileSync(path.join(dir, name), 'utf8').trim(); } catch { return fallback; } };
  const mode = read('mode', 'answer');
  if (word === 'ai-selection') {
    if (mode === 'none') return process.stdout.write('{}');
    process.stdout.write(JSON.stringify({ id: 'claude', label: 'claude · test', selection: { choice: 'claude', model: 'test' } }));
    return;
  }
  if (mode === 'error') {
    process.stdout.write(JSON.stringify({ error: { code: read('code', undefined), message: read('message', 'Selected AI connection unavailable.') } }));
    process.exitCode = 2;
  } else if (mode === 'garbage') {
    process.stdout.write('not json at all');
  } else if (mode === 'hang') {
    fs.writeFileSync(path.join(dir, 'ready'), 'ready ' + process.pid + '\\n');
    setInterval(() => {}, 1000);
  } else if (word === 'analyze-reviews') {
    process.stdout.write(read('answer', '{}'));
  } else {
    process.stdout.write(JSON.stringify({ json: read('answer', '{}'), model: 'test' }));
  }
});
`;

export function fakeAgent(t) {
  const dir = tempHome(t);
  fs.writeFileSync(path.join(dir, 'agent.mjs'), SCRIPT);
  const executable = path.join(dir, 'OrvaneAgent');
  fs.writeFileSync(executable, `#!/bin/sh\nexec "${NODE}" "${path.join(dir, 'agent.mjs')}" "${dir}" "$@"\n`, { mode: 0o755 });
  return {
    dir,
    env: { ORVANE_AGENT: executable, FAKE_AGENT_DIR: dir },
    answer(json) {
      fs.writeFileSync(path.join(dir, 'mode'), 'answer');
      fs.writeFileSync(path.join(dir, 'answer'), typeof json === 'string' ? json : JSON.stringify(json));
    },
    mode(mode) {
      fs.writeFileSync(path.join(dir, 'mode'), mode);
    },
    // An "error" run's answer: {"error": {"code", "message"}}, exit status 2.
    fail(code, message) {
      fs.writeFileSync(path.join(dir, 'mode'), 'error');
      fs.writeFileSync(path.join(dir, 'code'), code);
      fs.writeFileSync(path.join(dir, 'message'), message);
    },
    calls() {
      const file = path.join(dir, 'calls');
      if (!fs.existsSync(file)) return [];
      // Only whole lines: a helper may be halfway through writing its own.
      const lines = fs.readFileSync(file, 'utf8').split('\n');
      lines.pop();
      return lines.filter((line) => line !== '').map((line) => JSON.parse(line));
    },
    ready() {
      const file = path.join(dir, 'ready');
      const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
      const match = /^ready (\d+)\n$/.exec(text);
      return match ? Number(match[1]) : null;
    },
  };
}
