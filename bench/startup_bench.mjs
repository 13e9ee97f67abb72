// Start of the real program to its page's first paint, in the end-to-end rig (tests/e2e): the
// program under Wine, the stand-in WebView2 engine (tests/fixtures/webview_bridge) forwarding to
// the driver (tests/e2e/bridge.mjs), which renders the page in headless Chromium.
//   program: from spawning DarviaAssistenza.exe to the first contentful paint of its page; the
//     paint's time is the page's own (Performance API: timeOrigin + the paint entry), on the
//     same wall clock as the driver's;
//   engine alone: the same driver, from a fresh loopback connection to the first contentful paint,
//     fed the very requests the program's engine sent up to and including the navigation
//     (environment, controller, settings, bounds, scripts, the page's text); what the stand-in
//     engine costs by itself, without Wine, the program or its window.
//   empty window program: tests/fixtures/startup_reference, copied beside the program and started
//     the same way under the same Wine, from spawning it to its connection to the driver (it shows
//     a window, then connects as the engine does); the program's start to its engine's connection
//     against it is what the program itself costs before its engine starts.
// One program run first warms Wine's and Chromium's caches and records the requests; it is not
// counted. Then `runs` pairs, alternating which of the two goes first. Each program run ends by
// closing the window as another program would (window_probe), and must end with status 0.
//   node startup_bench.mjs <runs>
// The environment is the rig's (DARVIA_E2E_*: bench/startup.sh sets it, inside Xvfb). Progress
// lines go to stdout, then one JSON object on the last line.
import { spawn } from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs';
import path from 'node:path';

import { Bridge } from '../tests/e2e/bridge.mjs';
import * as rig from '../tests/e2e/rig.mjs';

const runs = Number(process.argv[2] || 5);
const say = (line) => process.stdout.write(`   ${line}\n`);
// Wall-clock milliseconds at high resolution, comparable with a page's timeOrigin.
const now = () => performance.timeOrigin + performance.now();

function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: nothing within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The next engine connection, with the moments the driver sees: connection, navigation request
// received, navigation done; and the engine's requests as they arrive.
function nextSession() {
  return new Promise((resolve) => {
    rigBridge.once('session', (session) => {
      const marks = { connect: now() };
      const requests = [];
      let buffer = '';
      session.socket.on('data', (chunk) => {
        buffer += chunk;
        for (let end; (end = buffer.indexOf('\n')) >= 0; ) {
          const line = buffer.slice(0, end);
          buffer = buffer.slice(end + 1);
          try {
            const m = JSON.parse(line);
            if (m.op === 'navigate' && marks.navigateRequest === undefined) marks.navigateRequest = now();
            requests.push(m);
          } catch {
            // not a request
          }
        }
      });
      const navigated = new Promise((done, fail) => {
        session.once('navigated', () => {
          marks.navigated = now();
          done();
        });
        session.once('end', () => fail(new Error('the engine went away before the page was shown')));
      });
      navigated.catch(() => {});
      resolve({ session, marks, requests, navigated });
    });
  });
}

// The wall-clock moment of the page's first contentful paint (its own document, not the blank
// page before it).
async function firstPaint(page) {
  const handle = await page.waitForFunction(
    () => {
      if (location.protocol !== 'data:') return null;
      const e = performance.getEntriesByName('first-contentful-paint')[0];
      return e ? [performance.timeOrigin, performance.timeOrigin + e.startTime] : null;
    },
    null,
    { timeout: 60000, polling: 10 });
  const [navigationStart, fcp] = await handle.jsonValue();
  return { navigationStart, fcp, seen: now() };
}

async function programRun() {
  fs.rmSync(rig.driveC('ProgramData', 'Darvia'), { recursive: true, force: true });
  rig.prepareStick();
  const connected = nextSession();
  const spawn = now();
  const program = rig.startProgram(rigBridge, { timeout: 180000 });
  try {
    const { session, marks, requests, navigated } = await within(
      Promise.race([
        connected,
        program.exited.then((code) => {
          throw new Error(`the program ended (${code}) before its engine connected: ${program.output()}`);
        }),
      ]),
      90000,
      'the engine connection');
    await within(navigated, 60000, 'the page');
    const { navigationStart, fcp, seen } = await firstPaint(session.page);
    // The page as the host fills it in: the version from the program.
    await session.page.locator('#ver').filter({ hasText: 'v1.' }).waitFor({ timeout: 60000 });
    const filled = now();
    await rig.closeWindow();
    const code = await within(program.exited, 60000, 'the program\'s end');
    if (code !== 0) throw new Error(`the program ended with status ${code}`);
    if (session.pageErrors.length || session.faults.length) {
      throw new Error(`page errors ${JSON.stringify(session.pageErrors)}, driver faults ${JSON.stringify(session.faults)}`);
    }
    return {
      program_ms: fcp - spawn,
      to_engine_ms: marks.connect - spawn,
      engine_in_program_ms: fcp - marks.connect,
      to_navigation_request_ms: marks.navigateRequest - spawn,
      to_navigation_start_ms: navigationStart - spawn,
      paint_after_navigation_ms: fcp - navigationStart,
      filled_ms: filled - spawn,
      // The page's paint lies between the navigation request and the driver seeing it, when the
      // two clocks agree.
      clocks_agree: fcp >= marks.navigateRequest - 1 && fcp <= seen + 1,
      requests: requests.filter((m) => m.op !== 'execute' && m.op !== 'close'),
    };
  } catch (err) {
    program.child.kill('SIGKILL');
    await rig.endProcesses('DarviaAssistenza.exe').catch(() => {});
    throw err;
  }
}

// The empty window program, started as the program is, to its connection to the driver.
async function referenceRun() {
  const name = 'startup_reference.exe';
  fs.copyFileSync(path.join(rig.FIXTURES, 'webview_bridge', name), path.join(rig.STICK, name));
  const connected = nextSession();
  const start = now();
  const child = spawn('/usr/lib/wine/wine64', [`${rig.STICK_WIN}\\${name}`], {
    env: rig.wineEnv({ DARVIA_WEBVIEW_BRIDGE: rigBridge.address }),
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  try {
    const { session, marks } = await within(connected, 60000, 'the empty window program\'s connection');
    session.ready.catch(() => {}); // it never asks for a control: its end is expected
    session.socket.destroy();
    const code = await within(exited, 30000, 'the empty window program\'s end');
    if (code !== 0) throw new Error(`the empty window program ended with status ${code}`);
    return { reference_ms: marks.connect - start };
  } catch (err) {
    child.kill('SIGKILL');
    throw err;
  }
}

// The driver alone, fed the program's engine requests up to the navigation.
async function engineAlone(requests) {
  const upToNavigation = requests.slice(0, requests.findIndex((m) => m.op === 'navigate') + 1);
  if (!upToNavigation.length) throw new Error('the program sent no navigation');
  const connected = nextSession();
  const start = now();
  const socket = net.connect(rigBridge.server.address().port, '127.0.0.1');
  socket.on('data', () => {}); // replies: nobody waits for them
  socket.on('error', () => {});
  await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
  for (const m of upToNavigation) socket.write(JSON.stringify(m) + '\n');
  const { session, navigated } = await within(connected, 30000, 'the replayed connection');
  await within(navigated, 60000, 'the replayed page');
  const { navigationStart, fcp, seen } = await firstPaint(session.page);
  socket.destroy();
  await session.gone;
  return {
    engine_ms: fcp - start,
    engine_to_navigation_start_ms: navigationStart - start,
    engine_paint_after_navigation_ms: fcp - navigationStart,
    clocks_agree: fcp >= start && fcp <= seen + 1,
  };
}

const rigBridge = await new Bridge({ chromiumPath: process.env.DARVIA_CHROMIUM }).start();
const result = { runs: [], warmup: null };
let status = 0;
try {
  await rig.installRuntime();
  const warm = await programRun();
  result.warmup = { ...warm, requests: undefined };
  const requests = warm.requests;
  say(`warm-up: start to first paint ${warm.program_ms.toFixed(0)} ms (not counted)`);
  for (let i = 0; i < runs; i++) {
    const sample = {};
    for (const which of i % 2 === 0 ? ['program', 'reference', 'engine'] : ['engine', 'reference', 'program']) {
      if (which === 'reference') {
        Object.assign(sample, await referenceRun());
      } else if (which === 'program') {
        const run = await programRun();
        Object.assign(sample, { ...run, requests: undefined, clocks_agree: undefined });
        sample.program_clocks_agree = run.clocks_agree;
      } else {
        const alone = await engineAlone(requests);
        Object.assign(sample, { ...alone, clocks_agree: undefined });
        sample.engine_clocks_agree = alone.clocks_agree;
      }
    }
    sample.clocks_agree = sample.program_clocks_agree && sample.engine_clocks_agree;
    sample.ratio = sample.program_ms / sample.engine_ms;
    sample.start_ratio = sample.to_engine_ms / sample.reference_ms;
    result.runs.push(sample);
    say(`#${i + 1}: start to first paint ${sample.program_ms.toFixed(0)} ms (engine connected at ` +
      `${sample.to_engine_ms.toFixed(0)} ms, page filled in at ${sample.filled_ms.toFixed(0)} ms); ` +
      `engine alone ${sample.engine_ms.toFixed(0)} ms; ratio ${sample.ratio.toFixed(2)}; ` +
      `empty window program to its connection ${sample.reference_ms.toFixed(0)} ms, ratio ${sample.start_ratio.toFixed(2)}` +
      (sample.clocks_agree ? '' : '; the page\'s clock and the driver\'s disagree'));
  }
} catch (err) {
  result.error = String(err.stack ?? err);
  say(`failed: ${result.error}`);
  status = 1;
} finally {
  await rig.removeRuntime().catch(() => {});
  fs.rmSync(rig.STICK, { recursive: true, force: true });
  await rigBridge.stop();
}
process.stdout.write(JSON.stringify(result) + '\n');
process.exit(status);
