// The client set-up script: connects the user's AI clients to Orvane through
// `OrvaneAgent mcp`. One JSON request on stdin ("inspect", "plan", "apply" or
// "test"), one JSON answer on stdout: {"result": ...} or {"error": text}.
//
// A plan carries the digest of the configuration it was made from; applying
// re-reads the file, refuses a plan whose digest no longer matches, backs the
// file up and writes only the client's own configuration path, whatever path the
// plan names (the plan round-trips through the app). Tool paths are passed to
// programs as argv elements only, never through a shell.
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export const SERVER_NAME = 'orvane';
const ABSENT = 'absent';
const MAX_CONFIG_BYTES = 4 * 1024 * 1024;
const TOOL_TIMEOUT_MS = 20_000;
const TEST_TIMEOUT_MS = 40_000;
const LOCK_STALE_MS = 10_000;

export class SetupError extends Error {}

// --- Clients -------------------------------------------------------------------------------

export function clients(home) {
  return [
    { id: 'claude', name: 'Claude Code', path: path.join(home, '.claude.json'), format: 'json', key: 'mcpServers' },
    { id: 'codex', name: 'Codex', path: path.join(home, '.codex', 'config.toml'), format: 'toml' },
    { id: 'cursor', name: 'Cursor', path: path.join(home, '.cursor', 'mcp.json'), format: 'json', key: 'mcpServers' },
    { id: 'claude-desktop', name: 'Claude Desktop', path: path.join(home, '.config', 'Claude', 'claude_desktop_config.json'), format: 'json', key: 'mcpServers' },
  ];
}

function findClient(home, id) {
  const client = clients(home).find((c) => c.id === id);
  if (!client) throw new SetupError(`Unknown AI client "${String(id).slice(0, 40)}".`);
  return client;
}

function installed(client, request, home) {
  switch (client.id) {
    case 'claude': return Boolean(request.claude);
    case 'codex': return Boolean(request.codex) || isDirectory(path.join(home, '.codex'));
    case 'cursor': return isDirectory(path.join(home, '.cursor'));
    case 'claude-desktop': return isDirectory(path.join(home, '.config', 'Claude'));
    default: return false;
  }
}

function isDirectory(p) {
  try {
    return fs.statSync(p).isDirectory();
  } catch {
    return false;
  }
}

// --- Files and digests ---------------------------------------------------------------------

export function digestOf(text) {
  return text === null ? ABSENT : crypto.createHash('sha256').update(text, 'utf8').digest('hex');
}

function readConfigText(file) {
  let stat;
  try {
    stat = fs.lstatSync(file);
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    throw new SetupError(`Couldn't read ${file}: ${err.message}`);
  }
  if (stat.isSymbolicLink()) {
    // Follow it for reading; the write below replaces the link's target in place.
    stat = fs.statSync(file);
  }
  if (!stat.isFile()) throw new SetupError(`${file} is not a file.`);
  if (stat.size > MAX_CONFIG_BYTES) throw new SetupError(`${file} is too large to edit safely.`);
  return fs.readFileSync(file, 'utf8');
}

// Only tests set it: "stop-before-rename" kills the script between writing its
// temporary copy and renaming it over the file, as a crash there would.
let faultHook = '';

function processRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (err) {
    return err.code === 'EPERM';
  }
}

function sleepSync(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

function lockHolder(lock) {
  try {
    const pid = Number(fs.readFileSync(lock, 'utf8').trim());
    return Number.isSafeInteger(pid) && pid > 0 ? pid : null;
  } catch {
    return null;
  }
}

// An exclusive lock beside the file, naming the process that holds it; a lock
// whose process is gone (killed mid-write) is taken over. A live holder means
// another set-up is changing the file: this one is refused rather than queued,
// since its plan was made from what the other one is replacing. Returns its
// release.
function lockFile(target) {
  const lock = `${target}.orvane-lock`;
  for (;;) {
    try {
      const fd = fs.openSync(lock, 'wx', 0o600);
      try {
        fs.writeSync(fd, `${process.pid}\n`);
      } finally {
        fs.closeSync(fd);
      }
      return () => {
        if (lockHolder(lock) === process.pid) fs.rmSync(lock, { force: true });
      };
    } catch (err) {
      if (err.code !== 'EEXIST') throw new SetupError(`Couldn't lock ${target}: ${err.message}`);
    }
    const holder = lockHolder(lock);
    let age = 0;
    try {
      age = Date.now() - fs.statSync(lock).mtimeMs;
    } catch {
      continue; // released meanwhile
    }
    // A lock without a number is one being written, unless it is old.
    const stale = holder === null ? age > LOCK_STALE_MS : holder === process.pid || !processRunning(holder);
    if (!stale) throw new SetupError(`Another Orvane set-up is changing ${target}. Try again in a moment.`);
    fs.rmSync(lock, { force: true });
  }
}

// The file's real location (a link is followed, so the lock sits beside what is
// written), locked for the whole of `work`, which receives it.
async function whileLocked(file, work) {
  let target = file;
  try {
    target = fs.realpathSync(file);
  } catch {
    // A new file.
  }
  fs.mkdirSync(path.dirname(target), { recursive: true, mode: 0o700 });
  const release = lockFile(target);
  try {
    return await work(target);
  } finally {
    release();
  }
}

// Temporaries a writer killed between writing and renaming left behind: each is
// a full copy of the configuration, other servers' secrets included. Under the
// lock no writer is using one.
function removeLeftovers(target) {
  const dir = path.dirname(target);
  const pattern = new RegExp(`^${path.basename(target).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\.[1-9][0-9]*\\.orvane-tmp$`);
  let names = [];
  try {
    names = fs.readdirSync(dir);
  } catch {
    return;
  }
  for (const name of names) if (pattern.test(name)) fs.rmSync(path.join(dir, name), { force: true });
}

// Under the file's lock (whileLocked).
function writeConfigText(target, text) {
  removeLeftovers(target);
  let mode = 0o600;
  try {
    mode = fs.statSync(target).mode & 0o777;
  } catch {
    // New files are private.
  }
  const temp = `${target}.${process.pid}.orvane-tmp`;
  fs.writeFileSync(temp, text, { mode });
  fs.chmodSync(temp, mode);
  if (faultHook === 'stop-before-rename') process.kill(process.pid, 'SIGKILL');
  fs.renameSync(temp, target);
}

// The app hands over its data folder; without it, the default one under the home folder.
let dataFolder = '';

export function backupDirectory(home) {
  if (dataFolder) return path.join(dataFolder, 'client-setup-backups');
  return path.join(home, '.local', 'share', 'Orvane', 'client-setup-backups');
}

function backupsOf(home, client) {
  const dir = backupDirectory(home);
  let names = [];
  try {
    names = fs.readdirSync(dir);
  } catch {
    return [];
  }
  const pattern = new RegExp(`^${client.id}-\\d{8}T\\d{9}Z(-\\d+)?\\.bak$`);
  return names.filter((n) => pattern.test(n)).sort().map((n) => path.join(dir, n));
}

function latestBackup(home, client) {
  const all = backupsOf(home, client);
  return all.length ? all[all.length - 1] : null;
}

function writeBackup(home, client, text) {
  const dir = backupDirectory(home);
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const stamp = new Date().toISOString().replace(/[-:.]/g, '');
  let file = path.join(dir, `${client.id}-${stamp}.bak`);
  for (let n = 1; fs.existsSync(file); n += 1) file = path.join(dir, `${client.id}-${stamp}-${n}.bak`);
  // The copy may hold other servers' secrets: only the user may read it.
  fs.writeFileSync(file, text, { mode: 0o600, flag: 'wx' });
  return file;
}

// A restore reads only a backup this script wrote for this client.
function checkedBackup(home, client, backup) {
  if (typeof backup !== 'string' || !backupsOf(home, client).includes(backup)) {
    throw new SetupError('That backup is not one Orvane made for this client.');
  }
  return backup;
}

// --- The Orvane entry ----------------------------------------------------------------------

export function entryFor(helper) {
  return { command: helper, args: ['mcp'] };
}

function sameEntry(entry, helper) {
  return entry && typeof entry === 'object' && entry.command === helper
    && Array.isArray(entry.args) && entry.args.length === 1 && entry.args[0] === 'mcp';
}

function detectIndent(text) {
  const match = /\n([ \t]+)\S/.exec(text ?? '');
  return match ? match[1] : '  ';
}

function parseJsonConfig(text, file) {
  if (text === null || text.trim() === '') return {};
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    throw new SetupError(`${file} is not valid JSON, so Orvane leaves it alone. Fix it and try again.`);
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) {
    throw new SetupError(`${file} does not hold a JSON object, so Orvane leaves it alone.`);
  }
  return value;
}

export function jsonEntry(text, key, file) {
  const servers = parseJsonConfig(text, file)[key];
  return servers && typeof servers === 'object' ? servers[SERVER_NAME] ?? null : null;
}

// A scanner of JSON text that keeps where each object member starts and ends, so an edit
// changes only the Orvane entry's own text and every other byte of the file stays.
function scanJson(text) {
  let i = 0;
  const fail = () => { throw new SyntaxError('bad JSON'); };
  const ws = () => { while (i < text.length && ' \t\r\n'.includes(text[i])) i += 1; };
  const string = () => {
    if (text[i] !== '"') fail();
    const start = i;
    i += 1;
    while (i < text.length && text[i] !== '"') i += text[i] === '\\' ? 2 : 1;
    if (i >= text.length) fail();
    i += 1;
    return JSON.parse(text.slice(start, i));
  };
  const value = () => {
    ws();
    const start = i;
    if (text[i] === '{') {
      i += 1;
      const members = [];
      ws();
      if (text[i] === '}') { i += 1; return { start, end: i, members }; }
      for (;;) {
        ws();
        const keyStart = i;
        const key = string();
        ws();
        if (text[i] !== ':') fail();
        i += 1;
        const v = value();
        members.push({ key, keyStart, value: v });
        ws();
        if (text[i] === ',') { i += 1; continue; }
        if (text[i] === '}') { i += 1; return { start, end: i, members }; }
        fail();
      }
    }
    if (text[i] === '[') {
      i += 1;
      ws();
      if (text[i] === ']') { i += 1; return { start, end: i }; }
      for (;;) {
        value();
        ws();
        if (text[i] === ',') { i += 1; continue; }
        if (text[i] === ']') { i += 1; return { start, end: i }; }
        fail();
      }
    }
    if (text[i] === '"') { string(); return { start, end: i }; }
    const literal = /^(?:true|false|null|-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?)/.exec(text.slice(i, i + 400));
    if (!literal) fail();
    i += literal[0].length;
    return { start, end: i };
  };
  const root = value();
  ws();
  if (i !== text.length) fail();
  return root;
}

function lineIndentAt(text, offset) {
  const lineStart = text.lastIndexOf('\n', offset - 1) + 1;
  return /^[ \t]*/.exec(text.slice(lineStart))[0];
}

// `"name": value` for a member placed at `indent`, in the file's indentation style.
function memberText(name, member, indent, unit) {
  const body = JSON.stringify(member, null, unit).split('\n').join(`\n${indent}`);
  return `${JSON.stringify(name)}: ${body}`;
}

function insertMember(text, object, name, member, unit) {
  const outer = lineIndentAt(text, object.start);
  if (object.members.length === 0) {
    const inner = outer + unit;
    return `${text.slice(0, object.start)}{\n${inner}${memberText(name, member, inner, unit)}\n${outer}}${text.slice(object.end)}`;
  }
  const last = object.members[object.members.length - 1];
  const inner = lineIndentAt(text, last.keyStart);
  const sameLine = !text.slice(object.start, last.keyStart).includes('\n');
  const joint = sameLine ? ', ' : `,\n${inner}`;
  return `${text.slice(0, last.value.end)}${joint}${memberText(name, member, sameLine ? outer : inner, unit)}${text.slice(last.value.end)}`;
}

function removeMember(text, object, index) {
  const member = object.members[index];
  if (object.members.length === 1) {
    return `${text.slice(0, object.start)}{}${text.slice(object.end)}`;
  }
  if (index > 0) {
    // From the end of the member before (its comma goes) to the end of this one.
    const from = object.members[index - 1].value.end;
    return text.slice(0, from) + text.slice(member.value.end);
  }
  const next = object.members[1];
  return text.slice(0, member.keyStart) + text.slice(next.keyStart);
}

// The configuration with the Orvane entry set (entry) or removed (null); the rest of the text
// is kept byte for byte.
export function editJson(text, key, entry, file) {
  parseJsonConfig(text, file);
  const unit = detectIndent(text);
  if (text === null || text.trim() === '') {
    return entry ? `${JSON.stringify({ [key]: { [SERVER_NAME]: entry } }, null, unit)}\n` : text;
  }
  const root = scanJson(text);
  const serversMember = root.members.findLast((m) => m.key === key);
  const servers = serversMember && serversMember.value.members ? serversMember.value : null;
  if (!entry) {
    if (!servers) return text;
    const index = servers.members.findLastIndex((m) => m.key === SERVER_NAME);
    return index < 0 ? text : removeMember(text, servers, index);
  }
  if (!servers) {
    if (serversMember) {
      // A "mcpServers" that is not an object is replaced: nothing else could have read it.
      const inner = lineIndentAt(text, serversMember.keyStart);
      const value = JSON.stringify({ [SERVER_NAME]: entry }, null, unit).split('\n').join(`\n${inner}`);
      return text.slice(0, serversMember.value.start) + value + text.slice(serversMember.value.end);
    }
    return insertMember(text, root, key, { [SERVER_NAME]: entry }, unit);
  }
  const existing = servers.members.findLast((m) => m.key === SERVER_NAME);
  if (existing) {
    const inner = lineIndentAt(text, existing.keyStart);
    const value = JSON.stringify(entry, null, unit).split('\n').join(`\n${inner}`);
    return text.slice(0, existing.value.start) + value + text.slice(existing.value.end);
  }
  return insertMember(text, servers, SERVER_NAME, entry, unit);
}

// TOML: the [mcp_servers.orvane] table (and its sub-tables) is the only text that changes;
// comments and every other table stay byte for byte.
const TOML_HEADER = /^\s*\[\s*mcp_servers\s*\.\s*(?:orvane|"orvane"|'orvane')\s*(?:\]|\.)/;
const TOML_ANY_HEADER = /^\s*\[/;

function tomlString(text) {
  return `"${String(text).replace(/[\\"]/g, (c) => `\\${c}`).replace(/[\u0000-\u001f\u007f]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`)}"`;
}

function tomlSections(text) {
  const lines = (text ?? '').split(/(?<=\n)/);
  const kept = [];
  const ours = [];
  let inOurs = false;
  for (const line of lines) {
    if (TOML_ANY_HEADER.test(line)) inOurs = TOML_HEADER.test(line);
    (inOurs ? ours : kept).push(line);
  }
  return { kept, ours };
}

export function tomlEntry(text) {
  const { ours } = tomlSections(text);
  if (ours.length === 0) return null;
  const body = ours.join('');
  const command = /^\s*command\s*=\s*"((?:[^"\\]|\\.)*)"/m.exec(body);
  const args = /^\s*args\s*=\s*\[([^\]]*)\]/m.exec(body);
  const unescape = (s) => JSON.parse(`"${s}"`);
  let parsedArgs = null;
  if (args) {
    try {
      parsedArgs = JSON.parse(`[${args[1]}]`);
    } catch {
      parsedArgs = null;
    }
  }
  let parsedCommand = null;
  try {
    parsedCommand = command ? unescape(command[1]) : null;
  } catch {
    parsedCommand = null;
  }
  return { command: parsedCommand, args: parsedArgs };
}

export function editToml(text, entry) {
  const { kept, ours } = tomlSections(text);
  let result = kept.join('');
  if (entry) {
    if (result.length > 0 && !result.endsWith('\n')) result += '\n';
    if (result.length > 0 && !result.endsWith('\n\n')) result += '\n';
    result += `[mcp_servers.${SERVER_NAME}]\ncommand = ${tomlString(entry.command)}\nargs = [${entry.args.map(tomlString).join(', ')}]\n`;
  } else if (ours.length > 0 && result.endsWith('\n\n')) {
    // Our table came last: the blank line that set it apart goes with it.
    result = result.slice(0, -1);
  }
  return result;
}

function currentEntry(client, text) {
  return client.format === 'toml' ? tomlEntry(text) : jsonEntry(text, client.key, client.path);
}

function edited(client, text, entry) {
  return client.format === 'toml' ? editToml(text, entry) : editJson(text, client.key, entry, client.path);
}

// --- Redacted diff -------------------------------------------------------------------------

const SECRET_KEY = /((?:["']?)[A-Za-z0-9_.-]*(?:key|token|secret|password|passwd|auth|credential|bearer|cookie)[A-Za-z0-9_.-]*["']?\s*[:=]\s*)(["'])(?:\\.|(?!\2).)*\2/gi;
// What a secret looks like: one table with the app's redactor. A shape's first group, when it
// has one, is kept.
const SECRET_SHAPES = JSON.parse(fs.readFileSync(new URL('./secret-shapes.json', import.meta.url), 'utf8'))
  .shapes.map((shape) => new RegExp(shape.pattern, shape.ignoreCase ? 'gi' : 'g'));

export function redact(text) {
  let out = String(text).replace(SECRET_KEY, (_, head, quote) => `${head}${quote}[REDACTED]${quote}`);
  for (const shape of SECRET_SHAPES) {
    out = out.replace(shape, (match, kept) => `${typeof kept === 'string' ? kept : ''}[REDACTED]`);
  }
  return out;
}

function splitLines(text) {
  if (text === null || text === '') return [];
  return text.replace(/\n$/, '').split('\n');
}

// A unified diff with three lines of context; every line is redacted before it is shown.
export function unifiedDiff(before, after, file) {
  const a = splitLines(before);
  const b = splitLines(after);
  const n = a.length;
  const m = b.length;
  const lcs = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; i -= 1) {
    for (let j = m - 1; j >= 0; j -= 1) {
      lcs[i][j] = a[i] === b[j] ? lcs[i + 1][j + 1] + 1 : Math.max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  const ops = [];
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] === b[j]) { ops.push([' ', a[i]]); i += 1; j += 1; }
    else if (i < n && (j === m || lcs[i + 1][j] >= lcs[i][j + 1])) { ops.push(['-', a[i]]); i += 1; }
    else { ops.push(['+', b[j]]); j += 1; }
  }
  const changed = ops.map((op, k) => (op[0] !== ' ' ? k : -1)).filter((k) => k >= 0);
  if (changed.length === 0) return '';
  const show = new Set();
  for (const k of changed) for (let d = -3; d <= 3; d += 1) if (k + d >= 0 && k + d < ops.length) show.add(k + d);
  const out = [`--- ${file}`, `+++ ${file}`];
  let previous = -2;
  for (let k = 0; k < ops.length; k += 1) {
    if (!show.has(k)) continue;
    if (k !== previous + 1) out.push('@@');
    out.push(`${ops[k][0]}${redact(ops[k][1])}`);
    previous = k;
  }
  return `${out.join('\n')}\n`;
}

// --- Operations ----------------------------------------------------------------------------

function requireHelper(request) {
  if (typeof request.helper !== 'string' || !path.isAbsolute(request.helper)) {
    throw new SetupError('The request names no OrvaneAgent to connect.');
  }
  return request.helper;
}

export function inspect(request, home) {
  const helper = typeof request.helper === 'string' ? request.helper : '';
  return clients(home).map((client) => {
    const status = { id: client.id, name: client.name, path: client.path, installed: installed(client, request, home), connected: false, stale: false };
    try {
      const entry = currentEntry(client, readConfigText(client.path));
      status.connected = entry !== null;
      status.stale = entry !== null && !sameEntry(entry, helper);
    } catch (err) {
      status.error = err.message;
    }
    const backup = latestBackup(home, client);
    if (backup) status.backup = backup;
    return status;
  });
}

// What the file would hold after the operation, from what it holds now.
function wantedText(client, operation, current, request, home, backup) {
  switch (operation) {
    case 'connect': return edited(client, current, entryFor(requireHelper(request)));
    case 'disconnect': return current === null ? null : edited(client, current, null);
    case 'restore': {
      if (!backup) throw new SetupError(`There is no backup of ${client.name}'s configuration to restore.`);
      return fs.readFileSync(checkedBackup(home, client, backup), 'utf8');
    }
    default: throw new SetupError(`Unknown operation "${String(operation).slice(0, 40)}".`);
  }
}

export function plan(request, home) {
  const client = findClient(home, request.client);
  const operation = request.operation;
  const current = readConfigText(client.path);
  const backup = operation === 'restore' ? latestBackup(home, client) : null;
  const next = wantedText(client, operation, current, request, home, backup);
  const result = {
    client: client.id,
    operation,
    digest: digestOf(current),
    diff: next === null ? '' : unifiedDiff(current, next, client.path),
    changed: next !== null && next !== current,
    path: client.path,
  };
  if (backup) {
    result.backup = backup;
    result.backupDigest = digestOf(fs.readFileSync(backup, 'utf8'));
  }
  return result;
}

function runTool(file, args, home) {
  return new Promise((resolve, reject) => {
    execFile(file, args, { env: { HOME: home, PATH: process.env.PATH ?? '/usr/bin:/bin' }, cwd: home, timeout: TOOL_TIMEOUT_MS, maxBuffer: 1 << 20 }, (err, stdout, stderr) => {
      if (err) reject(new SetupError(redact(`${path.basename(file)} failed: ${String(stderr || stdout || err.message).trim().slice(0, 400)}`)));
      else resolve(stdout);
    });
  });
}

export async function apply(request, home) {
  const given = request.plan;
  if (!given || typeof given !== 'object') throw new SetupError('The request holds no plan.');
  const client = findClient(home, given.client);
  // From the digest check to the write, one writer at a time: a second apply
  // would otherwise pass the same check and overwrite the first one's change.
  return whileLocked(client.path, async (target) => {
    const operation = given.operation;
    const current = readConfigText(client.path);
    if (digestOf(current) !== given.digest) {
      throw new SetupError(`${client.name}'s configuration changed since this plan was made. Review the new plan and apply it again.`);
    }
    let backupSource = null;
    if (operation === 'restore') {
      backupSource = checkedBackup(home, client, given.backup);
      if (digestOf(fs.readFileSync(backupSource, 'utf8')) !== given.backupDigest) {
        throw new SetupError('The backup changed since this plan was made. Review the new plan and apply it again.');
      }
    }
    const next = wantedText(client, operation, current, request, home, backupSource);
    if (next === null || next === current) return {};

    const backup = current === null ? null : writeBackup(home, client, current);
    if (client.id === 'claude' && operation !== 'restore') {
      // Claude Code owns its file; it is asked to make the change itself.
      if (typeof request.claude !== 'string' || !path.isAbsolute(request.claude)) {
        throw new SetupError('Claude Code is not installed, so there is nothing to connect.');
      }
      if (operation === 'connect') {
        if (currentEntry(client, current) !== null) await runTool(request.claude, ['mcp', 'remove', SERVER_NAME, '--scope', 'user'], home);
        await runTool(request.claude, ['mcp', 'add', '--transport', 'stdio', SERVER_NAME, '--scope', 'user', '--', requireHelper(request), 'mcp'], home);
      } else {
        await runTool(request.claude, ['mcp', 'remove', SERVER_NAME, '--scope', 'user'], home);
      }
    } else {
      writeConfigText(target, next);
    }
    return backup ? { backup } : {};
  });
}

export async function test(request, home) {
  const client = findClient(home, request.client);
  const helper = requireHelper(request);
  const entry = currentEntry(client, readConfigText(client.path));
  // Started exactly as the client would start it, but never anything but the agent.
  const args = entry && entry.command === helper && Array.isArray(entry.args) && entry.args.every((a) => typeof a === 'string') ? entry.args : ['mcp'];
  const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
  const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');
  const transport = new StdioClientTransport({ command: helper, args, env: { HOME: home, PATH: process.env.PATH ?? '/usr/bin:/bin' }, stderr: 'ignore' });
  const mcp = new Client({ name: 'orvane-setup-test', version: '1.0.0' });
  let timer;
  const timeout = new Promise((_, reject) => { timer = setTimeout(() => reject(new SetupError('The MCP server did not answer in time.')), TEST_TIMEOUT_MS); });
  try {
    const listed = await Promise.race([(async () => { await mcp.connect(transport); return mcp.listTools(); })(), timeout]);
    return { tools: Array.isArray(listed?.tools) ? listed.tools.length : 0 };
  } catch (err) {
    throw err instanceof SetupError ? err : new SetupError(redact(`The MCP handshake failed: ${err?.message ?? err}`));
  } finally {
    clearTimeout(timer);
    await mcp.close().catch(() => {});
  }
}

export async function handle(request, home) {
  if (!request || typeof request !== 'object' || Array.isArray(request)) throw new SetupError('The request is not a JSON object.');
  switch (request.action) {
    case 'inspect': return inspect(request, home);
    case 'plan': return plan(request, home);
    case 'apply': return apply(request, home);
    case 'test': return test(request, home);
    default: throw new SetupError(`Unknown action "${String(request.action).slice(0, 40)}".`);
  }
}

async function readAll(stream) {
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

export async function main({ stdin = process.stdin, stdout = process.stdout, env = process.env } = {}) {
  let answer;
  let code = 0;
  faultHook = env.ORVANE_SETUP_FAULT ?? '';
  dataFolder = env.ORVANE_DATA_DIR && path.isAbsolute(env.ORVANE_DATA_DIR) ? env.ORVANE_DATA_DIR : '';
  try {
    const home = env.HOME;
    if (!home || !path.isAbsolute(home)) throw new SetupError('HOME is not set.');
    let request;
    try {
      request = JSON.parse(await readAll(stdin));
    } catch {
      throw new SetupError('The request is not valid JSON.');
    }
    answer = { result: await handle(request, home) };
  } catch (err) {
    answer = { error: err instanceof SetupError ? err.message : redact(`Client setup failed: ${err?.message ?? err}`) };
    code = 1;
  }
  stdout.write(`${JSON.stringify(answer)}\n`);
  process.exitCode = code;
}
