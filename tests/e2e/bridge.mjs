// The driver side of the stand-in WebView2 engine (tests/fixtures/webview_bridge): a loopback TCP
// server that the engine inside Wine connects to, and one Chromium that renders what the engine is
// asked to show. Each engine connection is a Session with a page of its own (a fresh browser
// context): document-created scripts become init scripts, NavigateToString loads the text as the
// document, ExecuteScript runs in the page and its JSON result goes back, the controller's bounds,
// rasterization scale and zoom lay the page out as the engine does (bounds / (scale × zoom) CSS
// pixels, drawn at scale × zoom device pixels each), and window.chrome.webview.postMessage from the page reaches the engine as a web message.
// A navigation the page starts itself (a link, a script) is put to the engine, which asks the host
// (NavigationStarting); nothing reaches a network either way. Requests are handled one at a time,
// in the order the host made them.
// The browser's processes can fail as the real engine's do, and are reported to the engine as
// ProcessFailed: crashRenderer() crashes the page's renderer for real (the host's next navigation
// gets a fresh renderer: a new tab of the same context, with the same scripts), exitBrowser() ends
// the browser under the control (its context closes; the host has to start the engine anew, which
// asks for a new controller), and refuseControllers makes every later controller fail to start.
import { EventEmitter } from 'node:events';
import { createRequire } from 'node:module';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// playwright-core as pinned by the page tests' lock file (tests/page).
const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(path.join(here, '..', 'page', 'package.json'))('playwright-core');

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// Runs in every document before the host's scripts: the engine's window.chrome.webview.
const WEBVIEW_SHIM = `(() => {
  if (window.top !== window) return;
  const webview = {
    postMessage(message) {
      if (message === undefined) throw new TypeError('postMessage needs a message');
      window.__darviaWebViewPost(JSON.stringify(message));
    },
    addEventListener() {},
    removeEventListener() {},
  };
  if (!window.chrome) window.chrome = {};
  window.chrome.webview = webview;
})();`;

// A script the host ran that calls a page function: "D.<name>(<json>)".
function pageCall(script) {
  const m = /^D\.(\w+)\(([\s\S]*)\)$/.exec(script);
  if (!m) return null;
  let arg = null;
  try {
    arg = m[2] === '' ? null : JSON.parse(m[2]);
  } catch {
    arg = m[2];
  }
  return { fn: m[1], arg };
}

// The CSS viewport an engine lays out in `width` × `height` device pixels at `perCssPixel` device
// pixels per CSS pixel: whole CSS pixels, rounded down.
export function cssViewport(width, height, perCssPixel) {
  const css = (n) => (n > 0 && perCssPixel > 0 ? Math.floor(n / perCssPixel + 1e-6) : 0);
  return { width: css(width), height: css(height) };
}

export class Session extends EventEmitter {
  constructor(bridge, socket) {
    super();
    this.bridge = bridge;
    this.socket = socket;
    this.page = null;
    this.context = null;
    this.folder = null;
    this.settings = {};
    this.viewport = null; // the page's CSS viewport {width, height}
    this.layout = null; // {width, height, scale, zoom}: device pixels, rasterization scale, zoom
    this.scripts = [];
    this.pageCalls = []; // host → page: {fn, arg}
    this.hostCalls = []; // page → host: the web messages' JSON
    this.scriptErrors = [];
    this.pageErrors = [];
    this.faults = []; // requests the driver could not carry out
    this.navigations = []; // navigations the page started: {uri, cancelled} as the engine answered
    this.navigationAnswers = new Map(); // id → resolve
    this.nextNavigation = 1;
    this.on('fault', (err) => this.faults.push(String(err)));
    this.closed = false; // the host closed the control
    this.crashed = false; // the renderer is gone until the next navigation
    this.browserGone = false; // the browser ended under the control
    this.refuseControllers = false;
    this.opened = 0; // controllers made
    this.ended = false; // the engine's process went away
    this.chain = Promise.resolve();
    this.ready = new Promise((resolve, reject) => {
      this.once('ready', resolve);
      this.once('end', () => reject(new Error('the engine disconnected before its control was ready')));
    });
    this.gone = new Promise((resolve) => this.once('end', resolve));
    let buffer = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      buffer += chunk;
      for (let end; (end = buffer.indexOf('\n')) >= 0; ) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        let message;
        try {
          message = JSON.parse(line);
        } catch {
          continue;
        }
        this.chain = this.chain.then(() => this.#handle(message)).catch((err) => this.emit('fault', err));
      }
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      this.ended = true;
      this.chain.finally(async () => {
        await this.context?.close().catch(() => {});
        this.emit('end');
      });
    });
  }

  #send(message) {
    if (!this.socket.destroyed) this.socket.write(JSON.stringify(message) + '\n');
  }

  #reply(id, ok, result) {
    this.#send({ op: 'reply', id, ok, result });
  }

  async #handle(m) {
    switch (m.op) {
      case 'environment':
        this.folder = m.folder;
        return;
      case 'controller':
        if (this.refuseControllers) {
          this.#reply(m.id, false, 'the browser does not start');
          return;
        }
        try {
          await this.#open();
          this.#reply(m.id, true, '');
          this.opened += 1;
          if (this.opened === 1) this.emit('ready', this);
          else this.emit('reopened', this);
        } catch (err) {
          this.#reply(m.id, false, String(err));
        }
        return;
      case 'setting':
        this.settings[m.name] = m.value;
        return;
      case 'visible':
      case 'focus':
        return;
      case 'bounds': {
        const scale = m.scale ?? 1;
        const zoom = m.zoom ?? 1;
        this.layout = { width: m.width, height: m.height, scale, zoom };
        const viewport = cssViewport(m.width, m.height, scale * zoom);
        if (viewport.width > 0 && viewport.height > 0 && this.page && !this.crashed) {
          this.viewport = viewport;
          await this.cdp.send('Emulation.setDeviceMetricsOverride', {
            width: viewport.width,
            height: viewport.height,
            deviceScaleFactor: scale * zoom,
            mobile: false,
          });
        }
        this.emit('layout', this.layout);
        return;
      }
      case 'addScript':
        if (!this.page) {
          this.#reply(m.id, false, 'no browser');
          return;
        }
        this.scripts.push(m.script);
        await this.page.addInitScript(m.script);
        this.#reply(m.id, true, `script-${this.scripts.length}`);
        return;
      case 'navigate': {
        if (!this.page) return;
        // After a crash the tab is dead: the navigation gets a fresh one, as a fresh renderer.
        if (this.crashed) await this.#newPage();
        const url = 'data:text/html;charset=utf-8;base64,' + Buffer.from(m.html, 'utf8').toString('base64');
        await this.page.goto(url, { waitUntil: 'domcontentloaded' });
        this.emit('navigated');
        return;
      }
      case 'execute':
        if (!this.page || this.crashed) {
          this.#notePageCall(m.script);
          this.#reply(m.id, false, 'no renderer');
          return;
        }
        this.#reply(m.id, true, await this.#execute(m.script));
        return;
      case 'close':
        this.closed = true;
        this.emit('closed');
        return;
      case 'navigationDecision': {
        const answer = this.navigationAnswers.get(m.id);
        this.navigationAnswers.delete(m.id);
        answer?.(m.cancelled === true);
        return;
      }
    }
  }

  // Puts a navigation the page started to the engine: true when the host cancelled it, null when
  // no answer came.
  #askNavigation(uri) {
    const id = this.nextNavigation++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.navigationAnswers.delete(id);
        resolve(null);
      }, 10000);
      this.navigationAnswers.set(id, (cancelled) => {
        clearTimeout(timer);
        resolve(cancelled);
      });
      this.#send({ op: 'navigation', id, uri });
    });
  }

  // Crashes the page's renderer; the engine reports it once Chromium has.
  crashRenderer() {
    this.cdp.send('Page.crash').catch(() => {});
  }

  // Ends the browser under the control, behind the requests already made: its tab and context
  // go, and the engine is told.
  exitBrowser() {
    this.chain = this.chain.then(async () => {
      this.browserGone = true;
      const context = this.context;
      this.page = null;
      this.cdp = null;
      this.scripts = [];
      await context?.close().catch(() => {});
      this.emit('browserExited');
      this.#send({ op: 'processFailed', kind: 0 });
    });
    return this.chain;
  }

  async #open() {
    this.closed = false;
    this.crashed = false;
    this.browserGone = false;
    this.context = await this.bridge.browser.newContext({
      // The engine's layout (bounds, scale, zoom) sets the page's metrics (see 'bounds').
      viewport: null,
      serviceWorkers: 'block',
      // Windows' "Show animations" as the scenario sets it (WebView2 reports it to the page as
      // prefers-reduced-motion).
      reducedMotion: this.bridge.animations ? 'no-preference' : 'reduce',
    });
    // The page is text from the host: nothing may reach a network. A navigation of the page's own
    // (the host's text arrives as a data: address, which is not routed) is put to the engine first.
    await this.context.route('**/*', async (route) => {
      const request = route.request();
      if (request.isNavigationRequest() && this.page && request.frame() === this.page.mainFrame()) {
        const cancelled = await this.#askNavigation(request.url());
        this.navigations.push({ uri: request.url(), cancelled });
        this.emit('navigation', { uri: request.url(), cancelled });
        // Cancelled: the page stays as it is (an aborted navigation commits nothing). Allowed: it
        // goes ahead, to the error page of a network that is not there.
        await route.abort(cancelled ? 'aborted' : 'failed');
        return;
      }
      await route.abort();
    });
    await this.#newPage();
  }

  // A tab of the control's context with the engine's shim, the host's scripts and the layout.
  async #newPage() {
    const old = this.page;
    this.page = await this.context.newPage();
    this.crashed = false;
    await old?.close().catch(() => {});
    const page = this.page;
    page.on('pageerror', (err) => this.pageErrors.push(String(err)));
    page.on('crash', () => {
      if (this.page !== page) return;
      this.crashed = true;
      this.emit('crashed');
      this.#send({ op: 'processFailed', kind: 1 });
    });
    await page.exposeBinding('__darviaWebViewPost', (_source, text) => {
      this.hostCalls.push(text);
      this.emit('hostCall', text);
      this.#send({ op: 'message', json: text, source: 'about:blank' });
    });
    await page.addInitScript(WEBVIEW_SHIM);
    for (const script of this.scripts) await page.addInitScript(script);
    this.cdp = await this.context.newCDPSession(page);
    if (this.viewport && this.layout) {
      await this.cdp.send('Emulation.setDeviceMetricsOverride', {
        width: this.viewport.width,
        height: this.viewport.height,
        deviceScaleFactor: this.layout.scale * this.layout.zoom,
        mobile: false,
      });
    }
    this.emit('page', page);
  }

  #notePageCall(script) {
    const call = pageCall(script);
    if (call) {
      this.pageCalls.push(call);
      this.emit('pageCall', call);
    }
  }

  // The script's completion value as JSON text, as ExecuteScript reports it; "null" when the
  // script threw (the error is noted).
  async #execute(script) {
    this.#notePageCall(script);
    if (this.closed) return 'null';
    const r = await this.cdp.send('Runtime.evaluate', { expression: script, returnByValue: true });
    if (r.exceptionDetails) {
      this.scriptErrors.push({ script: script.slice(0, 200), error: r.exceptionDetails.exception?.description });
      return 'null';
    }
    const value = r.result.value;
    return value === undefined ? 'null' : JSON.stringify(value);
  }

  // Resolves with the first page call `fn` (from `from` on) for which `match` holds.
  waitForPageCall(fn, { match = () => true, from = 0, timeout = 60000 } = {}) {
    return new Promise((resolve, reject) => {
      const check = (call) => call.fn === fn && match(call.arg);
      const seen = this.pageCalls.slice(from).find(check);
      if (seen) return resolve(seen);
      const timer = setTimeout(() => {
        this.off('pageCall', on);
        reject(new Error(`no D.${fn} within ${timeout} ms; page calls: ${JSON.stringify(this.pageCalls)}`));
      }, timeout);
      const on = (call) => {
        if (!check(call)) return;
        clearTimeout(timer);
        this.off('pageCall', on);
        resolve(call);
      };
      this.on('pageCall', on);
    });
  }
}

export class Bridge extends EventEmitter {
  constructor({ chromiumPath = '/usr/bin/chromium', headless = true } = {}) {
    super();
    this.chromiumPath = chromiumPath;
    this.headless = headless;
    this.sessions = [];
    // Whether the PC shows animations: the engines started from now on tell their pages so.
    this.animations = true;
  }

  async start() {
    const args = this.headless ? CHROMIUM_ARGS : CHROMIUM_ARGS.filter((a) => a !== '--headless');
    // Playwright gives the launch a new temporary profile (--user-data-dir).
    this.browser = await chromium.launch({ executablePath: this.chromiumPath, headless: this.headless, args });
    this.server = net.createServer((socket) => {
      const session = new Session(this, socket);
      this.sessions.push(session);
      this.emit('session', session);
    });
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(0, '127.0.0.1', resolve);
    });
    this.address = `127.0.0.1:${this.server.address().port}`;
    return this;
  }

  // The next engine connection from now on.
  nextSession(timeout = 60000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no engine connected within ${timeout} ms`)), timeout);
      this.once('session', (s) => {
        clearTimeout(timer);
        resolve(s);
      });
    });
  }

  async stop() {
    for (const s of this.sessions) s.socket.destroy();
    await new Promise((resolve) => this.server?.close(resolve));
    await this.browser?.close();
  }
}
