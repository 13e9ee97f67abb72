// Shared set-up of the page tests: one headless Chromium per test file, the page loaded afresh for
// every test, the six host functions stubbed and recorded, every network request refused and
// noted, and the page's timers on Playwright's virtual clock.
import { after, before } from 'node:test';
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const pagePath = process.env.DARVIA_PAGE;
if (!pagePath) throw new Error('DARVIA_PAGE must name the assembled page (tests/page/run.sh sets it)');
export const pageHtml = readFileSync(pagePath, 'utf8');

// The page is served from this address by a route; no request reaches any network.
const PAGE_URL = 'http://page.darvia.invalid/';

let browser;
before(async () => {
  // Playwright gives every launch a fresh temporary profile (user-data-dir).
  browser = await chromium.launch({
    executablePath: process.env.DARVIA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
});
after(async () => {
  await browser?.close();
});

export const INFO = { version: '1.4', pc: 'PC-UFFICIO', installed: 'false' };

// Runs in the page before its own script, as the window host's bound functions do: six global
// functions that return promises, with their calls recorded (arguments as the JSON they travel as).
// What dInfo and dCopy answer comes in the page address's query.
function stubHost() {
  const opts = JSON.parse(decodeURIComponent(location.search.slice(1)) || '{}');
  const host = { calls: [], copy: opts.copy, info: opts.info };
  window.__host = host;
  const results = {
    dStart: () => true,
    dConfirm: () => null,
    dCopy: () => host.copy,
    dOpenLog: () => null,
    dClose: () => null,
    dInfo: () => {
      if (host.info === 'reject') throw new Error('dInfo failed');
      return host.info;
    },
  };
  for (const [name, result] of Object.entries(results)) {
    window[name] = (...args) => {
      host.calls.push([name, ...JSON.parse(JSON.stringify(args))]);
      try {
        return Promise.resolve(result());
      } catch (err) {
        return Promise.reject(err);
      }
    };
  }
}

// A context with one page that serves the assembled page, refuses every other request and notes
// it, and runs the page's timers on the virtual clock (paused: time moves only by runFor).
async function newPage(scale) {
  const context = await browser.newContext({
    viewport: { width: 540, height: 640 },
    deviceScaleFactor: scale,
    serviceWorkers: 'block',
  });
  const tab = { context, requests: [], errors: [] };
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(PAGE_URL)) return route.fulfill({ body: pageHtml, contentType: 'text/html; charset=utf-8' });
    tab.requests.push(url);
    return route.abort();
  });
  tab.page = await context.newPage();
  tab.page.on('request', (req) => {
    const url = req.url();
    if (!url.startsWith(PAGE_URL) && !tab.requests.includes(url)) tab.requests.push(url);
  });
  tab.page.on('pageerror', (err) => tab.errors.push(err.message));
  await tab.page.clock.install({ time: 0 });
  await tab.page.clock.pauseAt(1000);
  await tab.page.addInitScript(stubHost);
  tab.cdp = await context.newCDPSession(tab.page);
  await tab.cdp.send('Animation.enable');
  return tab;
}

// The tests of a file share one page at scale 1, loaded afresh for each test: a new document
// with new host stubs, new timers and nothing of the previous test.
let shared;

// Opens the assembled page at 540 × 640 with the host stubbed. Options: info (the dInfo record,
// or 'reject'), copy (what dCopy answers), reducedMotion ('reduce' or 'no-preference'), scale,
// and cssRate: how much faster than real time CSS transitions and animations run (the virtual
// clock drives only the script's timers; fast transitions spare the clicks their waits for a
// screen to come to rest).
export async function openPage(t, options = {}) {
  const opts = { info: INFO, copy: true, reducedMotion: 'no-preference', scale: 1, cssRate: 50, ...options };
  let tab;
  if (opts.scale === 1) {
    shared ??= await newPage(1);
    tab = shared;
    tab.requests.length = 0;
    tab.errors.length = 0;
  } else {
    tab = await newPage(opts.scale);
    t.after(() => tab.context.close());
  }
  const { page } = tab;
  await page.mouse.move(0, 0);
  await page.emulateMedia({ reducedMotion: opts.reducedMotion });
  await tab.cdp.send('Animation.setPlaybackRate', { playbackRate: opts.cssRate });
  await page.goto(PAGE_URL + '?' + encodeURIComponent(JSON.stringify({ copy: opts.copy, info: opts.info })));
  return { page, requests: tab.requests, errors: tab.errors };
}

// JSON as the host writes it into a script: the line and paragraph separators, and the markup
// characters, escaped.
function hostJson(value) {
  return JSON.stringify(value).replace(
    /[\u2028\u2029<>&]/g,
    (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'),
  );
}

// Calls a page function the way the host does: by evaluating the script "D.name(<json>)".
export function host(page, name, arg) {
  return page.evaluate(arg === undefined ? `D.${name}()` : `D.${name}(${hostJson(arg)})`);
}

export function hostCalls(page) {
  return page.evaluate(() => window.__host.calls);
}

export async function shownScreen(page) {
  return page.evaluate(() => [...document.querySelectorAll('.screen.on')].map((s) => s.id));
}

// Finishes every running transition, so that computed styles show their end values.
export function settle(page) {
  return page.evaluate(() => {
    for (const a of document.getAnimations()) if (a instanceof CSSTransition) a.finish();
  });
}

// Whether the user sees the element: it lies wholly inside the 540 × 640 window, is opaque and
// visible, and is what a pointer at its centre meets (an element that lets the pointer through,
// like the toast, is made to catch it for this look only).
export async function onScreen(page, selector) {
  await settle(page);
  return page.evaluate((selector) => {
    const el = document.querySelector(selector);
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0 || r.left < 0 || r.top < 0 || r.right > 540 || r.bottom > 640) return false;
    let opacity = 1;
    for (let e = el; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
    if (opacity < 0.99 || getComputedStyle(el).visibility !== 'visible') return false;
    const pointer = el.style.pointerEvents;
    el.style.pointerEvents = 'auto';
    const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    el.style.pointerEvents = pointer;
    return hit !== null && el.contains(hit);
  }, selector);
}

export const STEP_IDS = ['prep', 'verify', 'install', 'service', 'server', 'password', 'final'];

export const ASK = {
  title: 'La firma digitale non risulta valida.',
  text: 'Continua solo se hai scaricato tu questo file da github.com/rustdesk. Altrimenti interrompi.',
  question: 'q7',
};

// Starts a run from the welcome screen and brings it to the question about the signature.
export async function runToQuestion(page) {
  await page.click('#b-start');
  await host(page, 'step', { id: 'prep', state: 'done', detail: 'Installer scaricato' });
  await host(page, 'step', { id: 'verify', state: 'warn', detail: 'Firma non valida' });
  await host(page, 'ask', ASK);
}

// Starts a run and finishes it with the done report; the done screen shows 700 ms later.
export async function runToDone(page, result = { id: '123456789', password: 'Vt7kQ2mX9pLr4NcB8sWd', pc: 'PC-UFFICIO' }) {
  await page.click('#b-start');
  for (const id of STEP_IDS) await host(page, 'step', { id, state: 'done', detail: '' });
  await host(page, 'done', result);
  await page.clock.runFor(700);
}
