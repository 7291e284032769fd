// What the player did stays: the road played up to its first chapter page
// (the first five riddles, the tutorial, both hints of riddle 1), then the
// page reloaded at once, then closed and opened again in a new tab, then the
// browser ended and started again on the same profile. Each time the game
// must come back as the native program does when started again on the data
// folder it left: the same progress stored, the title leading to the map
// (the opening story is not told again) and riddle 6 open there.
//
// The answers are typed here on a latin keyboard, by the romaji typing of
// the game's field (F7 for katakana), with the keyboard's keys.

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { after, before, describe, it } from 'node:test';
import { Game } from './lib/game.mjs';
import { lastPrefs, pageScenes, runNative, scenesOf, withoutBackground } from './lib/native.mjs';
import { parseScript, playRoad } from './lib/road.mjs';
import { keysFor } from './lib/romaji.mjs';
import { gameErrors, roadFile, setUp } from './lib/suite.mjs';

const roadText = readFileSync(roadFile, 'utf8');
// The road up to its first chapter page (riddle 5 answered, its result left).
const cut = roadText.split('\n').findIndex((l) => l.startsWith('# ---- chapter page 1'));
const prefix = roadText.split('\n').slice(0, cut).join('\n') + '\nprefs\n';

// Back in the game: the title (the second and fourth showings end in the
// full-screen spot, which the page's player closes; the third offers the
// review popup, closed with "later"), the start button, the map, riddle 6.
const comeBack = (review) => `until-scene TitleScene
wait 2
${review ? 'tap ButtonLater\nframes 3\n' : ''}tap ButtonStart
until-scene MapScene
wait 0.5
tap Stage6
until-scene GameScene
frames 3
prefs
`;
const comebacks = [
  { how: 'the page reloaded at once', review: false },
  { how: 'the tab closed and a new one opened', review: true },
  { how: 'the browser ended and started again', review: false },
];

async function typeOnKeys(game, text) {
  const { mode, keys } = keysFor(text);
  if (mode) await game.pressKey(mode);
  await game.page.keyboard.type(keys);
}

const closeAds = (game) => async (c) => {
  if (c.name === 'tap') await game.closeFullScreenAd();
};

describe('progress across reloads', { timeout: 600_000 }, () => {
  let env;
  let nativeData;
  before(async () => {
    nativeData = mkdtempSync(join(tmpdir(), 'nekonazo-native-data-'));
    env = await setUp();
  });
  after(async () => {
    await env?.close();
    rmSync(nativeData, { recursive: true, force: true });
  });

  it('keeps every completed step through a reload, a new tab and a new browser', async () => {
    const nativeRoad = runNative(prefix, { dataDir: nativeData });
    let game = await env.open();
    game.scrollView = 'ScrollView';
    await playRoad(game, parseScript(prefix), {
      focusField: (g) => g.focusField(),
      typeAnswer: typeOnKeys,
      before: closeAds(game),
    });
    await game.tabsDone;
    assert.equal(await game.scene(), 'MangaScene');
    assert.deepEqual(pageScenes(env.page.lines), scenesOf(nativeRoad));
    const road = lastPrefs(nativeRoad);
    assert.equal(road.OpenStage, 6, 'the native run of the road\'s start did not open riddle 6');

    for (const { how, review } of comebacks) {
      // No wait for the store: the player leaves as soon as the result is in.
      game.detach();
      let linesBefore = 0;
      if (how.startsWith('the page reloaded')) {
        linesBefore = env.page.lines.length;
        await env.page.reload({ waitUntil: 'load' });
      } else if (how.startsWith('the tab')) {
        await env.reopenPage();
        await env.page.goto(env.url, { waitUntil: 'load' });
      } else {
        await env.restartBrowser();
        await env.page.goto(env.url, { waitUntil: 'load' });
      }
      game = new Game(env.page);
      game.scrollView = 'ScrollView';
      await game.ready();
      await game.untilScene('TitleScene', 1200);
      const native = runNative(comeBack(review), { dataDir: nativeData });
      await playRoad(game, parseScript(comeBack(review)), { before: closeAds(game) });
      await game.tabsDone;
      assert.deepEqual(pageScenes(env.page.lines.slice(linesBefore)), scenesOf(native), how);
      const expected = withoutBackground(lastPrefs(native));
      const stored = await game.storedPrefsWhen((p) => isDeepStrictEqual(withoutBackground(p ?? {}), expected));
      assert.deepEqual(withoutBackground(stored), expected, how);
      assert.equal(stored.OpenStage, 6, how);
      assert.deepEqual(gameErrors(env.page), [], how);
    }
  });
});
