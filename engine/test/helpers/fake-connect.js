// A local stand-in for App Store Connect: it checks the token's signature and
// times as Apple does and answers in Apple's own shapes, errors included.
import http from 'node:http';
import { randomUUID, verify } from 'node:crypto';

const ERRORS = {
  unauthorized: ['401', 'NOT_AUTHORIZED', 'Authentication credentials are missing or invalid.',
    'Provide a properly configured and signed bearer token, and make sure that it has not expired. Learn more about Generating Tokens for API Requests https://developer.apple.com/go/?id=api-generating-tokens'],
  notFound: ['404', 'NOT_FOUND', 'The specified resource does not exist', "There is no resource of type 'apps' with id '{id}'"],
  agreement: ['403', 'FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED', 'A required agreement is missing or has expired.',
    'This request requires an in-effect agreement that has not been signed or has expired.'],
  accessUnavailable: ['403', 'FORBIDDEN_ERROR', 'Access Unavailable',
    "You currently don't have access to this membership resource. Agree to the latest Program License Agreement in your developer account."],
  role: ['403', 'FORBIDDEN_ERROR', 'This request is forbidden for security reasons', 'The API key in use does not allow this request'],
  rateLimited: ['429', 'RATE_LIMIT_EXCEEDED', 'The request rate limit has been reached.',
    "We've received too many requests for this API. Please wait and try again or slow down your request rate."],
  serverError: ['500', 'UNEXPECTED_ERROR', 'An unexpected error occurred.',
    'An unexpected error occurred on the server side.'],
};

export const APPS = { '100000001': 'Pulse Fitness Tracker', '1500000001': 'Schrittzähler Pro – Schritte' };

// `script` maps an app id to the answers of its requests in turn ('ok' or a key
// of ERRORS); the last one repeats. Apps without a script are found when known.
// `clockOffsetS` sets the server's clock against ours.
export async function fakeConnect(t, publicKey, { script = {}, clockOffsetS = 0 } = {}) {
  const seen = [];
  const asked = new Map();
  const server = http.createServer((req, res) => {
    const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    const [header, payload, signature] = token.split('.');
    const signed = Boolean(signature) && verify('sha256', Buffer.from(`${header}.${payload}`), { key: publicKey, dsaEncoding: 'ieee-p1363' }, Buffer.from(signature, 'base64url'));
    const claims = signed ? JSON.parse(Buffer.from(payload, 'base64url')) : null;
    const now = Math.floor(Date.now() / 1000) + clockOffsetS;
    const timely = claims && claims.iat <= now && claims.exp > now && claims.exp - now <= 1200 && claims.exp - claims.iat <= 1200;
    const id = /^\/v1\/apps\/([^/?]+)/.exec(req.url)?.[1] ?? '';
    seen.push({ url: req.url, id, token, claims, kid: signed ? JSON.parse(Buffer.from(header, 'base64url')).kid : null });

    const turn = asked.get(id) ?? 0;
    asked.set(id, turn + 1);
    const answers = script[id] ?? [APPS[id] ? 'ok' : 'notFound'];
    const answer = !signed || !timely || claims.aud !== 'appstoreconnect-v1' ? 'unauthorized' : answers[Math.min(turn, answers.length - 1)];

    res.setHeader('content-type', 'application/json');
    if (answer === 'ok') {
      res.end(JSON.stringify({
        data: { type: 'apps', id, attributes: { name: APPS[id] ?? `App ${id}`, bundleId: `com.example.app${id}` }, links: { self: `https://api.appstoreconnect.apple.com/v1/apps/${id}` } },
        links: { self: `https://api.appstoreconnect.apple.com${req.url}` },
      }));
      return;
    }
    const [status, code, title, detail] = ERRORS[answer];
    res.writeHead(Number(status)).end(JSON.stringify({ errors: [{ id: randomUUID(), status, code, title, detail: detail.replace('{id}', id) }] }));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return { url: `http://127.0.0.1:${server.address().port}`, seen };
}
