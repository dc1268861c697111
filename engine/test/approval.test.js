// The approval gate, exercised through the SDK's own client so that the
// "_meta" member is shown to survive the SDK's parsing on both ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { InMemoryTransport } from '@modelcontextprotocol/sdk/inMemory.js';
import { ENGINE_ROOT, NODE, engineEnv, tempHome, decodeResult } from './helpers/engine.js';
import { createServer } from '../src/server.js';
import { readConfig } from '../src/config.js';
import { APPROVAL_TOOLS, tokensMatch } from '../src/protocol/gate.js';

const TOKEN = `${'8F14E45F-CEEA-467A-9575-0B5D7E0D2C11'}${'1C2B3A4D-5E6F-4A0B-8C9D-0E1F2A3B4C5D'}`;

async function stdioClient(t, extraEnv) {
  const home = tempHome(t);
  const transport = new StdioClientTransport({ command: NODE, args: [path.join(ENGINE_ROOT, 'dist/index.js')], env: engineEnv(home, extraEnv), stderr: 'pipe' });
  const client = new Client({ name: 'Orvane', version: '0.1.0' });
  await client.connect(transport);
  t.after(() => client.close());
  return client;
}

test('approval tools pass the gate only when the process token equals the call token', async (t) => {
  const withToken = await stdioClient(t, { ASO_APPROVAL_CAPABILITY: TOKEN });
  const withoutToken = await stdioClient(t, {});
  const emptyToken = await stdioClient(t, { ASO_APPROVAL_CAPABILITY: '' });
  const blankToken = await stdioClient(t, { ASO_APPROVAL_CAPABILITY: '   ' });
  const cases = [
    ['matching tokens', withToken, { approvalCapability: TOKEN }, true],
    ['a different token', withToken, { approvalCapability: `${TOKEN.slice(0, -1)}0` }, false],
    ['a shorter token', withToken, { approvalCapability: TOKEN.slice(0, 36) }, false],
    ['no _meta (a chat call)', withToken, undefined, false],
    ['a token that is not text', withToken, { approvalCapability: 42 }, false],
    ['both absent', withoutToken, undefined, false],
    ['process without one, call with one', withoutToken, { approvalCapability: TOKEN }, false],
    ['both empty', emptyToken, { approvalCapability: '' }, false],
    ['both the same spaces', blankToken, { approvalCapability: '   ' }, false],
    ['process of spaces, call with a token', blankToken, { approvalCapability: TOKEN }, false],
  ];
  for (const [label, client, meta, passes] of cases) {
    // Past the gate apply_change looks for the change; submit_for_review checks its arguments.
    for (const [name, pastTheGate] of [['apply_change', 'RESOURCE_NOT_FOUND'], ['submit_for_review', 'VALIDATION_FAILED']]) {
      const params = meta === undefined ? { name, arguments: { id: 'chg_1' } } : { name, arguments: { id: 'chg_1' }, _meta: meta };
      const { isError, value } = decodeResult(await client.callTool(params));
      assert.equal(isError, true, label);
      if (passes) {
        assert.equal(value.error.code, pastTheGate, label);
      } else {
        assert.equal(value.error.code, 'USER_APPROVAL_REQUIRED', label);
        assert.match(value.error.message, /requires approval/, label);
      }
    }
  }
  const ordinary = decodeResult(await withoutToken.callTool({ name: 'watch_list', arguments: {} }));
  assert.equal(ordinary.isError, false, 'other tools need no token');
});

test('each change batch step and discard is refused without the token, and reaches the batch with it', async (t) => {
  const withToken = await stdioClient(t, { ASO_APPROVAL_CAPABILITY: TOKEN });
  const withoutToken = await stdioClient(t, {});
  for (const name of ['apply_change_batch', 'retry_change_batch', 'undo_change_batch', 'discard_change_batch']) {
    const call = async (client, meta) => decodeResult(await client.callTool({ name, arguments: { change_batch_id: 'bat_1', batch_id: 'bulk-bat_1-0' }, ...(meta ? { _meta: meta } : {}) }));
    for (const [label, client, meta] of [['no _meta', withToken, undefined], ['another token', withToken, { approvalCapability: 'nope' }], ['a process without one', withoutToken, { approvalCapability: TOKEN }]]) {
      const { isError, value } = await call(client, meta);
      assert.deepEqual([isError, value.error.code], [true, 'USER_APPROVAL_REQUIRED'], `${name}: ${label}`);
    }
    assert.equal((await call(withToken, { approvalCapability: TOKEN })).value.error.code, 'RESOURCE_NOT_FOUND', `${name} past the gate`);
  }
});

test('an approval tool runs with a matching token and never runs without one', async (t) => {
  const home = tempHome(t);
  const runs = [];
  const family = {
    register(registry) {
      registry.define({
        name: 'discard_price_change',
        description: 'test stand-in',
        inputSchema: { properties: { id: { type: 'string' } }, required: ['id'] },
        async handler(args) {
          runs.push(args.id);
          return { change: { id: args.id, status: 'reverted' } };
        },
      });
    },
  };
  const config = readConfig(engineEnv(home, { ASO_APPROVAL_CAPABILITY: TOKEN }));
  const { server, ctx } = createServer({ config, families: [family] });
  const [clientSide, serverSide] = InMemoryTransport.createLinkedPair();
  await server.connect(serverSide);
  const client = new Client({ name: 'Orvane', version: '0.1.0' });
  await client.connect(clientSide);
  t.after(async () => {
    await client.close();
    ctx.close();
  });

  const refused = decodeResult(await client.callTool({ name: 'discard_price_change', arguments: { id: 'chg_1' }, _meta: { approvalCapability: 'nope', progressToken: 'P1' } }));
  assert.equal(refused.value.error.code, 'USER_APPROVAL_REQUIRED');
  assert.deepEqual(runs, []);

  const applied = decodeResult(await client.callTool({ name: 'discard_price_change', arguments: { id: 'chg_2' }, _meta: { approvalCapability: TOKEN, progressToken: 'P2' } }));
  assert.equal(applied.isError, false);
  assert.deepEqual(applied.value.change, { id: 'chg_2', status: 'reverted' });
  assert.deepEqual(runs, ['chg_2']);
});

test('the approval set holds the fifteen user-only tools and tokens compare strictly', () => {
  assert.equal(APPROVAL_TOOLS.size, 15);
  for (const name of ['apply_change', 'apply_price_change', 'discard_price_change', 'create_app_version', 'enable_conversion_reports']) {
    assert.ok(APPROVAL_TOOLS.has(name), name);
  }
  assert.equal(tokensMatch(undefined, undefined), false);
  assert.equal(tokensMatch('', ''), false);
  assert.equal(tokensMatch(' \t\n', ' \t\n'), false, 'whitespace is no token');
  assert.equal(tokensMatch(TOKEN, TOKEN), true);
  assert.equal(tokensMatch(TOKEN, TOKEN.toLowerCase()), false);
});
