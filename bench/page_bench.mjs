// The page's benchmarks in headless Chromium (Debian's /usr/bin/chromium through playwright-core,
// as the page tests use it), each against a reference page measured in the same browser:
//   - first contentful paint of the assembled page (with its inline fonts) and of an almost empty
//     page (one line of text in the default font);
//   - script time per animation frame while the wave runs, and the same for a page whose frame
//     callback does nothing; from Chromium's own ScriptDuration counter (DevTools Performance
//     domain) over a window of frames.
//   node page_bench.mjs <assembled-page.html> <runs> <scratch folder>
// Prints one JSON object: {"fcp": {"page": [ms...], "empty": [ms...]}, "frame": {...}}.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', 'tests', 'page', 'package.json'));
const { chromium } = require('playwright-core');

const [pagePath, runsArg, scratch] = process.argv.slice(2);
const runs = Number(runsArg || 5);
const pageHtml = readFileSync(pagePath, 'utf8');
const EMPTY = '<!doctype html><html lang="it"><head><meta charset="utf-8"><title>x</title></head><body><p>x</p></body></html>';
const IDLE_LOOP =
  '<!doctype html><html lang="it"><head><meta charset="utf-8"><title>x</title></head><body><p>x</p>' +
  '<script>const f = () => requestAnimationFrame(f); requestAnimationFrame(f);</script></body></html>';

// Each page is loaded from a file of its own, so that nothing stands between the browser and it.
mkdirSync(scratch, { recursive: true });
function fileOf(name, html) {
  const path = join(scratch, name);
  writeFileSync(path, html);
  return pathToFileURL(path).href;
}
const urls = new Map([[pageHtml, fileOf('page.html', pageHtml)], [EMPTY, fileOf('empty.html', EMPTY)],
  [IDLE_LOOP, fileOf('idle-loop.html', IDLE_LOOP)]]);
const FRAME_WINDOW_MS = 2000;

// The host functions as the window host binds them, answering at once.
function stubHost() {
  const info = { version: '1.4', pc: 'PC-UFFICIO', installed: 'false' };
  for (const name of ['dStart', 'dConfirm', 'dCopy', 'dOpenLog', 'dClose', 'dInfo']) {
    window[name] = () => Promise.resolve(name === 'dInfo' ? info : true);
  }
  // Counts animation frame callbacks that ran, so that script time can be divided by frames.
  window.__frames = 0;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) =>
    raf((ts) => {
      window.__frames++;
      cb(ts);
    });
}

const browser = await chromium.launch({
  executablePath: process.env.DARVIA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

async function open(html) {
  const context = await browser.newContext({ viewport: { width: 540, height: 640 }, serviceWorkers: 'block' });
  const page = await context.newPage();
  await page.addInitScript(stubHost);
  await page.goto(urls.get(html));
  return { context, page };
}

async function firstPaint(html) {
  const { context, page } = await open(html);
  const ms = await page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') resolve(e.startTime);
    }).observe({ type: 'paint', buffered: true });
  }));
  await context.close();
  return ms;
}

async function frameCost(html) {
  const { context, page } = await open(html);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.waitForTimeout(500);  // past loading and the first frames
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'ScriptDuration').value;
  };
  const s0 = await metric();
  const f0 = await page.evaluate(() => window.__frames);
  await page.waitForTimeout(FRAME_WINDOW_MS);
  const s1 = await metric();
  const f1 = await page.evaluate(() => window.__frames);
  // The wave's path function alone, called in a loop (the page declares it globally).
  const call_ms = await page.evaluate(() => {
    if (typeof wavePath !== 'function') return null;
    const n = 300;
    const t0 = performance.now();
    for (let i = 0; i < n; i++) wavePath(i / 60, 1);
    return (performance.now() - t0) / n;
  });
  await context.close();
  // The evaluate calls count as script too; they are the same for both pages.
  return { ms_per_frame: ((s1 - s0) * 1000) / Math.max(1, f1 - f0), frames: f1 - f0, call_ms };
}

const out = { fcp: { page: [], empty: [] }, frame: { wave: [], idle: [] } };
try {
  await firstPaint(EMPTY);  // warm-up: the browser's first page pays its own start-up
  for (let i = 0; i < runs; i++) {
    // Alternate the order so that a slow moment of the machine hits both sides alike.
    const order = i % 2 ? ['page', 'empty'] : ['empty', 'page'];
    for (const which of order) out.fcp[which].push(await firstPaint(which === 'page' ? pageHtml : EMPTY));
  }
  for (let i = 0; i < Math.min(runs, 5); i++) {
    out.frame.idle.push(await frameCost(IDLE_LOOP));
    out.frame.wave.push(await frameCost(pageHtml));
  }
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(out) + '\n');
