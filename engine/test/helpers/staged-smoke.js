// Starts the staged server.mjs and cli.mjs the way the app does and checks that
// both answer: run by CTest against the build's install layout.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { EngineProcess } from './engine.js';

const stage = process.argv[2];
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-staged-'));
const env = { HOME: home, ASO_HOME: home, ASO_MAX_RESPONSE_CHARS: '2000000', PATH: '/usr/bin:/bin', ASO_CREDENTIAL_STORE: 'keychain' };
const node = path.join(stage, '..', 'node');
try {
  const migrate = spawnSync(node, [path.join(stage, 'cli.mjs'), 'migrate'], { env, encoding: 'utf8' });
  if (migrate.status !== 0) throw new Error(`cli.mjs migrate exited ${migrate.status}: ${migrate.stdout}${migrate.stderr}`);
  const setup = spawnSync(node, [path.join(stage, 'mcp-setup.mjs')], { env: { HOME: home, PATH: '/usr/bin:/bin' }, cwd: home, encoding: 'utf8', input: '{"action":"inspect","helper":"/opt/orvane/bin/OrvaneAgent"}' });
  if (setup.status !== 0 || !Array.isArray(JSON.parse(setup.stdout).result)) throw new Error(`mcp-setup.mjs inspect failed: ${setup.stdout}`);
  const engine = await EngineProcess.start({ env, entry: path.relative(path.resolve(import.meta.dirname, '..', '..'), path.join(stage, 'server.mjs')) });
  const { tools } = await engine.request('tools/list', {});
  await engine.stop();
  if (!tools.some((t) => t.name === 'watch_sync')) throw new Error('staged server lists no watch_sync');
  console.log(`staged engine ok: ${tools.length} tools`);
} finally {
  fs.rmSync(home, { recursive: true, force: true });
}
