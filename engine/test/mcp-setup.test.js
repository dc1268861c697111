// The client set-up script run as the app runs it: one request on stdin, one answer on
// stdout, with a temporary HOME holding existing client configurations.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ENGINE_ROOT, NODE, tempHome } from './helpers/engine.js';
import { editJson, editToml, entryFor, redact, unifiedDiff } from '../src/mcp-setup.js';

const SCRIPT = path.join(ENGINE_ROOT, 'mcp-setup.mjs');

function run(home, request, env = {}) {
  const child = spawnSync(NODE, [SCRIPT], {
    input: JSON.stringify(request),
    env: { HOME: home, PATH: `${path.dirname(NODE)}:/usr/bin:/bin`, ...env },
    cwd: home,
    encoding: 'utf8',
    timeout: 60_000,
  });
  return { status: child.status, signal: child.signal, answer: child.stdout ? JSON.parse(child.stdout) : null };
}

function ok(home, request, env = {}) {
  const { status, answer } = run(home, request, env);
  assert.equal(answer.error, undefined, answer.error);
  assert.equal(status, 0);
  return answer.result;
}

function write(home, relative, text) {
  const file = path.join(home, relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  return file;
}

function writeExecutable(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text, { mode: 0o755 });
  return file;
}

const CURSOR = `{
  "mcpServers": {
    "notes": {"command": "notes-mcp", "env": {"NOTES_API_KEY": "sk-live-1234567890abcdef"}}
  },
  "theme": "dark"
}
`;

const CODEX = `# my Codex settings
model = "o4-mini" # the one I like

[mcp_servers.search]
command = "search-mcp"
env = { SEARCH_TOKEN = "tok-0123456789" }

[profiles.work]
approval_policy = "never"
`;

test('inspect lists every client with its configuration file, connection and install state', (t) => {
  const home = tempHome(t);
  write(home, '.cursor/mcp.json', CURSOR);
  fs.mkdirSync(path.join(home, '.codex'));
  const claude = writeExecutable(path.join(home, '.local/bin/claude'), '#!/bin/sh\nexit 0\n');
  const result = ok(home, { action: 'inspect', helper: '/opt/orvane/bin/OrvaneAgent', claude });
  const byId = Object.fromEntries(result.map((c) => [c.id, c]));
  assert.deepEqual(Object.keys(byId), ['claude', 'codex', 'cursor', 'claude-desktop']);
  assert.equal(byId.cursor.path, path.join(home, '.cursor/mcp.json'));
  assert.deepEqual([byId.claude.installed, byId.codex.installed, byId.cursor.installed, byId['claude-desktop'].installed], [true, true, true, false]);
  for (const client of result) assert.deepEqual([client.connected, client.stale], [false, false]);

  write(home, '.cursor/mcp.json', editJson(CURSOR, 'mcpServers', entryFor('/old/place/OrvaneAgent'), 'x'));
  write(home, '.claude.json', '{ not json');
  const again = Object.fromEntries(ok(home, { action: 'inspect', helper: '/opt/orvane/bin/OrvaneAgent' }).map((c) => [c.id, c]));
  assert.deepEqual([again.cursor.connected, again.cursor.stale], [true, true], 'an entry naming another agent is stale');
  assert.match(again.claude.error, /not valid JSON/);
});

test('connecting Cursor shows a redacted diff of its entry, backs the file up and keeps the rest byte for byte', (t) => {
  const home = tempHome(t);
  const file = write(home, '.cursor/mcp.json', CURSOR);
  const helper = '/opt/orvane/bin/OrvaneAgent';
  const planned = ok(home, { action: 'plan', client: 'cursor', operation: 'connect', helper });
  assert.equal(planned.changed, true);
  assert.equal(planned.path, file);
  assert.equal(planned.backup, undefined);
  assert.ok(!planned.diff.includes('sk-live-1234567890abcdef'), planned.diff);
  assert.match(planned.diff, /\+ {4}"orvane": \{/);
  assert.match(planned.diff, /\+ {6}"command": "\/opt\/orvane\/bin\/OrvaneAgent",/);
  assert.ok(fs.readFileSync(file, 'utf8') === CURSOR, 'planning writes nothing');

  const applied = ok(home, { action: 'apply', plan: planned, helper });
  assert.ok(applied.backup.startsWith(path.join(home, '.local/share/Orvane/client-setup-backups/cursor-')));
  assert.equal(fs.readFileSync(applied.backup, 'utf8'), CURSOR);
  assert.equal(fs.statSync(applied.backup).mode & 0o777, 0o600);
  const written = fs.readFileSync(file, 'utf8');
  assert.equal(written, CURSOR.replace('sk-live-1234567890abcdef"}}\n', 'sk-live-1234567890abcdef"}},\n    "orvane": {\n      "command": "/opt/orvane/bin/OrvaneAgent",\n      "args": [\n        "mcp"\n      ]\n    }\n'));
  assert.deepEqual(JSON.parse(written).mcpServers.notes, JSON.parse(CURSOR).mcpServers.notes);

  const status = ok(home, { action: 'inspect', helper }).find((c) => c.id === 'cursor');
  assert.deepEqual([status.connected, status.stale, status.backup], [true, false, applied.backup]);
  const again = ok(home, { action: 'plan', client: 'cursor', operation: 'connect', helper });
  assert.equal(again.changed, false, 'connecting twice changes nothing');
  assert.deepEqual(ok(home, { action: 'apply', plan: again, helper }), {});
});

test('backups go to the data folder the app names, and a restore finds them there', (t) => {
  const home = tempHome(t);
  const data = path.join(home, 'elsewhere', 'Orvane');
  const env = { ORVANE_DATA_DIR: data };
  const file = write(home, '.cursor/mcp.json', CURSOR);
  const helper = '/opt/orvane/bin/OrvaneAgent';
  const planned = ok(home, { action: 'plan', client: 'cursor', operation: 'connect', helper }, env);
  const applied = ok(home, { action: 'apply', plan: planned, helper }, env);
  assert.ok(applied.backup.startsWith(path.join(data, 'client-setup-backups', 'cursor-')), applied.backup);
  assert.ok(!fs.existsSync(path.join(home, '.local/share/Orvane')), 'nothing under the default data folder');
  const restore = ok(home, { action: 'plan', client: 'cursor', operation: 'restore', helper }, env);
  ok(home, { action: 'apply', plan: restore, helper }, env);
  assert.equal(fs.readFileSync(file, 'utf8'), CURSOR);
});

test('a run killed between writing its copy and renaming it leaves a copy the next write clears under the lock', (t) => {
  const home = tempHome(t);
  const file = write(home, '.cursor/mcp.json', CURSOR);
  const helper = '/opt/orvane/bin/OrvaneAgent';
  const planned = ok(home, { action: 'plan', client: 'cursor', operation: 'connect', helper });
  const killed = run(home, { action: 'apply', plan: planned, helper }, { ORVANE_SETUP_FAULT: 'stop-before-rename' });
  assert.equal(killed.signal, 'SIGKILL');
  const dir = path.dirname(file);
  const leftovers = () => fs.readdirSync(dir).filter((name) => name !== 'mcp.json');
  const [copy, lock] = [leftovers().find((n) => n.endsWith('.orvane-tmp')), leftovers().find((n) => n.endsWith('.orvane-lock'))];
  assert.ok(copy && lock, `the crash leaves its copy and its lock: ${leftovers()}`);
  assert.match(fs.readFileSync(path.join(dir, copy), 'utf8'), /sk-live-1234567890abcdef/, 'the copy holds the other servers\' secrets');
  assert.equal(fs.readFileSync(file, 'utf8'), CURSOR, 'the file itself is untouched');

  // The lock of the killed run is taken over, and its copy goes before the next write.
  ok(home, { action: 'apply', plan: planned, helper });
  assert.deepEqual(leftovers(), []);
  assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).mcpServers.orvane.command, helper);
});

test('a second writer is refused while another set-up holds the file, before it backs anything up', (t) => {
  const home = tempHome(t);
  const file = write(home, '.cursor/mcp.json', CURSOR);
  const helper = '/opt/orvane/bin/OrvaneAgent';
  const planned = ok(home, { action: 'plan', client: 'cursor', operation: 'connect', helper });
  const backups = () => (fs.existsSync(path.join(home, '.local/share/Orvane/client-setup-backups')) ? fs.readdirSync(path.join(home, '.local/share/Orvane/client-setup-backups')) : []);
  // This test process stands for the other writer: it is alive, and it is not the script.
  const lock = `${file}.orvane-lock`;
  fs.writeFileSync(lock, `${process.pid}\n`);
  const refused = run(home, { action: 'apply', plan: planned, helper });
  assert.equal(refused.status, 1);
  assert.match(refused.answer.error, /^Another Orvane set-up is changing .*mcp\.json\. Try again in a moment\.$/);
  assert.equal(fs.readFileSync(file, 'utf8'), CURSOR);
  assert.deepEqual(backups(), [], 'a refused run makes no backup');
  assert.equal(fs.readFileSync(lock, 'utf8'), `${process.pid}\n`, 'the other writer keeps its lock');

  // What the other writer did meanwhile makes the plan stale once it lets go.
  fs.writeFileSync(file, CURSOR.replace('"dark"', '"light"'));
  fs.rmSync(lock);
  const stale = run(home, { action: 'apply', plan: planned, helper });
  assert.match(stale.answer.error, /changed since this plan was made/);
  assert.deepEqual(backups(), []);
  const fresh = ok(home, { action: 'plan', client: 'cursor', operation: 'connect', helper });
  ok(home, { action: 'apply', plan: fresh, helper });
  assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).theme, 'light');
  assert.equal(fs.existsSync(lock), false);
});

test('a plan is refused once the file changed, and never writes the path the plan names', (t) => {
  const home = tempHome(t);
  const file = write(home, '.cursor/mcp.json', CURSOR);
  const helper = '/opt/orvane/bin/OrvaneAgent';
  const planned = ok(home, { action: 'plan', client: 'cursor', operation: 'connect', helper });

  fs.appendFileSync(file, ' ');
  const stale = run(home, { action: 'apply', plan: planned, helper });
  assert.equal(stale.status, 1);
  assert.match(stale.answer.error, /changed since this plan was made/);
  assert.equal(fs.readFileSync(file, 'utf8'), `${CURSOR} `);

  fs.writeFileSync(file, CURSOR);
  const elsewhere = path.join(home, 'elsewhere.json');
  ok(home, { action: 'apply', plan: { ...planned, path: elsewhere }, helper });
  assert.equal(fs.existsSync(elsewhere), false);
  assert.ok(JSON.parse(fs.readFileSync(file, 'utf8')).mcpServers.orvane);

  const unknown = run(home, { action: 'apply', plan: { ...planned, client: '../../etc' }, helper });
  assert.match(unknown.answer.error, /Unknown AI client/);
  const forged = run(home, { action: 'apply', plan: { ...planned, operation: 'restore', backup: file, backupDigest: planned.digest }, helper });
  assert.equal(forged.status, 1, 'a restore reads only a backup the script made');
});

test('Codex keeps its comments and other tables; disconnect and restore bring the old file back', (t) => {
  const home = tempHome(t);
  const file = write(home, '.codex/config.toml', CODEX);
  const helper = '/opt/orvane/bin/Orvane "Agent"';
  const connect = ok(home, { action: 'plan', client: 'codex', operation: 'connect', helper });
  assert.ok(!connect.diff.includes('tok-0123456789'));
  const { backup } = ok(home, { action: 'apply', plan: connect, helper });
  const connected = fs.readFileSync(file, 'utf8');
  assert.equal(connected, `${CODEX}\n[mcp_servers.orvane]\ncommand = "/opt/orvane/bin/Orvane \\"Agent\\""\nargs = ["mcp"]\n`);

  const disconnect = ok(home, { action: 'plan', client: 'codex', operation: 'disconnect', helper });
  assert.match(disconnect.diff, /^-\[mcp_servers\.orvane\]$/m);
  ok(home, { action: 'apply', plan: disconnect, helper });
  assert.equal(fs.readFileSync(file, 'utf8'), CODEX);

  // The newest backup is the connected file; restoring it connects again.
  const restore = ok(home, { action: 'plan', client: 'codex', operation: 'restore', helper });
  assert.notEqual(restore.backup, backup);
  assert.equal(typeof restore.backupDigest, 'string');
  ok(home, { action: 'apply', plan: restore, helper });
  assert.equal(fs.readFileSync(file, 'utf8'), connected);

  const none = run(tempHome(t), { action: 'plan', client: 'codex', operation: 'restore', helper });
  assert.match(none.answer.error, /no backup/);
});

test('Claude Code is connected through its own command, with the paths as plain arguments', (t) => {
  const home = tempHome(t);
  write(home, '.claude.json', '{\n  "numStartups": 3\n}\n');
  const calls = path.join(home, 'claude-calls.jsonl');
  const claude = writeExecutable(path.join(home, '.local/bin/claude'), `#!${NODE}
const fs = require('fs');
fs.appendFileSync(${JSON.stringify(calls)}, JSON.stringify(process.argv.slice(2)) + '\\n');
const file = process.env.HOME + '/.claude.json';
const config = JSON.parse(fs.readFileSync(file, 'utf8'));
const args = process.argv.slice(2);
config.mcpServers = config.mcpServers || {};
if (args[1] === 'add') config.mcpServers[args[4]] = { type: 'stdio', command: args[8], args: args.slice(9), env: {} };
else delete config.mcpServers[args[2]];
fs.writeFileSync(file, JSON.stringify(config, null, 2));
`);
  const helper = '/opt/orvane/bin/OrvaneAgent; rm -rf ~';
  const planned = ok(home, { action: 'plan', client: 'claude', operation: 'connect', helper, claude });
  const { backup } = ok(home, { action: 'apply', plan: planned, helper, claude });
  assert.equal(fs.readFileSync(backup, 'utf8'), '{\n  "numStartups": 3\n}\n');
  const argv = fs.readFileSync(calls, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  assert.deepEqual(argv, [['mcp', 'add', '--transport', 'stdio', 'orvane', '--scope', 'user', '--', helper, 'mcp']]);
  const status = ok(home, { action: 'inspect', helper, claude }).find((c) => c.id === 'claude');
  assert.deepEqual([status.installed, status.connected, status.stale], [true, true, false]);

  const missing = run(home, { action: 'apply', plan: ok(home, { action: 'plan', client: 'claude', operation: 'disconnect', helper }), helper });
  assert.match(missing.answer.error, /Claude Code is not installed/);
});

test('test does the MCP handshake with the configured agent and counts its tools', (t) => {
  const home = tempHome(t);
  const helper = writeExecutable(path.join(home, 'bin/OrvaneAgent'), `#!/bin/sh
[ "$1" = mcp ] || exit 2
ASO_HOME="$HOME/data" exec "${NODE}" "${path.join(ENGINE_ROOT, 'server.mjs')}"
`);
  write(home, '.cursor/mcp.json', editJson(null, 'mcpServers', entryFor(helper), 'x'));
  const result = ok(home, { action: 'test', client: 'cursor', helper });
  assert.ok(Number.isInteger(result.tools) && result.tools > 10, JSON.stringify(result));

  const broken = writeExecutable(path.join(home, 'bin/Broken'), '#!/bin/sh\nexit 3\n');
  const failed = run(home, { action: 'test', client: 'cursor', helper: broken });
  assert.equal(failed.status, 1);
  assert.match(failed.answer.error, /handshake failed|did not answer/);
});

test('bad requests are answered with an error and status 1', (t) => {
  const home = tempHome(t);
  for (const request of [[], { action: 'nothing' }, { action: 'plan', client: 'cursor', operation: 'explode', helper: '/x' }, { action: 'plan', client: 'cursor', operation: 'connect', helper: 'relative/agent' }]) {
    const { status, answer } = run(home, request);
    assert.equal(status, 1);
    assert.equal(typeof answer.error, 'string');
  }
});

test('edits and redaction, directly', () => {
  // JSON: tabs, compact files, an empty object, an old entry replaced in place.
  const cases = [
    ['{}', '{\n  "mcpServers": {\n    "orvane": {\n      "command": "/h",\n      "args": [\n        "mcp"\n      ]\n    }\n  }\n}'],
    ['{\n\t"a": 1\n}\n', '{\n\t"a": 1,\n\t"mcpServers": {\n\t\t"orvane": {\n\t\t\t"command": "/h",\n\t\t\t"args": [\n\t\t\t\t"mcp"\n\t\t\t]\n\t\t}\n\t}\n}\n'],
    ['{"mcpServers":{"orvane":{"command":"old"},"b":{}}}', '{"mcpServers":{"orvane":{\n  "command": "/h",\n  "args": [\n    "mcp"\n  ]\n},"b":{}}}'],
  ];
  for (const [before, after] of cases) {
    assert.equal(editJson(before, 'mcpServers', entryFor('/h'), 'f'), after);
  }
  assert.equal(editJson('{"mcpServers":{"orvane":{},"b":{}}}', 'mcpServers', null, 'f'), '{"mcpServers":{"b":{}}}');
  assert.equal(editJson('{"mcpServers":{"a":{}, "orvane":{}}}', 'mcpServers', null, 'f'), '{"mcpServers":{"a":{}}}');
  assert.throws(() => editJson('[1]', 'mcpServers', entryFor('/h'), 'f'), /JSON object/);

  // TOML: our sub-tables go with our table; a file without a final line feed gets one.
  assert.equal(editToml('[mcp_servers.orvane]\ncommand = "x"\n[mcp_servers.orvane.env]\nA = "b"\n[other]\nk = 1\n', null), '[other]\nk = 1\n');
  assert.equal(editToml('k = 1', entryFor('/h')), 'k = 1\n\n[mcp_servers.orvane]\ncommand = "/h"\nargs = ["mcp"]\n');

  for (const [text, hidden] of [
    ['"api_key": "abc"', 'abc'], ['TOKEN = "t0k"', 't0k'], ['"Authorization": "Bearer abcdefghijk"', 'abcdefghijk'],
    ['"x": "sk-abcdefghijklmnop"', 'sk-abcdefghijklmnop'], ['-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----', 'MIIE'],
  ]) {
    assert.ok(!redact(text).includes(hidden), text);
  }
  assert.equal(redact('"command": "/opt/agent"'), '"command": "/opt/agent"');
  assert.equal(unifiedDiff('a\n', 'a\n', 'f'), '');
});

test('the redacted diff hides every secret shape the app hides, and only those', () => {
  // The same samples the app's redactor is tried on: both read one shape table.
  const samples = JSON.parse(fs.readFileSync(new URL('./fixtures/secret-samples.json', import.meta.url), 'utf8'));
  assert.ok(samples.redacted.length > 0 && samples.kept.length > 0);
  for (const { text, secret } of samples.redacted) {
    assert.ok(text.includes(secret), text);
    assert.ok(!redact(text).includes(secret), `${text} -> ${redact(text)}`);
  }
  for (const text of samples.kept) assert.equal(redact(text), text);
});
