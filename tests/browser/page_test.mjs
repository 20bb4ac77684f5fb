// The game's page in a real browser: Debian's chromium, headless with its software GL,
// driven by playwright-core. It opens the built HTML file from disk as a phone would
// show it, and checks, in order:
//   the start screen (its picture), a touch tap on its button starting a round (the HUD
//   and the tunnel's colours), the autopilot playing level 0 to the level-complete screen
//   through the page's pointer path, vibrations reaching navigator.vibrate, then a reload
//   starting at the saved level 1, where a touch drag and release make the runner jump
//   (its landing vibrates), the pause on focus loss and on a lost WebGL context, a browser
//   without storage playing on, and that nothing was reported to the console as an error.
// Prints the figures: the file's size, the time from opening to the first picture (the
// page's boot card), to the game's first frame and to the start screen, and the frame rate.
// Usage: node page_test.mjs PAGE.html [--shots DIR]
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { decodePng } from './png.mjs';

// playwright-core is installed under build/ by scripts/test (PRISM_NODE_MODULES elsewhere).
const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.PRISM_NODE_MODULES || path.join(here, '../../build/browser-test/node_modules');
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');

const pagePath = path.resolve(process.argv[2] || '');
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : '';
if (!fs.existsSync(pagePath)) {
  console.error(`page_test: no page at ${pagePath}`);
  process.exit(2);
}
const url = pathToFileURL(pagePath).href;
const browserPath = process.env.PRISM_CHROMIUM || '/usr/bin/chromium';

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}

// --- pictures -------------------------------------------------------------------------

async function picture(page, name) {
  const png = await page.screenshot();
  if (shots) fs.writeFileSync(path.join(shots, `${name}.png`), png);
  return decodePng(png);
}

// Share of the pixels in a box (fractions of the picture) that pass the test.
function share(img, box, test) {
  const x0 = Math.floor(box[0] * img.width), y0 = Math.floor(box[1] * img.height);
  const x1 = Math.ceil(box[2] * img.width), y1 = Math.ceil(box[3] * img.height);
  let hits = 0, all = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const o = (y * img.width + x) * 4;
      if (test(img.rgba[o], img.rgba[o + 1], img.rgba[o + 2])) ++hits;
      ++all;
    }
  }
  return all ? hits / all : 0;
}

const blue = (r, g, b) => b > 150 && b > r + 60 && b > g + 20;
const white = (r, g, b) => r > 225 && g > 225 && b > 225;
const orange = (r, g, b) => r > 200 && g > 100 && g < 200 && b < 90;

// Where the start button is: the middle of its orange, in CSS pixels.
function orangeCentre(img) {
  let sx = 0, sy = 0, n = 0;
  for (let y = 0; y < img.height; ++y) {
    for (let x = 0; x < img.width; ++x) {
      const o = (y * img.width + x) * 4;
      if (orange(img.rgba[o], img.rgba[o + 1], img.rgba[o + 2])) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  }
  return n ? { x: sx / n, y: sy / n, n } : null;
}

// --- the page -------------------------------------------------------------------------

const state = (page) => page.evaluate(() => ({ ...document.body.dataset }));
const waitScreen = (page, names, timeout) =>
  page.waitForFunction((n) => n.includes(document.body.dataset.screen), names, { timeout, polling: 100 });

async function framesPerSecond(page, seconds) {
  return page.evaluate((s) => new Promise((done) => {
    let frames = 0;
    const start = performance.now();
    const tick = (now) => {
      ++frames;
      if (now - start < s * 1000) requestAnimationFrame(tick);
      else done(frames * 1000 / (now - start));
    };
    requestAnimationFrame(tick);
  }), seconds);
}

// A finger down, moved sideways in steps, and lifted: drag to steer, release to jump.
async function drag(page, from, dx) {
  const cdp = await page.context().newCDPSession(page);
  const point = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from.x, from.y) });
  for (let i = 1; i <= 6; ++i) {
    await page.waitForTimeout(40);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(from.x + (dx * i) / 6, from.y) });
  }
  await page.waitForTimeout(40);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'prismrun-browser-'));
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const context = await chromium.launchPersistentContext(profile, {
  executablePath: browserPath,
  headless: true,
  args,
  viewport: { width: 360, height: 640 },
  deviceScaleFactor: 1,
  isMobile: true,
  hasTouch: true,
});
const errors = [];
let exitCode = 1;
try {
  // Vibrations are recorded as the page asks for them (headless has no motor).
  await context.addInitScript(() => {
    window.prismVibrations = [];
    navigator.vibrate = (pattern) => {
      window.prismVibrations.push(pattern);
      return true;
    };
  });
  const page = context.pages()[0] || (await context.newPage());
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));

  // 1. A first visit: the start screen.
  await page.goto(`${url}?bot=1`);
  await waitScreen(page, ['MenuMain'], 60000);
  let s = await state(page);
  const startMs = Number(s.startScreenMs);
  const firstPictureMs = Number(s.firstPictureMs);
  const firstFrameMs = Number(s.firstFrameMs);
  // The page's own boot card is the first picture, and the game's first frame takes it away.
  check(firstPictureMs > 0 && firstPictureMs <= firstFrameMs &&
        await page.evaluate(() => getComputedStyle(document.getElementById('card')).display === 'none'),
        `the page's boot card came first (${firstPictureMs} ms) and went with the game's first frame (${firstFrameMs} ms)`);
  check(s.level === '0' && s.storage === 'kept', `a new game at level 0 with kept storage (level ${s.level}, storage ${s.storage})`);
  await page.waitForTimeout(400);  // the title's entrance
  let img = await picture(page, 'start');
  check(share(img, [0, 0, 1, 1], blue) > 0.3, 'start screen: the blue tunnel fills the picture');
  check(share(img, [0.1, 0.15, 0.9, 0.25], white) > 0.03, 'start screen: the white title');
  const button = orangeCentre(img);
  check(button && button.n > 2000 && button.y > img.height * 0.55, 'start screen: the orange start button in the lower half');
  // The floor under the menu is whole: no dark line across it where two pieces meet (a
  // multisampled edge once shaded the seam's pixels as a piece's dark side face). Read in
  // the margin left of the plates, where only floor shows.
  const dark = (r, g, b) => 0.2126 * r + 0.7152 * g + 0.0722 * b < 50;
  let darkRows = 0;
  for (let y = Math.floor(img.height * 0.55); y < img.height; ++y) {
    if (share(img, [0, y / img.height, 0.06, (y + 1) / img.height], dark) > 0.5) ++darkRows;
  }
  check(darkRows === 0, `start screen: the floor under the menu has no dark seam (${darkRows} dark rows)`);
  check(await page.evaluate(() => getComputedStyle(document.getElementById('status')).display === 'none'), 'the loading line is gone');

  // A phone's home bar: headless chromium reports no safe-area insets, so the page's own
  // addition stands in for one. The start button rises clear of it (the 5% margin, 32 px
  // here, was all it kept before), and comes back when the inset goes.
  const setInset = (px) => page.evaluate((v) => document.documentElement.style.setProperty('--prism-safe-bottom', v), px);
  await setInset('120px');
  await page.waitForTimeout(300);
  const raised = orangeCentre(await picture(page, 'start-safe-area'));
  check(raised && button.y - raised.y > 70, `the start button keeps clear of a 120 px safe area (moved ${raised ? (button.y - raised.y).toFixed(0) : '?'} px)`);
  await setInset('0px');
  await page.waitForTimeout(300);
  const back = orangeCentre(await picture(page, 'start-again'));
  check(back && Math.abs(back.y - button.y) < 3, 'and returns when the safe area goes');

  // 2. A touch on the button starts the round; the autopilot plays it.
  await page.touchscreen.tap(button.x, button.y);
  await waitScreen(page, ['MenuGameplay'], 5000);
  check(true, 'a touch tap on the start button starts the round');
  const fps = await framesPerSecond(page, 3);
  img = await picture(page, 'run');
  // White: the level numbers, the progress fill and the score (the tunnel is never white).
  check(share(img, [0.05, 0.05, 0.95, 0.2], white) > 0.008, 'HUD: level progress and score at the top');
  check(share(img, [0.1, 0.6, 0.9, 0.8], blue) > 0.5, 'the floor ahead in the runner\'s colour');
  await waitScreen(page, ['MenuGameComplete', 'MenuGameOver'], 150000);
  s = await state(page);
  check(s.screen === 'MenuGameComplete' && s.level === '1', `level 0 completed and level 1 saved (screen ${s.screen}, level ${s.level})`);
  await picture(page, 'complete');
  const pulses = await page.evaluate(() => window.prismVibrations);
  check(pulses.length > 0 && pulses.every((p) => Array.isArray(p) && p.every((ms) => ms >= 0 && ms <= 100)),
        `vibrations reached navigator.vibrate (${pulses.length}, e.g. ${JSON.stringify(pulses.slice(0, 3))})`);

  // 3. Closing and coming back: the saved level. Time for the save to reach IndexedDB.
  await page.waitForTimeout(1000);
  await page.goto(url);
  await waitScreen(page, ['MenuMain'], 60000);
  s = await state(page);
  check(s.level === '1', `after a reload the game starts at the saved level 1 (level ${s.level})`);
  await page.waitForTimeout(400);
  img = await picture(page, 'start-again');
  const again = orangeCentre(img);
  await page.touchscreen.tap(again.x, again.y);
  await waitScreen(page, ['MenuGameplay'], 5000);
  await page.waitForTimeout(1500);  // running, landed from the start
  const before = (await page.evaluate(() => window.prismVibrations)).length;
  await drag(page, { x: 180, y: 450 }, 40);
  await page.waitForFunction((n) => window.prismVibrations.length > n, before, { timeout: 4000, polling: 50 }).catch(() => {});
  const after = (await page.evaluate(() => window.prismVibrations)).length;
  check(after > before, 'a touch drag and release make the runner jump: its landing vibrates');

  // 4. Focus: a page without it pauses (nothing moves), and goes on when it comes back.
  const same = (a, b) => a.rgba.equals(b.rgba);
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  s = await state(page);
  let first = await picture(page, 'paused');
  await page.waitForTimeout(600);
  check(s.paused === '1' && same(first, await picture(page, 'paused-later')), 'losing focus pauses the game');
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  s = await state(page);
  first = await picture(page, 'resumed');
  await page.waitForTimeout(300);
  check(s.paused === '0' && !same(first, await picture(page, 'resumed-later')), 'getting focus back resumes it');

  // 5. A lost WebGL context pauses; the game redraws once it is restored.
  await page.evaluate(() => {
    window.prismLoseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.prismLoseContext.loseContext();
  });
  await page.waitForFunction(() => document.body.dataset.paused === '1', null, { timeout: 3000 }).catch(() => {});
  check((await state(page)).paused === '1', 'a lost WebGL context pauses the game');
  await page.evaluate(() => window.prismLoseContext.restoreContext());
  await page.waitForFunction(() => document.body.dataset.paused === '0', null, { timeout: 3000 }).catch(() => {});
  await page.waitForTimeout(300);
  img = await picture(page, 'restored');
  check((await state(page)).paused === '0' && share(img, [0, 0, 1, 1], blue) > 0.3, 'the restored context draws the game again');

  // 5b. A designer's level picture picked with the page's button plays at once (the level
  // reloads to its start screen); a file that is not a picture is refused by name.
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  const levels = path.join(path.dirname(pagePath), '..', '..', '..', '..', 'assets', 'levels');
  const shipped = fs.readdirSync(levels).filter((f) => f.endsWith('.png')).sort();
  await page.setInputFiles('#levelPicture input', path.join(levels, shipped[shipped.length - 1]));
  await page.waitForFunction(() => document.body.dataset.screen === 'MenuMain', null, { timeout: 10000 }).catch(() => {});
  await page.waitForTimeout(300);
  check(lines.some((l) => l.includes(`${shipped[shipped.length - 1]} reloaded`)) && (await state(page)).screen === 'MenuMain',
        `a picked level picture plays from its start screen (${lines.filter((l) => l.includes('reloaded')).join(' | ')})`);
  await page.setInputFiles('#levelPicture input', { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
  await page.waitForTimeout(500);
  check(lines.some((l) => l.includes("Level image 'notes.png' is not a PNG file")), 'a file that is not a picture is refused by name');


  // 7. A second tab on the same storage reads the progress but never writes it, and says so.
  const watch = (p) => {
    p.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
    p.on('pageerror', (e) => errors.push(String(e)));
    return p;
  };
  const notice = (p) => p.evaluate(() => {
    const n = document.getElementById('storage-notice');
    return n && n.style.display !== 'none' ? n.textContent : '';
  });
  const second = watch(await context.newPage());
  await second.goto(url);
  await waitScreen(second, ['MenuMain'], 60000);
  s = await state(second);
  const otherTab = await notice(second);
  check(s.storage === 'another-tab' && s.level === '1' && /another tab/.test(otherTab),
        `a second tab reads level ${s.level} but stores nothing (storage ${s.storage}; "${otherTab}")`);
  await second.close();

  // 8. Odd entries in the store (a bad timestamp, no contents, a file without its folder):
  // each is set aside, and the good save is still read.
  await page.evaluate(() => new Promise((done, fail) => {
    const req = indexedDB.open('/prismrun', 21);
    req.onerror = () => fail(String(req.error));
    req.onsuccess = () => {
      const tx = req.result.transaction(['FILE_DATA'], 'readwrite');
      const os = tx.objectStore('FILE_DATA');
      os.put({ timestamp: 'yesterday', mode: 33188, contents: new Uint8Array(3) }, '/prismrun/Data/stray.dat');
      os.put({ timestamp: new Date(), mode: 33188 }, '/prismrun/Data/empty.dat');
      os.put({ timestamp: new Date(), mode: 33188, contents: new Uint8Array(5) }, '/prismrun/Nowhere/deep/file.dat');
      tx.oncomplete = () => { req.result.close(); done(); };
      tx.onerror = () => fail(String(tx.error));
    };
  }));
  await page.close();
  const odd = watch(await context.newPage());
  await odd.goto(url);
  await waitScreen(odd, ['MenuMain'], 60000);
  s = await state(odd);
  const aside = await odd.evaluate(() => new Promise((done) => {
    const req = indexedDB.open('/prismrun', 21);
    req.onsuccess = () => {
      const got = req.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/prismrun.set-aside');
      got.onsuccess = () => { req.result.close(); done(got.result ? got.result.keys : []); };
    };
  }));
  check(s.storage === 'kept' && s.level === '1' && aside.length === 2 && aside.includes('/prismrun/Data/stray.dat') &&
        aside.includes('/prismrun/Data/empty.dat'),
        `odd entries are set aside and the save is read (storage ${s.storage}, level ${s.level}, set aside: ${aside.join(', ')})`);
  await odd.close();

  // 9. Full storage: every write fails; each is retried, the player is told, and once a
  // write goes through again the notice goes.
  const full = watch(await context.newPage());
  await full.addInitScript(() => {
    window.prismStorageFull = true;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...a) {
      if (window.prismStorageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return put.apply(this, a);
    };
  });
  await full.goto(url);
  await waitScreen(full, ['MenuMain'], 60000);
  await full.waitForFunction(() => document.body.dataset.storage === 'failing', null, { timeout: 30000, polling: 200 }).catch(() => {});
  const told = await notice(full);
  check((await state(full)).storage === 'failing' && /cannot be stored/.test(told), `a full storage is retried and the player told ("${told}")`);
  await full.evaluate(() => { window.prismStorageFull = false; });
  await full.waitForFunction(() => document.body.dataset.storage === 'kept', null, { timeout: 40000, polling: 200 }).catch(() => {});
  check((await state(full)).storage === 'kept' && (await notice(full)) === '', 'a write that goes through again clears the notice');
  await full.close();

  // 10. An IndexedDB that never answers: the page does not stay on "Loading..." for good.
  const stuck = watch(await context.newPage());
  await stuck.addInitScript(() => {
    IDBFactory.prototype.open = function () { return {}; };
  });
  await stuck.goto(url);
  await waitScreen(stuck, ['MenuMain'], 60000);
  s = await state(stuck);
  check(s.storage === 'memory' && /not available/.test(await notice(stuck)), `an open that never answers times out into memory (storage ${s.storage})`);
  await stuck.close();

  // 6. A browser without storage (some private windows): a warning, and the game plays on.
  const bare = await context.newPage();
  bare.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  bare.on('pageerror', (e) => errors.push(String(e)));
  await bare.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
  await bare.goto(url);
  await waitScreen(bare, ['MenuMain'], 60000);
  s = await state(bare);
  check(s.storage === 'memory' && s.level === '0', `without storage a new game starts in memory (storage ${s.storage}, level ${s.level})`);

  check(errors.length === 0, `nothing reported to the console as an error${errors.length ? ': ' + errors.join(' | ') : ''}`);
  const size = fs.statSync(pagePath).size;
  console.log(`page: ${(size / 1024).toFixed(0)} KiB; first picture ${(firstPictureMs / 1000).toFixed(2)} s, the game's first frame ${(firstFrameMs / 1000).toFixed(2)} s and start screen ${(startMs / 1000).toFixed(1)} s after opening; ${fps.toFixed(0)} fps (360 x 640, software GL)`);
  exitCode = failures.length ? 1 : 0;
} catch (e) {
  console.error(`page_test: ${e.message}`);
  if (errors.length) console.error(`console errors: ${errors.join(' | ')}`);
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (failures.length) console.error(`page_test: ${failures.length} check(s) failed`);
process.exit(exitCode);
