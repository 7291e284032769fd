// The page's pictures of four screens (the title, riddle 7 with an answer
// being typed, riddle 1's hint screen, the clear screen) beside the
// desktop's golden pictures of the same screens (tests/golden/ref, the
// "phone" shape: 1080 x 1920 pixels, which the page is on a 360 x 640 phone
// at 3 device pixels to a page unit).
//
// What may differ, and how much:
// - The texts: the page draws them with stb_truetype from its own cut of the
//   faces, the desktop with SDL_ttf (FreeType): glyph edges differ, and a
//   line of small text may sit a pixel aside. Measured: 0.15 % of the
//   pixels of the riddle screen, 0.40 % of the hint screen (its two lines of
//   small text), 0.05 % of the title's and 0.04 % of the clear screen's (the
//   banners' labels), by more than 24 in a channel (the golden tests' own
//   tolerance).
// - WebGL on SwiftShader against the desktop's software drawing: blending
//   and the pictures' filtering, within a few levels: under the 24.
// - Whatever moves with time: the page runs in real time and its picture
//   cannot be taken at the golden's frame. Those pixels (the title's logo,
//   cats and shine, the clear screen's cats; the field's caret) are found
//   by the native runner itself, as those that change between its pictures
//   of the same screen over 12 s, and are left out: 12 % of the title, 3.4 %
//   of the clear screen, 0.1 % of the riddle screen.
// So a screen passes with at most 1 % of its pixels off by more than 24: over
// twice the text's share, and under what a real fault brings (a banner not
// drawn is 4 % of the screen, the game's screen one pixel aside or scaled
// wrongly is most of it; the check below that another screen's golden picture
// fails shows the measure tells screens apart).

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { comparePictures } from './lib/compare.mjs';
import { goldenPicture, movingPixels } from './lib/golden.mjs';
import { decodePng, encodePng } from './lib/png.mjs';
import { parseScript, playRoad } from './lib/road.mjs';
import { gameErrors, pageDir, setUp } from './lib/suite.mjs';

const channelTolerance = 24;
const maxShare = 0.01;
const failures = join(dirname(pageDir), 'browser-failures');

// In the order they are reached, from a store where every riddle is open.
const screens = [
  { name: 'title', reach: 'until-scene TitleScene\nwait 2\nframes 2\n', closeAd: true, settle: 'wait 5.5\n' },
  {
    name: 'game',
    reach: 'tap ButtonStart\nuntil-scene MapScene\nwait 0.5\ntap Stage7\nframes 3\ntap ButtonYes\n' +
      'until-scene GameScene\nframes 3\n',
    typed: 'ねず',
    // The case's script loads the riddle screen straight from the title,
    // whose full-screen spot then comes over it for 3 s.
    settle: 'wait 5.5\n',
  },
  {
    name: 'hint',
    reach: 'tap ButtonBack\nuntil-scene MapScene\nwait 0.5\ntap Stage1\nframes 3\ntap ButtonYes\n' +
      'until-scene GameScene\nwait 0.8\ntap ButtonHint\nuntil-scene HintScene\nframes 10\n',
    settle: null,
  },
  {
    name: 'clear',
    reach: 'tap ButtonBack\nuntil-scene GameScene\nframes 3\ntap ButtonBack\nuntil-scene MapScene\nwait 0.5\n' +
      'tap Stage50\nuntil-scene GameScene\nframes 3\ntype "オカエリ"\ntap ButtonAnswer\nuntil-scene ResultScene\n' +
      'wait 0.4\ntap ButtonNext\nuntil-scene MangaScene\nwait 0.5\ntap ButtonNext\nuntil-scene ClearScene\nframes 300\n',
    settle: '',
  },
];

// The store of a player who has opened every riddle and seen the opening.
async function openEveryRiddle(env) {
  await env.page.goto(env.server.url + 'no-such-page', { waitUntil: 'load' });
  await env.page.evaluate(() => new Promise((ok, fail) => {
    const open = indexedDB.open('/data');
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const store = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      const get = store.get('/data/prefs.json');
      get.onerror = () => fail(get.error);
      get.onsuccess = () => {
        const entry = get.result;
        const prefs = JSON.parse(new TextDecoder().decode(entry.contents));
        Object.assign(prefs.values, { Init: 1, ShowOpeningManga: 1, TutorialFinish: 1, OpenStage: 50, MaxStage: 50 });
        entry.contents = new TextEncoder().encode(JSON.stringify(prefs));
        entry.timestamp = new Date();
        const put = store.put(entry, '/data/prefs.json');
        put.onerror = () => fail(put.error);
        put.onsuccess = () => ok();
      };
    };
  }));
}

describe('the page\'s screens beside the desktop\'s golden pictures', { timeout: 400_000 }, () => {
  let env;
  const moving = {};
  before(async () => {
    // The native runner's pictures over time, beside the page's run.
    const masks = Object.fromEntries(screens.filter((s) => s.settle !== null)
      .map((s) => [s.name, movingPixels(s.name, { settle: s.settle })]));
    env = await setUp();
    await env.page.setViewport({ width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    // A first visit makes the store; the player's progress is put in it.
    const first = await env.open();
    await first.untilScene('TitleScene', 1200);
    await first.storedPrefsWhen((p) => p?.PlayCount === 1);
    first.detach();
    await openEveryRiddle(env);
    for (const [name, mask] of Object.entries(masks)) moving[name] = await mask;
  });
  after(() => env?.close());

  it('draws each within the tolerance of its golden picture', async () => {
    const game = await env.open();
    game.scrollView = 'ScrollView';
    game.dragAvoid = () => Array.from({ length: 50 }, (_, i) => `Stage${i + 1}`);
    const closeAds = async (c) => {
      if (c.name === 'tap') await game.closeFullScreenAd();
    };
    const results = [];
    const pictures = {};
    for (const screen of screens) {
      await playRoad(game, parseScript(screen.reach), { before: closeAds });
      if (screen.closeAd) await game.closeFullScreenAd();
      if (screen.typed) {
        await game.focusField();
        await game.insertText(screen.typed);
        await game.frames(3);
      }
      const picture = decodePng(await env.page.screenshot({ type: 'png' }));
      pictures[screen.name] = picture;
      const c = comparePictures(picture, goldenPicture(screen.name), channelTolerance, moving[screen.name]);
      results.push({ name: screen.name, share: c.share, left: 1 - c.compared / (picture.width * picture.height) });
      if (c.share > maxShare) {
        mkdirSync(failures, { recursive: true });
        writeFileSync(join(failures, `${screen.name}-page.png`), encodePng(picture));
        writeFileSync(join(failures, `${screen.name}-diff.png`), encodePng(c.diff));
      }
    }
    const said = results.map((r) => `${r.name}: ${(r.share * 100).toFixed(2)} % differ, ` +
      `${(r.left * 100).toFixed(1)} % left out as moving`).join('; ');
    console.log(said);
    for (const r of results) assert.ok(r.share <= maxShare, `${said} (pictures in ${failures})`);
    // Left out as moving: never most of a screen.
    for (const r of results) assert.ok(r.left < 0.2, said);
    // The measure tells the screens apart: each against another's picture
    // is far off.
    for (const [i, s] of screens.entries()) {
      const other = screens[(i + 1) % screens.length].name;
      const c = comparePictures(pictures[s.name], goldenPicture(other), channelTolerance);
      assert.ok(c.share > maxShare * 5, `${s.name} against ${other}'s picture: only ${c.share}`);
    }
    assert.deepEqual(gameErrors(env.page).filter((e) => !/no-such-page/.test(e)), []);
  });
});
