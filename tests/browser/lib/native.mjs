// The same script played by the native headless runner (docs/automation.md):
// what the desktop build does, for the page's run to be held to.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { top } from './suite.mjs';

export const nativeRunner = process.env.NEKONAZO_NATIVE ?? join(top, 'build/nekonazo');

// Runs the script text `script` and returns the journal's events: from an
// empty data folder, or on `dataDir` as a program started again on the data
// an earlier run left there.
export function runNative(script, { dataDir } = {}) {
  if (!existsSync(nativeRunner)) {
    throw new Error(`no native runner at ${nativeRunner}: build the default preset first`);
  }
  const dir = mkdtempSync(join(tmpdir(), 'nekonazo-native-'));
  try {
    writeFileSync(join(dir, 'script.txt'), script);
    execFileSync(nativeRunner, ['--headless', '--script', join(dir, 'script.txt'), '--journal',
      join(dir, 'journal.jsonl'), '--data-dir', dataDir ?? join(dir, 'data')], { stdio: ['ignore', 'ignore', 'pipe'] });
    return readFileSync(join(dir, 'journal.jsonl'), 'utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The values of a journal's last `prefs` event.
export function lastPrefs(events) {
  const p = events.filter((e) => e.ev === 'prefs').at(-1);
  if (!p) throw new Error('the journal has no prefs event');
  return p.values;
}

// The keys that count trips to the background: the page makes more of them
// than the runner (each tab it opens for a link or a share is one), so a
// page's store and the runner's are compared without them.
export const backgroundKeys = ['pause', 'PausedCount'];

export function withoutBackground(values) {
  const out = { ...values };
  for (const k of backgroundKeys) delete out[k];
  return out;
}

// The scenes a journal entered, in order (the boot scene, which the page
// does not report, left out).
export function scenesOf(events) {
  return events.filter((e) => e.ev === 'scene' && e.name !== 'BootScene').map((e) => e.name);
}

// The page's log lines "nekonazo: scene NAME at T ms", as names.
export function pageScenes(lines) {
  return lines.map((l) => l.match(/^nekonazo: scene (\S+) at \d+ ms$/)?.[1]).filter((n) => n && n !== 'BootScene');
}
