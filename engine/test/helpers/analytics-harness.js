// An engine in this process with its clock in the test's hands, reached
// through the SDK's client, against the App Store Connect and Superwall
// stand-ins.
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { InMemoryTransport } from '@modelcontextprotocol/sdk/inMemory.js';
import { createServer } from '../../src/server.js';
import { createContext } from '../../src/context.js';
import { readConfig } from '../../src/config.js';
import { engineEnv, tempHome, decodeResult } from './engine.js';

export const TOKEN = 'X'.repeat(72);

export async function analyticsHarness(t, { env = {}, now = '2026-03-15T10:00:00.000Z' } = {}) {
  const home = tempHome(t);
  const config = readConfig(engineEnv(home, { ASO_APPROVAL_CAPABILITY: TOKEN, ASO_LOG: 'silent', ASO_STORE_BACKOFF_MS: '1', ...env }));
  const ctx = createContext(config);
  let clock = new Date(now);
  ctx.now = () => clock;
  const { server } = createServer({ config, ctx });
  const [clientSide, serverSide] = InMemoryTransport.createLinkedPair();
  await server.connect(serverSide);
  const client = new Client({ name: 'Orvane', version: '0.1.0' });
  await client.connect(clientSide);
  t.after(async () => {
    await client.close();
    ctx.close();
  });
  const call = async (name, args, meta = { approvalCapability: TOKEN, progressToken: 'P1' }) => decodeResult(await client.callTool({ name, arguments: args, _meta: meta }));
  const ok = async (name, args) => {
    const { isError, value } = await call(name, args);
    assert.equal(isError, false, `${name}: ${JSON.stringify(value)}`);
    return value;
  };
  const failure = async (name, args, meta) => {
    const { isError, value } = await call(name, args, meta);
    assert.equal(isError, true, `${name} should fail: ${JSON.stringify(value)}`);
    return value.error;
  };
  return {
    ctx, call, ok, failure,
    set(time) {
      clock = new Date(time);
    },
    advance(ms) {
      clock = new Date(clock.getTime() + ms);
    },
  };
}
