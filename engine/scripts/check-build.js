// Nothing to compile: the entries run the source directly. This only checks that
// the development entries and the dependencies are in place.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const missing = ['dist/index.js', 'dist/cli.js', 'dist/mcp-setup.js', 'node_modules/better-sqlite3', 'node_modules/@modelcontextprotocol/sdk']
  .filter((entry) => !fs.existsSync(path.join(root, entry)));
if (missing.length > 0) {
  console.error(`engine build incomplete, missing: ${missing.join(', ')} (run npm ci in engine/)`);
  process.exit(1);
}
console.log('engine ready: dist/index.js, dist/cli.js');
