// The list of error codes the engine may answer with: its format, that the
// source uses exactly those codes, and that no other code gets out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ENGINE_ROOT } from './helpers/engine.js';
import { ToolError, ERROR_CODES } from '../src/errors.js';
import { CONNECT_STATES, SCREENSHOT_TYPES } from '../src/integrations/asc.js';
import { AGENT_CODES } from '../src/workflows/agent.js';

const LIST_FILE = path.join(ENGINE_ROOT, 'src', 'error-codes.json');

function sourceFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(full);
    return entry.name.endsWith('.js') ? [full] : [];
  });
}

test('the list is {"codes": [...]}, sorted, without repeats', () => {
  const list = JSON.parse(fs.readFileSync(LIST_FILE, 'utf8'));
  assert.deepEqual(Object.keys(list), ['codes']);
  assert.ok(list.codes.every((code) => /^[A-Z]+(_[A-Z]+)*$/.test(code)), 'codes are upper-case words');
  assert.deepEqual(list.codes, [...new Set(list.codes)].sort());
});

test('the source uses exactly the listed codes', () => {
  // Texts shaped like codes that are not ours: environment names, SQLite's
  // result codes, Node's abort code, App Store Connect's listing states and screenshot types,
  // and the agent's answer codes.
  const notOurs = (text) => /^(ASO_|ORVANE_|SQLITE_)/.test(text) || text === 'ABORT_ERR' || CONNECT_STATES.has(text) || SCREENSHOT_TYPES.includes(text) || AGENT_CODES.has(text);
  const used = new Map();
  for (const file of sourceFiles(path.join(ENGINE_ROOT, 'src'))) {
    for (const [, code] of fs.readFileSync(file, 'utf8').matchAll(/['"`]([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)['"`]/g)) {
      if (!notOurs(code) && !used.has(code)) used.set(code, path.relative(ENGINE_ROOT, file));
    }
  }
  const unlisted = [...used].filter(([code]) => !ERROR_CODES.has(code)).map(([code, file]) => `${code} (${file})`);
  assert.deepEqual(unlisted, [], 'codes used but not listed');
  // The app already knows these from the tools that will answer with them.
  const comingWithLaterTools = new Set(['DATA_UPDATE_FAILED', 'REQUEST_TOO_LARGE', 'STATE_CONFLICT', 'WRITE_OUTCOME_UNKNOWN']);
  assert.deepEqual([...ERROR_CODES].filter((code) => !used.has(code) && !comingWithLaterTools.has(code)), [], 'codes listed but never used');
});

test('a ToolError refuses an unlisted code under test and falls back to ACTION_FAILED in use', () => {
  for (const code of ERROR_CODES) assert.equal(new ToolError(code, 'x').code, code);
  assert.throws(() => new ToolError('NOT_A_CODE', 'x'), /NOT_A_CODE is not in error-codes.json/);
  assert.throws(() => new ToolError('validation_failed', 'x'), /not in error-codes.json/, 'codes are case-sensitive');

  const script = `import { ToolError } from ${JSON.stringify(path.join(ENGINE_ROOT, 'src', 'errors.js'))};
    const e = new ToolError('NOT_A_CODE', 'Something broke.');
    process.stdout.write(JSON.stringify([e.code, e.message, e.detail]));`;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], { env: { PATH: '/usr/bin:/bin' }, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(JSON.parse(run.stdout), ['ACTION_FAILED', 'Something broke.', 'unlisted error code NOT_A_CODE']);
});
