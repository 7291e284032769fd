// The game in a page, driven as a player would: taps by touch at the place an
// object is drawn, text through the page's own text entry (the phone's
// keyboard and its input method), the page hidden and shown again. Where
// things are, which scene is up and whether it is settled the page answers
// through its test functions (Module.ccall of nekonazo_find, nekonazo_scene,
// nekonazo_idle, nekonazo_ad_policy, nekonazo_stats).

import { setTimeout as sleep } from 'node:timers/promises';
import { decodePng } from './png.mjs';

// The game's frames a second of game time (the page holds it to that).
export const framesPerSecond = 60;

export class Game {
  constructor(page) {
    this.page = page;
    this.cdpSession = null;
    // The addresses of the tabs the page opened (its links, its share), in
    // order. A player reads the tab and comes back to the game: the tab is
    // closed and the game's page brought to the front again.
    this.openedTabs = [];
    // The scroll view a tapped object may have to be dragged into sight in,
    // and the objects a drag must not begin on.
    this.scrollView = null;
    this.dragAvoid = () => [];
    this.tabsDone = Promise.resolve();
    this.onTarget = (target) => {
      if (target.type() !== 'page' || target === page.target()) return;
      this.tabsDone = this.tabsDone.then(() => this.comeBack(target));
    };
    page.browser().on('targetcreated', this.onTarget);
  }

  async comeBack(target) {
    const tab = await target.page();
    // Its address as opened (what the page asked for, before any answer).
    let url = target.url();
    for (let i = 0; i < 50 && (url === '' || url === 'about:blank'); ++i) {
      await sleep(20);
      url = target.url();
    }
    this.openedTabs.push(url);
    await tab?.close().catch(() => {});
    if (!this.page.isClosed()) await this.page.bringToFront();
  }

  // Stops following the tabs the page opens.
  detach() {
    this.page.browser().off('targetcreated', this.onTarget);
  }

  // Opens `url` in `page` and waits until the page's program runs.
  static async open(page, url, { timeoutMs = 60_000 } = {}) {
    const game = new Game(page);
    await page.goto(url, { waitUntil: 'load', timeout: timeoutMs });
    await game.ready(timeoutMs);
    return game;
  }

  async ready(timeoutMs = 60_000) {
    await this.page.waitForFunction(
      () => typeof Module !== 'undefined' && Module.calledRun === true && typeof Module.ccall === 'function',
      { timeout: timeoutMs, polling: 50 });
  }

  async cdp() {
    if (!this.cdpSession) this.cdpSession = await this.page.createCDPSession();
    return this.cdpSession;
  }

  call(name, returns, types = [], args = []) {
    return this.page.evaluate((n, r, t, a) => Module.ccall(n, r, t, a), name, returns, types, args);
  }

  scene() { return this.call('nekonazo_scene', 'string'); }
  async idle() { return (await this.call('nekonazo_idle', 'number')) === 1; }
  async stats() { return JSON.parse(await this.call('nekonazo_stats', 'string')); }
  async frame() { return (await this.stats()).frame; }
  // The active objects as the runner's dump gives them.
  async dump() { return JSON.parse(await this.call('nekonazo_dump', 'string')); }

  // The page rectangle of the first active object named `name`, or null.
  async find(name) {
    const r = await this.call('nekonazo_find', 'string', ['string'], [name]);
    return r === '' ? null : JSON.parse(r);
  }

  async adPolicy(kind, outcome) {
    const taken = await this.call('nekonazo_ad_policy', 'number', ['string', 'string'], [kind, outcome]);
    if (taken !== 1) throw new Error(`ad-policy ${kind} ${outcome}: not taken by the page`);
  }

  // Waits in the page for `test(state)` to hold, state being
  // { scene, idle, frame }; fails after `maxFrames` of the game's frames, or
  // after `timeoutMs` of real time (by default as long as those frames take
  // at one frame a second, a busy machine's worst, and a minute more).
  async until(what, test, { maxFrames = 600, timeoutMs = 60_000 + maxFrames * 1000 } = {}) {
    const start = Date.now();
    const first = await this.frame();
    for (;;) {
      const state = await this.page.evaluate(() => ({
        scene: Module.ccall('nekonazo_scene', 'string', [], []),
        idle: Module.ccall('nekonazo_idle', 'number', [], []) === 1,
        frame: JSON.parse(Module.ccall('nekonazo_stats', 'string', [], [])).frame,
      }));
      if (test(state)) return state;
      if (state.frame - first > maxFrames || Date.now() - start > timeoutMs) {
        throw new Error(`${what}: not reached within ${state.frame - first} frames, ` +
          `${Date.now() - start} ms (scene is "${state.scene}", ${state.idle ? 'idle' : 'not idle'})`);
      }
      await sleep(8);
    }
  }

  // As the runner's until-scene: the scene loaded and the fader idle.
  untilScene(name, maxFrames = 600) {
    return this.until(`until-scene ${name}`, (s) => s.scene === name && s.idle, { maxFrames });
  }

  // Lets `count` of the game's frames pass (the page runs them in real time).
  async frames(count) {
    const target = (await this.frame()) + count;
    await this.until(`${count} frames`, (s) => s.frame >= target, { maxFrames: count + 1 });
  }

  // `seconds` of game time, in whole frames as the runner counts them.
  wait(seconds) {
    return this.frames(Math.ceil(seconds * framesPerSecond - 1e-7));
  }

  // The page rectangle of the object named `name`, waiting a few of the
  // game's frames for it to be there (the page may be a frame or two behind
  // the runner's timing). An object drawn at no size yet (one that grows in)
  // is given as it is: a tap at its place hits what is drawn there, as the
  // window's pointer taps do.
  async rect(name, maxFrames = 120) {
    const first = await this.frame();
    const start = Date.now();
    for (;;) {
      const r = await this.find(name);
      if (r) return r;
      const frames = (await this.frame()) - first;
      if (frames > maxFrames || Date.now() - start > 60_000 + maxFrames * 1000) {
        throw new Error(`no active object named "${name}" on the page within ${frames} frames`);
      }
      await sleep(16);
    }
  }

  // A finger's tap at the middle of the object named `name`, and the frame
  // after it, which has it (as the runner's tap runs its frame). An object
  // of a scroll view that lies out of its sight is first dragged into it.
  async tap(name) {
    let r = await this.rect(name);
    if (this.scrollView) r = await this.reveal(name, r);
    await this.tapAt(r.x + r.w / 2, r.y + r.h / 2);
    return r;
  }

  // Drags the scroll view named `this.scrollView` (when the scene has one)
  // until the object `name` lies in the middle part of it, as a player
  // scrolls a list to what they look for. The finger goes down where no
  // object named by `this.dragAvoid(name)` is (a drag that begins on a
  // button and ends on it is a tap of it). Returns the object's rectangle.
  async reveal(name, r) {
    for (let round = 0; round < 60; ++round) {
      const view = await this.find(this.scrollView);
      if (!view) return r;
      const top = view.y + view.h * 0.2;
      const bottom = view.y + view.h * 0.6;
      const cy = r.y + r.h / 2;
      if (cy >= top && cy <= bottom) return r;
      const avoid = [];
      for (const other of this.dragAvoid()) {
        const o = await this.find(other);
        if (o) avoid.push(o);
      }
      const inside = (x, y) => avoid.some((o) => x >= o.x - 8 && x <= o.x + o.w + 8 && y >= o.y - 8 && y <= o.y + o.h + 8);
      // A free place in the middle band of the view, from left to right.
      const y0 = view.y + view.h * 0.5;
      let x0 = null;
      for (let x = view.x + 10; x < view.x + view.w - 10 && x0 === null; x += 10) {
        if (!inside(x, y0)) x0 = x;
      }
      if (x0 === null) throw new Error(`no free place to drag the ${this.scrollView} from`);
      // The finger moves the content with it: up to bring what is below.
      const wanted = (top + bottom) / 2 - cy;
      const distance = Math.max(-view.h * 0.6, Math.min(view.h * 0.6, wanted));
      const steps = 8;
      await this.page.touchscreen.touchStart(x0, y0);
      for (let i = 1; i <= steps; ++i) await this.page.touchscreen.touchMove(x0, y0 + (distance * i) / steps);
      await this.page.touchscreen.touchEnd();
      await this.frames(2);
      const moved = await this.rect(name);
      // Not in the scroll view's content: it does not move with it.
      if (Math.abs(moved.y - r.y) < 1) return moved;
      r = moved;
    }
    throw new Error(`${name} not brought into sight in the ${this.scrollView}`);
  }

  async tapAt(x, y) {
    await this.page.touchscreen.tap(x, y);
    await this.frames(1);
  }

  // The page's picture now, decoded ({ width, height, data } in device
  // pixels); `clip` in page units.
  async picture(clip) {
    const bytes = await this.page.screenshot({ type: 'png', clip, captureBeyondViewport: false });
    return decodePng(bytes);
  }

  // Where a full-screen advertisement's close button is drawn (a tenth of
  // the screen's width, a third of that from its top right corner), in page
  // units; the screen is the page's whole width (a phone is narrower than
  // the game's shape).
  closeButton() {
    return this.page.evaluate(() => {
      const size = Math.floor(innerWidth * devicePixelRatio / 10) / devicePixelRatio;
      return { x: innerWidth - size - size / 3, y: size / 3, w: size, h: size };
    });
  }

  // Whether a full-screen advertisement covers the screen, as a player sees
  // it: the top of the screen dimmed nearly black, with the bright close
  // button at its right.
  async fullScreenAdShowing() {
    const box = await this.closeButton();
    const strip = { x: 0, y: 0, width: Math.ceil(box.x + box.w + box.w / 3), height: Math.ceil(box.y + box.h * 1.5) };
    const p = await this.picture(strip);
    const k = p.width / strip.width;
    let dark = 0;
    let darkAll = 0;
    let bright = 0;
    let brightAll = 0;
    for (let y = 0; y < p.height; ++y) {
      for (let x = 0; x < p.width; ++x) {
        const o = (y * p.width + x) * 4;
        const hi = Math.max(p.data[o], p.data[o + 1], p.data[o + 2]);
        const lo = Math.min(p.data[o], p.data[o + 1], p.data[o + 2]);
        const cx = x / k;
        const cy = y / k;
        if (cx < box.x - box.w / 2) {
          ++darkAll;
          if (hi <= 50) ++dark;
        } else if (cx > box.x + box.w * 0.1 && cx < box.x + box.w * 0.3 && cy > box.y + box.h * 0.1 &&
                   cy < box.y + box.h * 0.9) {
          // The left part of the button, beside the cross.
          ++brightAll;
          if (lo >= 200) ++bright;
        }
      }
    }
    return dark >= darkAll * 0.97 && bright >= brightAll * 0.9;
  }

  // Closes a full-screen advertisement that shows, with its close button, as
  // a player would before tapping what lies under it. True when there was one.
  async closeFullScreenAd() {
    if (!(await this.fullScreenAdShowing())) return false;
    const b = await this.closeButton();
    await this.tapAt(b.x + b.w / 2, b.y + b.h / 2);
    await this.frames(1);
    if (await this.fullScreenAdShowing()) throw new Error('the full-screen advertisement stayed after its close button was tapped');
    return true;
  }

  // The element of the page that has the keyboard's focus: its tag, whether
  // text can be typed into it, and its rectangle.
  focusedElement() {
    return this.page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const r = e.getBoundingClientRect();
      const editable = e.isContentEditable || e.tagName === 'TEXTAREA' ||
        (e.tagName === 'INPUT' && !['button', 'checkbox', 'radio', 'submit'].includes(e.type));
      return { tag: e.tagName, editable, x: r.x, y: r.y, w: r.width, h: r.height };
    });
  }

  // Taps the text-entry field named `field` and waits for the page's text
  // entry to take the keyboard's focus, as a phone opens its keyboard.
  async focusField(field = 'InputField') {
    await this.tap(field);
    const start = Date.now();
    for (;;) {
      const f = await this.focusedElement();
      if (f?.editable) return f;
      if (Date.now() - start > 3_000) {
        throw new Error(`a tap on ${field} gave no text entry the focus (focused: ${f ? f.tag : 'nothing'})`);
      }
      await sleep(16);
    }
  }

  // Text as the phone's keyboard hands it over (committed at once).
  async insertText(text) {
    await (await this.cdp()).send('Input.insertText', { text });
  }

  // What the input method shows while it composes: `text`, with the part
  // being converted selected when `selected`. The composition ends with
  // insertText (its result committed).
  async setComposition(text, selected = false) {
    await (await this.cdp()).send('Input.imeSetComposition', {
      text,
      selectionStart: selected ? 0 : text.length,
      selectionEnd: text.length,
    });
  }

  async pressKey(key) { await this.page.keyboard.press(key); }

  // The page to the background and back, as a phone's home button and the
  // return to the browser: the window is minimised (the page's
  // visibilityState turns "hidden") and restored.
  async setHidden(hidden) {
    const cdp = await this.cdp();
    const { windowId } = await cdp.send('Browser.getWindowForTarget');
    await cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: hidden ? 'minimized' : 'normal' } });
    await this.page.waitForFunction((h) => document.visibilityState === (h ? 'hidden' : 'visible'),
      { timeout: 10_000, polling: 20 }, hidden);
  }

  // The stored values once `test(values)` holds of them, or as they are
  // after `timeoutMs` (the page copies its data folder to its database a
  // moment after the game writes it).
  async storedPrefsWhen(test, timeoutMs = 5_000) {
    return this.storedFileWhen('prefs.json', (j) => test(j?.values ?? null), timeoutMs).then((j) => j?.values ?? null);
  }

  // What the game stored, as the page's database holds the data folder's
  // prefs.json (the store's "values"), or null when nothing is stored.
  async storedPrefs() {
    return (await this.storedFile('prefs.json'))?.values ?? null;
  }

  // The data folder's file `name` as the page's database holds it, parsed as
  // JSON, once `test(json)` holds of it or as it is after `timeoutMs`.
  async storedFileWhen(name, test, timeoutMs = 5_000) {
    const start = Date.now();
    for (;;) {
      const json = await this.storedFile(name);
      if (test(json) || Date.now() - start > timeoutMs) return json;
      await sleep(50);
    }
  }

  // The data folder's file `name` as the page's database holds it, parsed as
  // JSON, or null when it is not stored.
  storedFile(name) {
    return this.page.evaluate((path) => new Promise((ok, fail) => {
      const open = indexedDB.open('/data');
      let fresh = false;
      // A database made by this look was not there: nothing is stored.
      open.onupgradeneeded = () => { fresh = true; open.transaction.abort(); };
      open.onerror = () => (fresh ? ok(null) : fail(new Error('the page\'s database cannot be opened')));
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); ok(null); return; }
        const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(path);
        get.onsuccess = () => {
          db.close();
          if (!get.result) { ok(null); return; }
          ok(JSON.parse(new TextDecoder().decode(get.result.contents)));
        };
        get.onerror = () => { db.close(); fail(new Error(`${path} cannot be read from the database`)); };
      };
    }), '/data/' + name);
  }
}
