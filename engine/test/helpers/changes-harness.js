// An engine in this process, reached through the SDK's own client over an
// in-memory link, with its clock in the test's hands, against the App Store
// Connect stand-in holding a listing with a version being prepared.
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { InMemoryTransport } from '@modelcontextprotocol/sdk/inMemory.js';
import { createServer } from '../../src/server.js';
import { createContext } from '../../src/context.js';
import { readConfig } from '../../src/config.js';
import { engineEnv, tempHome, decodeResult } from './engine.js';
import { fakeConnect, defaultListings } from './fake-connect.js';

export const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
export const PEM = privateKey.export({ type: 'pkcs8', format: 'pem' });
export const TOKEN = 'X'.repeat(72);
export const OWN = '100000001';

export function connectEnv(url) {
  return { ASO_ASC_BASE_URL: url, ASO_ASC_ISSUER_ID: 'issuer-1', ASO_ASC_KEY_ID: 'KEY123', ASO_ASC_PRIVATE_KEY: PEM, ASO_STORE_BACKOFF_MS: '1' };
}

// App 100000001 live at 2.3, with 2.4 and its app info being prepared.
export function preparedListings() {
  const listings = defaultListings();
  const app = listings[OWN];
  app.appInfos.unshift({
    id: 'info-next',
    state: 'PREPARE_FOR_SUBMISSION',
    localizations: { 'en-US': { name: 'Pulse Fitness Tracker', subtitle: 'Steps, runs and heart rate', privacyPolicyUrl: 'https://example.com/privacy' } },
  });
  app.versions.unshift({
    id: 'v-next',
    versionString: '2.4',
    state: 'PREPARE_FOR_SUBMISSION',
    platform: 'IOS',
    localizations: {
      'en-US': {
        description: 'Pulse tracks your steps, runs and heart rate.',
        keywords: 'fitness,tracker,steps',
        promotionalText: 'New: weekly goals.',
        whatsNew: 'Bug fixes.',
        marketingUrl: null,
        supportUrl: 'https://example.com/support',
      },
    },
  });
  return listings;
}

export async function changesHarness(t, { listings = preparedListings(), env = {} } = {}) {
  const asc = await fakeConnect(t, publicKey, { listings });
  const home = tempHome(t);
  const config = readConfig(engineEnv(home, { ...connectEnv(asc.url), ASO_APPROVAL_CAPABILITY: TOKEN, ASO_LOG: 'silent', ...env }));
  const ctx = createContext(config);
  let clock = new Date('2026-03-02T10:00:00.000Z');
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

  // Every progress report of every call, in the order they came.
  const progress = [];
  const call = async (name, args, { signal } = {}) => decodeResult(await client.callTool(
    { name, arguments: args, _meta: { approvalCapability: TOKEN, progressToken: 'P1' } }, undefined, { signal, onprogress: (report) => progress.push(report) },
  ));
  // The change of a call that must succeed.
  const change = async (name, args) => {
    const { isError, value } = await call(name, args);
    assert.equal(isError, false, `${name}: ${JSON.stringify(value)}`);
    return value.change;
  };
  // The error of a call that must fail.
  const failure = async (name, args) => {
    const { isError, value } = await call(name, args);
    assert.equal(isError, true, `${name} should fail: ${JSON.stringify(value)}`);
    return value.error;
  };
  const stored = async (id) => (await call('list_changes', { ids: [id] })).value.changes[0];
  const live = (field, entry = 'v-next', locale = 'en-US') => {
    const listing = asc.listing(OWN);
    return [...listing.appInfos, ...listing.versions].find((e) => e.id === entry).localizations[locale][field];
  };
  // Resolves once the batch of that id has stopped running in the engine,
  // whatever became of the call that started it.
  const stepEnded = async (batchId) => {
    while (ctx.batches.isRunning(batchId)) await new Promise((resolve) => setImmediate(resolve));
  };
  return {
    asc, ctx, call, change, failure, stored, live, progress, stepEnded,
    advance(ms) {
      clock = new Date(clock.getTime() + ms);
    },
  };
}
