// The page on a phone's screen: it loads, fills the screen at the phone's
// pixel density and reaches the title, and a tap there is the game's.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { phone } from './lib/browser.mjs';
import { gameErrors, setUp } from './lib/suite.mjs';

describe('the page on a phone', { timeout: 120_000 }, () => {
  let env;
  let game;
  before(async () => {
    env = await setUp();
    game = await env.open();
  });
  after(() => env?.close());

  it('reaches the title and says so in its log', async () => {
    await game.untilScene('TitleScene', 1200);
    // The first frame is drawn after its scene is loaded, not before.
    await game.frames(2);
    const lines = env.page.lines;
    const at = (pattern) => {
      const line = lines.find((l) => pattern.test(l));
      assert.ok(line, `no line ${pattern} in: ${lines.join(' | ')}`);
      return Number(line.match(pattern)[1]);
    };
    const scene = at(/^nekonazo: scene TitleScene at (\d+) ms$/);
    const first = at(/^nekonazo: first title frame at (\d+) ms$/);
    assert.ok(first >= scene, `first frame at ${first} ms, scene at ${scene} ms`);
    assert.deepEqual(gameErrors(env.page), []);
  });

  it('draws at the phone\'s device pixels and fills its screen', async () => {
    const shape = await env.page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, cssW: r.width, cssH: r.height, x: r.x, y: r.y,
        scrollW: document.documentElement.scrollWidth, scrollH: document.documentElement.scrollHeight };
    });
    assert.deepEqual({ w: shape.w, h: shape.h }, { w: phone.width * phone.deviceScaleFactor,
      h: phone.height * phone.deviceScaleFactor });
    assert.deepEqual({ x: shape.x, y: shape.y, cssW: shape.cssW, cssH: shape.cssH },
      { x: 0, y: 0, cssW: phone.width, cssH: phone.height });
    // Nothing to scroll: the page is the screen.
    assert.ok(shape.scrollW <= phone.width && shape.scrollH <= phone.height, JSON.stringify(shape));
  });

  it('places the title\'s buttons inside the screen', async () => {
    for (const name of ['ButtonStart', 'ButtonPrivacy']) {
      const r = await game.find(name);
      assert.ok(r, `${name} not found`);
      assert.ok(r.w > 20 && r.h > 20, `${name}: ${JSON.stringify(r)}`);
      assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= phone.width && r.y + r.h <= phone.height,
        `${name} outside the screen: ${JSON.stringify(r)}`);
    }
    assert.equal(await game.find('NoSuchObject'), null);
  });

  it('shows the first title\'s full-screen spot, which takes taps until its close button closes it', async () => {
    // The spot comes as the logo ends, some 2 s after the start.
    const start = Date.now();
    while (!(await game.fullScreenAdShowing())) {
      assert.ok(Date.now() - start < 20_000, 'no full-screen spot on the first title');
      await game.frames(6);
    }
    // A tap on the start button under it does nothing.
    await game.tap('ButtonStart');
    await game.frames(20);
    assert.equal(await game.scene(), 'TitleScene');
    assert.equal(await game.idle(), true);
    assert.equal(await game.closeFullScreenAd(), true);
    assert.equal(await game.fullScreenAdShowing(), false);
    await game.tap('ButtonStart');
    await game.untilScene('MangaScene');
    assert.equal(await game.fullScreenAdShowing(), false);
  });
});
