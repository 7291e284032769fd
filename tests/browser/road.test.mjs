// The whole road (tests/road/whole_road.txt) in the page on a phone, from an
// empty store to the clear screen and back to the title: every tap a touch
// where the page draws the object, every answer typed through the page's
// text entry as the phone's keyboard hands text over, riddle 1's right answer
// through an input method's composition and the keyboard's Enter, the three
// trips to the background by hiding the page. It is held to the native
// runner's run of the same script: the same scenes in the same order, the
// same progress stored, the same links and shares opened.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { backgroundKeys, pageScenes, runNative, scenesOf, withoutBackground } from './lib/native.mjs';
import { parseScript, playRoad } from './lib/road.mjs';
import { gameErrors, roadFile, setUp } from './lib/suite.mjs';

// An input method's steps for the answer ハリコミ typed as "harikomi": the
// kana as they come, then the conversion to katakana selected.
const composedAnswer = 'ハリコミ';
const compositionSteps = [
  { text: 'は' }, { text: 'はり' }, { text: 'はりこ' }, { text: 'はりこみ' }, { text: 'ハリコミ', selected: true },
];

// The place of the answer field's text, in page units (inset from its
// rectangle's edges, which its frame draws).
const inner = (r) => ({ x: r.x + r.w * 0.05, y: r.y + r.h * 0.2, width: r.w * 0.75, height: r.h * 0.6 });

function differingShare(a, b) {
  assert.equal(a.data.length, b.data.length);
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) +
        Math.abs(a.data[i + 2] - b.data[i + 2]) > 60) ++n;
  }
  return n / (a.data.length / 4);
}

describe('the whole road in the page', { timeout: 900_000 }, () => {
  let env;
  let native;
  before(async () => {
    const text = readFileSync(roadFile, 'utf8');
    native = runNative(text);
    env = await setUp();
  });
  after(() => env?.close());

  it('goes from an empty store to the clear screen and the title as the native runner does', async () => {
    const game = await env.open();
    game.scrollView = 'ScrollView';
    game.dragAvoid = () => Array.from({ length: 50 }, (_, i) => `Stage${i + 1}`);
    await game.untilScene('TitleScene', 1200);
    // A new profile: at the title nothing of a played game is stored.
    const first = await game.storedPrefs();
    for (const key of ['OpenStage', 'MaxStage', 'ShowOpeningManga', 'TutorialFinish', 'GameClear']) {
      assert.equal(first?.[key], undefined, `${key} stored before the road: ${JSON.stringify(first)}`);
    }

    let composed = null;
    const commands = parseScript(readFileSync(roadFile, 'utf8'));
    await playRoad(game, commands, {
      typeAnswer: async (g, text) => {
        if (text !== composedAnswer) {
          await g.insertText(text);
          return;
        }
        const field = await g.find('InputField');
        const empty = await g.picture(inner(field));
        const shown = [];
        for (const step of compositionSteps) {
          await g.setComposition(step.text, step.selected);
          await g.frames(2);
          shown.push(await g.picture(inner(field)));
        }
        await g.insertText(text);
        await g.frames(2);
        composed = { empty, shown, committed: await g.picture(inner(field)) };
      },
      submitAfterType: (c) => c.args[0] === composedAnswer,
      before: async (c) => {
        // A full-screen ad that shows takes the tap: the player closes it.
        if (c.name === 'tap') await game.closeFullScreenAd();
      },
    });
    await game.tabsDone;

    // The composition showed in the field as it grew, and its result stayed.
    assert.ok(composed, `the road typed no ${composedAnswer}`);
    let last = composed.empty;
    for (const [i, picture] of composed.shown.entries()) {
      assert.ok(differingShare(picture, last) > 0.01,
        `the field did not change at composition step ${i + 1} (${compositionSteps[i].text})`);
      last = picture;
    }
    assert.ok(differingShare(composed.committed, composed.empty) > 0.05, 'the committed answer does not show');

    assert.deepEqual(pageScenes(env.page.lines), scenesOf(native));
    const nativePrefs = native.filter((e) => e.ev === 'prefs').at(-1).values;
    const stored = await game.storedPrefs();
    assert.ok(stored, 'nothing stored at the end of the road');
    assert.deepEqual(withoutBackground(stored), withoutBackground(nativePrefs),
      `the store differs from the native runner's (${backgroundKeys.join(', ')} aside)`);

    // Links open in a tab of their own; a share without the browser's own
    // share opens the share address with the text the game shares.
    const expected = native.filter((e) => e.ev === 'url' || e.ev === 'share');
    assert.equal(game.openedTabs.length, expected.length, `tabs opened: ${game.openedTabs.join(' ')}`);
    expected.forEach((e, i) => {
      if (e.ev === 'url') {
        assert.equal(game.openedTabs[i], e.url);
      } else {
        const shared = new URL(game.openedTabs[i]);
        assert.equal(shared.searchParams.get('text'), e.text, `share ${i}: ${game.openedTabs[i]}`);
      }
    });
    assert.deepEqual(gameErrors(env.page), []);
  });
});
