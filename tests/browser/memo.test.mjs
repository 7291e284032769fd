// The riddle picture by touch in the page: two fingers spreading apart zoom
// it in and a double tap zooms it back out; with the memo on, a finger's
// stroke is drawn (and clicks nothing) and the riddle's memo reaches the
// page's database.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { parseScript, playRoad } from './lib/road.mjs';
import { gameErrors, setUp } from './lib/suite.mjs';

// To riddle 1 from a new game, without the privacy page.
const toRiddle = `until-scene TitleScene
wait 5.5
tap ButtonStart
until-scene MangaScene
${'wait 0.6\ntap ButtonNext\n'.repeat(5)}until-scene MapScene
wait 0.5
tap Stage1
until-scene GameScene
frames 60
`;

// The first object named `name` in a dump's tree.
function node(tree, name) {
  if (Array.isArray(tree)) {
    for (const t of tree) {
      const found = node(t, name);
      if (found) return found;
    }
    return null;
  }
  if (tree === null || typeof tree !== 'object') return null;
  if (tree.name === name) return tree;
  return node(tree.children ?? tree.tree ?? [], name);
}

describe('the riddle picture by touch', { timeout: 600_000 }, () => {
  let env;
  before(async () => { env = await setUp(); });
  after(() => env?.close());

  it('pinches, double taps, and keeps a stroke of the memo', async () => {
    const game = await env.open();
    game.scrollView = 'ScrollView';
    game.dragAvoid = () => Array.from({ length: 50 }, (_, i) => `Stage${i + 1}`);
    await playRoad(game, parseScript(toRiddle), {
      before: async (c) => { if (c.name === 'tap') await game.closeFullScreenAd(); },
    });
    const surface = async () => {
      const d = await game.dump();
      return node(d.tree ?? d, 'Image').surface;
    };
    assert.equal((await surface()).zoom, 1);
    const r = await game.rect('Image');
    const cx = r.x + r.w / 2;
    const cy = r.y + r.h / 2;
    const cdp = await game.cdp();
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
    });

    // Two fingers 20 page units apart move to 60 apart: three times the span.
    await touch('touchStart', [[cx - 10, cy], [cx + 10, cy]]);
    for (let step = 1; step <= 10; ++step) {
      const half = 10 + step * 2;
      await touch('touchMove', [[cx - half, cy], [cx + half, cy]]);
      await game.frames(1);
    }
    await touch('touchEnd', []);
    await game.frames(5);
    const pinched = await surface();
    assert.ok(pinched.zoom > 2.5 && pinched.zoom <= 4, `zoom after the pinch: ${pinched.zoom}`);
    assert.equal(pinched.strokes.length, 0, 'the pinch drew nothing');

    // A double tap zooms back out.
    await env.page.touchscreen.tap(cx, cy);
    await env.page.touchscreen.tap(cx, cy);
    await game.frames(5);
    assert.equal((await surface()).zoom, 1);

    // The memo on, one finger draws a stroke across the picture.
    await game.tap('ButtonMemo');
    await game.frames(5);
    await touch('touchStart', [[r.x + r.w * 0.2, r.y + r.h * 0.3]]);
    for (let step = 1; step <= 12; ++step) {
      await touch('touchMove', [[r.x + r.w * (0.2 + step * 0.05), r.y + r.h * 0.3]]);
      await game.frames(1);
    }
    await touch('touchEnd', []);
    await game.frames(5);
    const drawn = await surface();
    assert.equal(drawn.strokes.length, 1, JSON.stringify(drawn));
    assert.ok(drawn.strokes[0].points.length >= 4, `points of the stroke: ${drawn.strokes[0].points.length}`);
    assert.equal(await game.scene(), 'GameScene', 'the stroke clicked nothing');
    const stored = await game.storedFileWhen('memo-1.json', (j) => j?.content?.strokes?.length === 1);
    assert.deepEqual(stored?.content?.strokes?.[0]?.points, drawn.strokes[0].points,
      `memo-1.json in the database: ${JSON.stringify(stored)}`);
    assert.deepEqual(gameErrors(env.page), []);
  });
});
