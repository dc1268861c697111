// Just enough of the App Store Connect API to tell whether an app belongs to
// the connected account: an ES256 token and GET /v1/apps/{id}.
import { createPrivateKey, sign } from 'node:crypto';
import { ToolError } from '../errors.js';
import { isConfigured } from './credentials.js';

function base64url(input) {
  return Buffer.from(input).toString('base64url');
}

// The key arrives as PEM text, PEM with escaped line feeds, or base64 of either.
export function readPrivateKey(raw) {
  let text = raw.trim().replace(/\\n/g, '\n');
  if (!text.includes('-----BEGIN')) {
    const decoded = Buffer.from(text, 'base64').toString('utf8');
    text = decoded.includes('-----BEGIN')
      ? decoded
      : `-----BEGIN PRIVATE KEY-----\n${text.replace(/\s+/g, '').match(/.{1,64}/g)?.join('\n') ?? ''}\n-----END PRIVATE KEY-----\n`;
  }
  try {
    return createPrivateKey(text);
  } catch {
    throw new ToolError('AUTHENTICATION_REQUIRED', "The saved App Store Connect private key can't be read. Check the key in Settings.");
  }
}

export function signToken({ issuerId, keyId, privateKey }, nowSeconds = Math.floor(Date.now() / 1000)) {
  const header = base64url(JSON.stringify({ alg: 'ES256', kid: keyId, typ: 'JWT' }));
  const payload = base64url(JSON.stringify({ iss: issuerId, iat: nowSeconds, exp: nowSeconds + 1200, aud: 'appstoreconnect-v1' }));
  const signature = sign('sha256', Buffer.from(`${header}.${payload}`), { key: privateKey, dsaEncoding: 'ieee-p1363' });
  return `${header}.${payload}.${base64url(signature)}`;
}

export async function verifyOwnership(config, appId, { signal, fetchImpl = globalThis.fetch } = {}) {
  const env = config.env;
  if (!isConfigured(env, 'asc')) {
    return {
      owned: false,
      app_id: appId,
      message: `App Store Connect isn't connected, so Orvane can't confirm that app ${appId} is yours. Connect App Store Connect in Settings.`,
    };
  }
  const token = signToken({
    issuerId: env.ASO_ASC_ISSUER_ID.trim(),
    keyId: env.ASO_ASC_KEY_ID.trim(),
    privateKey: readPrivateKey(env.ASO_ASC_PRIVATE_KEY),
  });
  const url = `${config.ascBaseUrl.replace(/\/+$/, '')}/v1/apps/${encodeURIComponent(String(appId))}?fields[apps]=name,bundleId`;
  const timeout = AbortSignal.timeout(config.storeTimeoutMs);
  let response;
  try {
    response = await fetchImpl(url, { headers: { authorization: `Bearer ${token}` }, signal: signal ? AbortSignal.any([signal, timeout]) : timeout });
  } catch (err) {
    if (signal?.aborted) throw err;
    if (timeout.aborted) throw new ToolError('REQUEST_TIMEOUT', 'App Store Connect timed out: it took too long to answer. Try again.');
    throw new ToolError('CONNECTION_FAILED', "Couldn't reach App Store Connect (network connection failed). Check that this computer is online and try again.");
  }
  if (response.status === 200) {
    const body = await response.json().catch(() => ({}));
    const name = body?.data?.attributes?.name;
    return typeof name === 'string' ? { owned: true, app_id: appId, name } : { owned: true, app_id: appId };
  }
  if (response.status === 404) {
    return { owned: false, app_id: appId, message: `App ${appId} isn't in your App Store Connect account.` };
  }
  if (response.status === 401) {
    throw new ToolError('AUTHENTICATION_REQUIRED', "App Store Connect didn't accept the saved API key (401 unauthorized). Check the key in Settings.");
  }
  if (response.status === 403) {
    throw new ToolError('ACCESS_DENIED', "The App Store Connect key isn't allowed to read apps (403 forbidden). Use a key with App Manager access.");
  }
  if (response.status === 429) {
    throw new ToolError('RATE_LIMITED', 'App Store Connect is limiting requests right now (rate limit). Wait a minute and try again.');
  }
  throw new ToolError('SERVICE_UNAVAILABLE', `App Store Connect couldn't answer (status ${response.status}). Try again later.`);
}
