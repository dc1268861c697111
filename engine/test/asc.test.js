// The App Store Connect client against a local stand-in that answers as Apple
// does: token times, a 401 that passes when asked again, server errors, and
// 403s told apart by their error codes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import { verifyOwnership } from '../src/integrations/asc.js';
import { readConfig } from '../src/config.js';
import { fakeConnect } from './helpers/fake-connect.js';

const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
const PEM = privateKey.export({ type: 'pkcs8', format: 'pem' });

function config(url) {
  return readConfig({
    HOME: '/tmp', ASO_ASC_BASE_URL: url, ASO_ASC_ISSUER_ID: 'issuer-1', ASO_ASC_KEY_ID: 'KEY123', ASO_ASC_PRIVATE_KEY: PEM,
    ASO_STORE_BACKOFF_MS: '5000', ASO_STORE_TIMEOUT_MS: '30000',
  });
}

// Back-off waits are noted, not slept.
function check(asc, appId) {
  const waits = [];
  const outcome = verifyOwnership(config(asc.url), appId, { wait: async (ms) => { waits.push(ms); } })
    .then((value) => ({ value }), (error) => ({ error }));
  return outcome.then((result) => ({ ...result, waits, requests: asc.seen.filter((s) => s.id === String(appId)) }));
}

test('the token is taken by a server whose clock runs behind or ahead of ours', async (t) => {
  for (const clockOffsetS of [-45, 0, 45, 600]) {
    const asc = await fakeConnect(t, publicKey, { clockOffsetS });
    const { value, requests } = await check(asc, 100000001);
    assert.equal(value?.owned, true, `server clock ${clockOffsetS} s off`);
    assert.equal(requests.length, 1, `server clock ${clockOffsetS} s off: taken at once`);
    const { iat, exp, iss, aud } = requests[0].claims;
    assert.ok(exp - iat <= 1200 && iat < Date.now() / 1000, 'at most 20 minutes, issued in the past');
    assert.deepEqual([iss, aud, requests[0].kid], ['issuer-1', 'appstoreconnect-v1', 'KEY123']);
  }
});

test('answers in Apple\'s shapes become outcomes the user can act on', async (t) => {
  const cases = [
    // [label, answers in turn, expected outcome, requests, back-off waits]
    ['a 401 that passes when asked again', ['unauthorized', 'ok'], { owned: true }, 2, []],
    ['a 401 that stays', ['unauthorized'], { code: 'AUTHENTICATION_REQUIRED', message: /didn't accept the saved API key/, detail: 'credentials_refused' }, 2, []],
    ['server errors that pass', ['serverError', 'serverError', 'ok'], { owned: true }, 3, [5000, 10000]],
    ['server errors that stay', ['serverError'], { code: 'SERVICE_UNAVAILABLE', message: /isn't answering right now/ }, 3, [5000, 10000]],
    ['a 401, then a server error, then the app', ['unauthorized', 'serverError', 'ok'], { owned: true }, 3, [5000]],
    ['an agreement the Account Holder must accept', ['agreement'], { code: 'AGREEMENT_REQUIRED', message: /Account Holder .* open Business and accept them/ }, 1, []],
    ['the older "Access Unavailable" answer', ['accessUnavailable'], { code: 'AGREEMENT_REQUIRED', message: /Account Holder/ }, 1, []],
    ['a key without the role', ['role'], { code: 'ACCESS_DENIED', message: /App Manager access/ }, 1, []],
    ['an app of another account', ['notFound'], { owned: false, message: "App 1500000009 isn't in your App Store Connect account." }, 1, []],
    ['too many requests', ['rateLimited'], { code: 'RATE_LIMITED' }, 1, []],
  ];
  const script = Object.fromEntries(cases.map(([, answers], i) => [String(1500000010 + i), answers]));
  script['1500000009'] = ['notFound'];
  const asc = await fakeConnect(t, publicKey, { script });
  for (const [i, [label, , expected, requests, waits]] of cases.entries()) {
    const appId = label === 'an app of another account' ? 1500000009 : 1500000010 + i;
    const outcome = await check(asc, appId);
    if (expected.code) {
      assert.equal(outcome.error?.code, expected.code, `${label}: ${outcome.error?.stack ?? JSON.stringify(outcome.value)}`);
      assert.match(outcome.error.message, expected.message ?? /./, label);
      if ('detail' in expected) assert.equal(outcome.error.detail, expected.detail, `${label}: detail`);
      if (expected.code === 'AGREEMENT_REQUIRED') assert.doesNotMatch(outcome.error.message, /App Manager|permission|403/, label);
    } else {
      assert.equal(outcome.value?.owned, expected.owned, `${label}: ${outcome.error?.message}`);
      if (expected.message) assert.equal(outcome.value.message, expected.message, label);
    }
    assert.equal(outcome.requests.length, requests, `${label}: requests`);
    assert.deepEqual(outcome.waits, waits, `${label}: back-off`);
    if (requests > 1) assert.notEqual(outcome.requests[0].token, outcome.requests[1].token, `${label}: a fresh token when asked again`);
  }
});
