// Whole-file writes that readers never see half done: write "<file>.<pid>.tmp",
// then rename it over the file. A process killed in between leaves its
// temporary behind, so writers clear those of processes that are gone.
import fs from 'node:fs';
import path from 'node:path';

function processRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (err) {
    return err.code === 'EPERM'; // alive, only not ours to signal
  }
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Writers hold no lock, so a temporary is removed only when no running process
// can still be about to rename it.
export function removeStaleTemporaries(file) {
  const dir = path.dirname(file);
  const pattern = new RegExp(`^${escapeRegExp(path.basename(file))}\\.([1-9][0-9]*)\\.tmp$`);
  let names;
  try {
    names = fs.readdirSync(dir);
  } catch {
    return 0;
  }
  let removed = 0;
  for (const name of names) {
    const pid = Number(pattern.exec(name)?.[1]);
    if (!Number.isSafeInteger(pid) || pid === process.pid || processRunning(pid)) continue;
    try {
      fs.unlinkSync(path.join(dir, name));
      removed += 1;
    } catch {
      // Another writer cleared it first.
    }
  }
  return removed;
}

export function writeFileAtomically(file, data) {
  const temp = `${file}.${process.pid}.tmp`;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(temp, data);
  fs.renameSync(temp, file);
}
