// Where the page's first second goes: opens the built page from disk in headless chromium
// at a phone's 540 x 960 several times and prints, for each open and as the median, when
// each step was done, in ms since the page began loading:
//   paint    the browser's first contentful paint (the time it reached the screen)
//   card     data-first-picture-ms: the page's own boot card on screen, where it has one
//   compile  the code compiled and instantiated (WebAssembly's promise settled)
//   context  getContext('webgl2') returned
//   game     the game's first presented frame (data-first-frame-ms; older pages set
//            data-first-picture-ms there)
//   start    the start screen (data-start-screen-ms)
// Cold: a browser started for each open. --warm: one browser, the page opened in a new
// tab each time after a first open that is not counted (a player's browser is running).
// Usage: node page_timing.mjs PAGE.html [--opens N] [--warm]
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.PRISM_NODE_MODULES || path.join(here, '../../build/browser-test/node_modules');
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');

const pagePath = path.resolve(process.argv[2] || '');
const opensAt = process.argv.indexOf('--opens');
const opens = opensAt > 0 ? Number(process.argv[opensAt + 1]) : 5;
const warm = process.argv.includes('--warm');
if (!fs.existsSync(pagePath) || !(opens > 0)) {
  console.error('usage: node page_timing.mjs PAGE.html [--opens N] [--warm]');
  process.exit(2);
}
const url = pathToFileURL(pagePath).href;
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

// Runs in the page before its own scripts: each wrapped call notes when it was done.
function timeCalls() {
  const t = (window.prismTimes = {});
  const note = (name) => { if (!(name in t)) t[name] = performance.now(); };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const f = WebAssembly[name];
    if (f) WebAssembly[name] = function (...a) { return f.apply(this, a).then((r) => { note('compile'); return r; }); };
  }
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...a) {
    const c = getContext.call(this, kind, ...a);
    if (kind === 'webgl2') note('context');
    return c;
  };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') t.paint = e.startTime;
  }).observe({ type: 'paint', buffered: true });
}

async function openOnce(context) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.screen === 'MenuMain', null, { timeout: 60000, polling: 100 });
  const t = await page.evaluate(() => ({ ...window.prismTimes, ...document.body.dataset }));
  await page.close();
  return {
    ...t,
    card: t.firstFrameMs === undefined ? undefined : Number(t.firstPictureMs),
    game: Number(t.firstFrameMs ?? t.firstPictureMs),
    start: Number(t.startScreenMs),
  };
}

async function browser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'prismrun-timing-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.PRISM_CHROMIUM || '/usr/bin/chromium',
    headless: true, args, viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
  });
  await context.addInitScript(timeCalls);
  return { context, close: async () => { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

const columns = ['paint', 'card', 'compile', 'context', 'game', 'start'];
const rows = [];
const shared = warm ? await browser() : null;
try {
  if (shared) await openOnce(shared.context);
  for (let i = 0; i < opens; ++i) {
    const b = shared || (await browser());
    try {
      const row = await openOnce(b.context);
      rows.push(row);
      console.log(`open ${i + 1}: ` + columns.map((c) => `${c} ${row[c] === undefined ? '-' : Math.round(row[c])}`).join(', '));
    } finally {
      if (!shared) await b.close();
    }
  }
} finally {
  if (shared) await shared.close();
}
const median = (v) => {
  const s = v.filter((x) => x !== undefined && !Number.isNaN(x)).sort((a, b) => a - b);
  return s.length ? Math.round(s[(s.length - 1) >> 1]) : '-';
};
console.log(`median of ${opens} ${warm ? 'warm' : 'cold'} opens: ` + columns.map((c) => `${c} ${median(rows.map((r) => r[c]))}`).join(', ') + ' ms');
