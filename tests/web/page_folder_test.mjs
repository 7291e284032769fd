// The browser page's folder as the build leaves it: the service worker keeps
// every file of it under a version that is that of the files there now, the
// first package holds every picture the boot and the title show, with the
// fader and the review popup the title opens (the rest arrives only after
// the title), and what loads before the title
// stays within its budget, gzipped as a static host sends it.
//
//   NEKONAZO_PAGE=build-web/page NEKONAZO_PAGE_ASSETS=build-web/page-assets \
//     node --test tests/web/page_folder_test.mjs

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const page = process.env.NEKONAZO_PAGE;
const stage = process.env.NEKONAZO_PAGE_ASSETS;
const worker = readFileSync(join(page, 'sw.js'), 'utf8');
const kept = JSON.parse(worker.match(/const FILES = (\[[^\]]*\])/)[1].replace(/'/g, '"'));
const lines = (file) => readFileSync(file, 'utf8').split('\n').filter((l) => l !== '');

// Bytes before the title is playable: the page, its script, its WebAssembly
// and the first package (the rest, the icons and the worker come after).
const kFirstLoadBudget = 5 * 1000 * 1000;

test('the service worker keeps every file of the page, under their version', () => {
  const there = readdirSync(page).filter((f) => f !== 'sw.js').sort();
  assert.deepEqual([...kept].sort(), there);
  // The version is worked out from the files as they are now: a file made
  // again without the worker written again would leave players on the last.
  const digest = [...kept].sort()
    .map((f) => `${f} ${createHash('sha256').update(readFileSync(join(page, f))).digest('hex')}\n`).join('');
  const version = createHash('sha256').update(digest).digest('hex').slice(0, 16);
  assert.equal(worker.match(/const VERSION = '([0-9a-f]+)'/)[1], version);
});

test('the first package holds every sheet the boot and the title show', () => {
  const first = new Set(lines(join(stage, 'first.txt')));
  const rest = lines(join(stage, 'rest.txt'));
  const shown = ['Scenes/BootScene.json', 'Scenes/TitleScene.json', 'Prefabs/BlackOut.json', 'Prefabs/Popup/Popup_Review.json'];
  for (const file of shown) {
    assert.ok(first.has(file), file);
    const text = readFileSync(join(stage, 'first', file), 'utf8');
    for (const [, sheet] of text.matchAll(/"(Images\/[A-Za-z0-9_/]+)[:"]/g)) {
      assert.ok(first.has(`${sheet}.sheet.json`), `${file} names ${sheet}, which is not in the first package`);
      // A sheet of one page names its picture; one of more, each page's.
      const index = JSON.parse(readFileSync(join(stage, 'first', `${sheet}.sheet.json`), 'utf8'));
      const folder = sheet.slice(0, sheet.lastIndexOf('/') + 1);
      for (const p of index.pages ?? [index]) assert.ok(first.has(folder + p.image), `${folder + p.image} of ${sheet}`);
    }
  }
  // And the rest is not empty: the split is there.
  assert.ok(rest.some((f) => f.startsWith('Sounds/BGM/')), 'other music comes after the title');
});

test('what loads before the title is within its budget', () => {
  const sizes = ['index.html', 'index.js', 'index.wasm', 'index.data'].map((f) => {
    const bytes = readFileSync(join(page, f));
    return { f, raw: bytes.length, gzip: gzipSync(bytes, { level: 6 }).length };
  });
  const total = sizes.reduce((sum, s) => sum + s.gzip, 0);
  for (const s of sizes) console.log(`${s.f}: ${s.raw} bytes, ${s.gzip} gzipped`);
  console.log(`before the title: ${total} bytes gzipped (budget ${kFirstLoadBudget})`);
  assert.ok(total <= kFirstLoadBudget, `${total} > ${kFirstLoadBudget}`);
});
