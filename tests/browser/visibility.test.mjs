// The page hidden and shown again is a trip to the background and back: the
// game stops while hidden, counts the return, and shows its interstitial
// where its rule says, which the native runner's run of the same steps tells
// (three returns on the map bring it as the riddle screen opens; three on the
// riddle screen bring it at the third). The interstitial closes by itself.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { runNative } from './lib/native.mjs';
import { parseScript, playRoad } from './lib/road.mjs';
import { gameErrors, setUp } from './lib/suite.mjs';

// To the map from a new game, without the privacy page (a tab of its own,
// and so a trip away from the game too).
const toMap = `until-scene TitleScene
wait 5.5
tap ButtonStart
until-scene MangaScene
${'wait 0.6\ntap ButtonNext\n'.repeat(5)}until-scene MapScene
wait 0.5
`;
const away = 'pause\nresume\nframes 30\n';
// Each step ends where the test looks whether a full-screen ad shows.
const steps = [
  { what: 'the first return on the map', script: away },
  { what: 'the second return on the map', script: away },
  { what: 'the third return on the map', script: away },
  { what: 'the riddle screen opened after them', script: 'tap Stage1\nuntil-scene GameScene\nframes 30\n' },
  { what: 'the first return on the riddle screen', script: 'wait 3.5\n' + away, adGoneFirst: true },
  { what: 'the second return on the riddle screen', script: away },
  { what: 'the third return on the riddle screen', script: away },
];

describe('hidden and shown again', { timeout: 300_000 }, () => {
  let env;
  let expected;
  let nativeLog;
  before(async () => {
    // Where the native runner shows the interstitial: between which marks
    // (a mark is journalled with the number of the frame that runs next).
    const journal = runNative(toMap + 'prefs\n' + steps.map((s) => s.script + 'prefs\n').join(''));
    const marks = journal.filter((e) => e.ev === 'prefs').map((e) => e.f);
    const shown = journal.filter((e) => e.ev === 'ad' && e.call === 'showInterstitial').map((e) => e.f);
    expected = steps.map((_, i) => shown.some((f) => f >= marks[i] && f < marks[i + 1]));
    nativeLog = journal.filter((e) => e.ev === 'log' && /onResume|onPause/.test(e.text)).map((e) => e.text);
    env = await setUp();
  });
  after(() => env?.close());

  it('brings the interstitial where the native run shows it', async () => {
    assert.deepEqual(expected, [false, false, false, true, false, false, true], `the native run changed: ${expected}`);
    // The page's debug lines (the game's log) are on with ?verbose.
    const game = await env.open(env.url + '?verbose');
    game.scrollView = 'ScrollView';
    const closeAds = async (c) => {
      if (c.name === 'tap') await game.closeFullScreenAd();
    };
    await playRoad(game, parseScript(toMap), { before: closeAds });
    const seen = [];
    for (const step of steps) {
      if (step.adGoneFirst) {
        // The interstitial of the step before closed by itself.
        await game.wait(3.5);
        assert.equal(await game.fullScreenAdShowing(), false, `${step.what}: the interstitial stayed`);
        await playRoad(game, parseScript(away));
      } else {
        if (step.script.startsWith('pause')) {
          // Hidden, the game runs no frame.
          await game.setHidden(true);
          const frame = await game.frame();
          await new Promise((ok) => setTimeout(ok, 300));
          assert.equal(await game.frame(), frame, `${step.what}: frames ran while hidden`);
          await playRoad(game, parseScript('resume\nframes 30\n'));
        } else {
          await playRoad(game, parseScript(step.script), { before: closeAds });
        }
      }
      seen.push(await game.fullScreenAdShowing());
    }
    assert.deepEqual(seen, expected, steps.map((s, i) => `${s.what}: ${seen[i]}`).join('; '));
    const pageLog = env.page.lines.filter((l) => /onResume|onPause/.test(l));
    assert.deepEqual(pageLog, nativeLog);
    assert.deepEqual(gameErrors(env.page), []);
  });
});
