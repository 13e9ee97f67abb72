// The shipped program, whole: DarviaAssistenza.exe under Wine, its page in Chromium through the
// stand-in engine, driven by clicks as a person would, and the machine checked afterwards by
// other programs (window, clipboard, processes) and by its files. run.sh sets the rig up.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, test } from 'node:test';

import { Bridge } from './bridge.mjs';
import * as rig from './rig.mjs';

const STEPS = ['prep', 'verify', 'install', 'service', 'server', 'password', 'final'];
const ID = '123456789'; // the simulator's default
const MARKERS = ['ExcludeClipboardContentFromMonitorProcessing', 'CanIncludeInClipboardHistory', 'CanUploadToCloudClipboard'];
const NO_WEBVIEW_TEXT =
  'Su questo computer manca il componente Microsoft Edge WebView2, necessario per la finestra di installazione.\n\n' +
  'Installalo da: https://go.microsoft.com/fwlink/p/?LinkId=2124703\npoi riavvia questo programma.';

let bridge;
before(async () => {
  bridge = await new Bridge({ chromiumPath: process.env.DARVIA_CHROMIUM }).start();
  await rig.installRuntime();
});
after(async () => {
  await rig.resetMachine().catch(() => {});
  await bridge?.stop();
});

// What each scenario leaves behind for a reader: the program's log and the simulator's calls.
let scenarioDir = null;
let scenarioProgram = null;
afterEach(() => {
  if (!scenarioDir) return;
  fs.mkdirSync(scenarioDir, { recursive: true });
  const output = scenarioProgram?.output() ?? '';
  if (output) fs.writeFileSync(path.join(scenarioDir, 'program-output.txt'), output);
  scenarioProgram = null;
  for (const file of [rig.LOG_FILE, path.join(rig.SIM_STATE, 'config', 'rdsim-calls.log')]) {
    if (fs.existsSync(file)) fs.copyFileSync(file, path.join(scenarioDir, path.basename(file)));
  }
  scenarioDir = null;
});

// Starts the program and waits for its page to show the start-up information. Most scenarios run
// on a PC with Windows' animations off, as many are: the page's wave then stands still, and the
// browser needs less than half the processor time the moving wave takes. The main installation
// and the tightest screen keep them on.
async function launch(scenario, { animations = false } = {}) {
  scenarioDir = path.join(rig.OUT, scenario);
  bridge.animations = animations;
  const connected = bridge.nextSession();
  const program = rig.startProgram(bridge);
  scenarioProgram = program;
  const session = await Promise.race([
    connected,
    program.exited.then((code) => {
      throw new Error(`the program ended (${code}) before its engine connected: ${program.output()}`);
    }),
  ]);
  await session.ready;
  const { page } = session;
  await page.locator('#ver').filter({ hasText: 'v1.4' }).waitFor({ timeout: 60000 });
  return { session, page, program, shot: rig.shooter(() => session.page, scenario, () => session.cdp) };
}

async function exitStatus(program, timeout = 60000) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the program did not end within ${timeout} ms`)), timeout);
  });
  try {
    return await Promise.race([program.exited, late]);
  } finally {
    clearTimeout(timer);
  }
}

function pageIsClean(session) {
  assert.deepEqual(session.pageErrors, [], 'errors thrown in the page');
  assert.deepEqual(session.scriptErrors, [], 'host scripts that failed in the page');
  assert.deepEqual(session.faults, [], 'engine requests the driver could not carry out');
}

// The final state of every step row as the page shows it.
const rowStates = (page) =>
  page.evaluate((ids) => Object.fromEntries(ids.map((id) => [id, document.getElementById('st-' + id)?.dataset.state])), STEPS);

// Clicks, then reads the clipboard from another process until its text is `expected` (a text or
// a pattern); fails with the last text read.
async function clipboardAfter(click, expected) {
  await click();
  const fits = (t) => (expected instanceof RegExp ? t !== null && expected.test(t) : t === expected);
  let formats = [];
  for (let i = 0; i < 40; i++) {
    formats = await rig.readClipboard();
    if (fits(rig.clipboardText(formats))) return formats;
    await new Promise((r) => setTimeout(r, 250));
  }
  if (expected instanceof RegExp) assert.match(String(rig.clipboardText(formats)), expected, 'text on the clipboard');
  else assert.equal(rig.clipboardText(formats), expected, 'text on the clipboard');
  return formats;
}

const literal = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function assertMarkers(formats) {
  for (const name of MARKERS) {
    const f = formats.find((x) => x.format === name);
    assert.ok(f, `clipboard format ${name} missing; found ${formats.map((x) => x.format).join(', ')}`);
    assert.deepEqual([...f.bytes], [0, 0, 0, 0], `${name} holds a 32-bit zero`);
  }
}

// The screens the page shows.
const shownScreen = (page) => page.evaluate(() => [...document.querySelectorAll('.screen.on')].map((s) => s.id));

// The event's first report from the session, or a failure after `timeout` ms.
function next(session, event, timeout = 60000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      session.off(event, on);
      reject(new Error(`no ${event} within ${timeout} ms`));
    }, timeout);
    const on = (value) => {
      clearTimeout(timer);
      resolve(value);
    };
    session.once(event, on);
  });
}

const startButton = (page) => page.locator('#b-start');
// A button of the progress screen's panel (question or failure).
const button = (page, name) => page.locator('#p-prow').getByRole('button', { name, exact: true });

// "Installa" with the simulator's unsigned installer beside the program: "Continua comunque" at
// the signature question, then Yes in the program's own box.
async function installUnsignedAnyway(session, page) {
  await startButton(page).click();
  await session.waitForPageCall('ask');
  await button(page, 'Continua comunque').click();
  await rig.answerConfirmation('yes');
}

test('the window as another program sees it', async () => {
  await rig.resetMachine();
  rig.prepareStick();
  // A data folder left by an earlier run, or prepared by another program, is never reused.
  const planted = path.join(await rig.dataFolder(), 'EBWebView', 'Preferences');
  fs.mkdirSync(path.dirname(planted), { recursive: true });
  fs.writeFileSync(planted, '{"prepared":true}');
  const { session, program, shot } = await launch('window');
  assert.equal(fs.existsSync(planted), false, 'the prepared data folder was used');
  await shot('welcome');
  const w = await rig.probeWindow();
  assert.equal(w.title, rig.TITLE);
  assert.equal(w.dpi, 96);
  assert.deepEqual(w.client, [540, 640], 'client area');
  assert.deepEqual(session.viewport, { width: 540, height: 640 }, 'the page fills the client area');
  assert.equal(w.sizingFrame, false, 'no sizing frame');
  assert.equal(w.maximizeBox, false, 'no maximize box');
  assert.equal(w.caption, true);
  assert.equal(w.visible, true);
  assert.ok(w.xid > 0, 'shown in an X window');
  const icons = rig.windowIconSizes(w.xid);
  assert.ok(icons.includes('32x32') && icons.includes('16x16'), `large and small icon: ${icons}`);
  const [l, t, r, b] = w.outer;
  const [wl, wt, wr, wb] = w.work;
  assert.ok(Math.abs(l + r - (wl + wr)) <= 1 && Math.abs(t + b - (wt + wb)) <= 1,
    `centred on the work area: window ${w.outer}, work area ${w.work}`);
  assert.deepEqual(session.settings, {
    zoomcontrol: false, devtools: false, contextmenus: false, externaldrop: false, detectscale: false,
  });
  // A page that sends itself elsewhere (a link, a script, a dropped file) stays: the host cancels it.
  await session.page.evaluate(() => setTimeout(() => { location.href = 'https://example.com/'; }, 0));
  for (let i = 0; i < 100 && session.navigations.length === 0; i++) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(session.navigations, [{ uri: 'https://example.com/', cancelled: true }]);
  await session.page.locator('#ver').filter({ hasText: 'v1.4' }).waitFor({ timeout: 10000 });
  // The close button (here: another program's close request) ends it in order.
  await rig.closeWindow();
  assert.equal(await exitStatus(program), 0);
  assert.match(rig.readLog(), /chiusura/);
  assert.equal(fs.existsSync(await rig.dataFolder()), false, 'data folder removed');
  pageIsClean(session);
});

test('RustDesk absent, unsigned installer beside the program: install, copy, close', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: true });
  const since = Date.now() - 2000;
  const { session, page, program, shot } = await launch('install', { animations: true });
  await shot('welcome');
  await startButton(page).click();
  const ask = await session.waitForPageCall('ask');
  await page.locator('#p-ptitle').filter({ hasText: ask.arg.title }).waitFor();
  await shot('signature-question');
  await button(page, 'Continua comunque').click();
  // The page's yes only leads to the program's own box, owned by its window, whose default and
  // focus are "Interrompi"; "Installa comunque" has no keyboard shortcut and is enabled only after a
  // moment in the foreground.
  const confirm = await rig.answerConfirmation('yes');
  const asked = confirm.texts.join('\n');
  assert.equal(confirm.owned, true, 'the confirmation box belongs to the program window');
  assert.deepEqual(confirm.buttons, ['Installa comunque', 'Interrompi']);
  assert.equal(confirm.defaultId, 7, '"Interrompi" is the default button');
  assert.equal(confirm.focusId, 7, '"Interrompi" has the focus');
  assert.equal(confirm.enabledAtFirst, false, '"Installa comunque" is not enabled as the box appears');
  assert.match(asked, /Vuoi installare questo file come amministratore\?/);
  assert.match(asked, /File: rustdesk-[0-9.]+-x86_64\.msi/);
  assert.match(asked, /Problema: la firma digitale non risulta valida/);
  assert.match(asked, /Scegli "Installa comunque" solo se hai scaricato tu questo file da github\.com\/rustdesk\./);
  const done = await session.waitForPageCall('done', { timeout: 120000 });
  await page.locator('#s-done.on').waitFor();
  await shot('done');

  const { id, password } = done.arg;
  assert.equal(id, ID);
  assert.match(password, /^.{20}$/);
  assert.equal(done.arg.reach, 'ok', 'the ID server accepted this PC');
  assert.equal(await page.locator('#r-reach').textContent(), 'Collegato al server Darvia: il tecnico può connettersi.');
  assert.equal((await page.locator('#r-id').textContent()).replace(/\s/g, ''), id);
  assert.equal(await page.locator('#r-pw').textContent(), password);
  const states = await rowStates(page);
  for (const step of STEPS) assert.ok(['done', 'warn'].includes(states[step]), `step ${step}: ${states[step]}`);
  assert.equal(states.verify, 'warn', 'the unsigned installer is accepted with a reservation');

  assertMarkers(await clipboardAfter(() => page.locator('[data-copy="id"]').click(), id));
  const allText = new RegExp(
    `^PC: ${literal(done.arg.pc)}\\r\\nID RustDesk: ${id}\\r\\nPassword: ${literal(password)}\\r\\n` +
      'Installato il: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$');
  assertMarkers(await clipboardAfter(() => page.locator('[data-copy="all"]').click(), allText));
  assertMarkers(await clipboardAfter(() => page.locator('[data-copy="password"]').click(), password));
  await page.locator('[data-copy="password"].ok').waitFor(); // the page has its answer
  await shot('copied');

  await page.locator('#s-done').getByRole('button', { name: 'Chiudi', exact: true }).click();
  assert.equal(await exitStatus(program), 0, 'exit status');
  pageIsClean(session);

  const log = rig.readLog();
  assert.match(log, /======== Darvia Assistenza 1\.4 - avvio su /);
  assert.match(log, new RegExp(`completato: ID ${id}`));
  assert.match(log, /copiato negli appunti: password \(ok=true\)/);
  assert.match(log, /chiusura\r\n$/);
  assert.equal(fs.existsSync(await rig.dataFolder()), false, 'data folder removed');
  assert.deepEqual(rig.filesHolding(password, since, [rig.SIM_STATE]), [], 'files holding the password');
  await assertConfigured(password);
  await assertTrayAsTheUser();
});

// Windows Installer installed RustDesk: nothing was unpacked into the administrator's own
// LocalAppData (a folder their unelevated programs can write), nothing runs with an elevated
// token, and the one tray that runs was started by the desktop's shell, as the user at the screen.
async function assertTrayAsTheUser() {
  assert.equal(fs.existsSync(rig.UNPACKED), false, "the installer unpacked into the administrator's LocalAppData");
  assert.deepEqual(await rig.processes('msiexec.exe'), [], 'Windows Installer');
  const calls = fs.readFileSync(path.join(rig.SIM_STATE, 'config', 'rdsim-calls.log'), 'utf8');
  assert.match(calls, /msi CreateStartService/, "the package's own action made the service");
  assert.doesNotMatch(calls, /installer --silent-install/, "RustDesk's .exe installer ran");
  let trays = [];
  let running = [];
  for (let i = 0; i < 40; i++) {
    running = await rig.processes('rustdesk.exe');
    trays = running.filter((p) => /\s--tray$/.test(p.commandLine));
    if (trays.length === 1) break;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.equal(trays.length, 1, `trays running: ${JSON.stringify(running)}`);
  assert.match(trays[0].path, /\\RustDesk\\rustdesk\.exe$/i);
  assert.equal(trays[0].parentName.toLowerCase(), 'explorer.exe', `the tray's parent: ${JSON.stringify(trays[0])}`);
}

// RustDesk as the run leaves it: bound to the server, the shown password permanent, one-time
// codes off, the service starting with Windows.
async function assertConfigured(password) {
  const settings = rig.deployment();
  const state = rig.rustDeskState();
  assert.equal(state.options['custom-rendezvous-server'], settings.serverHost, `RustDesk's server: ${JSON.stringify(state)}`);
  assert.equal(state.options['relay-server'], settings.serverHost, 'the relay server');
  assert.equal(state.options.key, settings.serverKey, 'the server key');
  assert.equal(state.options['api-server'], settings.apiServer, 'the API server');
  assert.equal(state.options['verification-method'], 'use-permanent-password');
  assert.notEqual(state.options['approve-mode'], 'click', 'password logins allowed');
  assert.notEqual(state.options['stop-service'], 'Y', 'the service not stopped');
  assert.equal(state.password, password, 'RustDesk holds the password shown');
  assert.equal(state.id, ID, "the ID shown is the service's");
  assert.equal(await rig.serviceStartType('RustDesk'), 2, 'the service starts with Windows');
  assert.match(await rig.serviceImagePath('RustDesk'), /^"[^"]+\\RustDesk\\rustdesk\.exe" --service$/i, "RustDesk's own service");
}

test('the ID server never answers: the done screen says the technician cannot get through yet', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: true, behaviour: 'registration = never\n' });
  const started = Date.now();
  const { session, page, program, shot } = await launch('server-unreachable');
  await installUnsignedAnyway(session, page);
  const waiting = session.waitForPageCall('step', {
    timeout: 120000,
    match: (a) => a.id === 'final' && a.detail === 'Attendo la conferma del server Darvia',
  });
  await waiting;
  await page.locator('#st-final').filter({ hasText: 'Attendo la conferma del server Darvia' }).waitFor();
  await shot('waiting-for-the-server');
  const done = await session.waitForPageCall('done', { timeout: 180000 });
  await page.locator('#s-done.on').waitFor();
  await shot('done-not-reachable');

  assert.equal(done.arg.id, ID);
  assert.match(done.arg.password, /^.{20}$/);
  assert.equal(done.arg.reach, 'no');
  const line = page.locator('#r-reach');
  assert.ok(await line.isVisible(), 'the line is on the done screen');
  assert.equal(await line.textContent(), done.arg.reachText);
  assert.match(done.arg.reachText, /^Non ancora collegato al server Darvia, che non ha confermato questo PC: chiama l'assistenza Darvia/);
  assert.doesNotMatch(done.arg.reachText, /firewall|21116/, 'a refused PC is not sent to its firewall');
  assert.equal((await rowStates(page)).final, 'warn');
  for (const sel of ['[data-copy="id"]', '[data-copy="password"]', '[data-copy="all"]']) {
    assert.ok(await page.locator(sel).isVisible(), sel);
  }
  assert.match(rig.readLog(), /server Darvia: registrazione non confermata entro 30s/);
  await assertConfigured(done.arg.password);
  const state = rig.rustDeskState();
  assert.equal(state.keyConfirmed, false, 'RustDesk recorded no acceptance');
  assert.ok(Date.now() - started < 150000, 'the wait is bounded');

  await page.locator('[data-copy="password"]').click();
  await page.locator('[data-copy="password"].ok').waitFor();
  await page.locator('#s-done').getByRole('button', { name: 'Chiudi', exact: true }).click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
});

test('answering stop: the failure screen, and "Riprova" starts again', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: true });
  const { session, page, program, shot } = await launch('stop');
  await startButton(page).click();
  await session.waitForPageCall('ask');
  await shot('signature-question');
  await button(page, 'Interrompi').click();
  const fail = await session.waitForPageCall('fail');
  assert.equal(fail.arg.step, 'verify');
  assert.equal(fail.arg.log, rig.LOG_FILE_WIN);
  await page.locator('#p-ptext').filter({ hasText: fail.arg.message }).waitFor();
  assert.equal((await rowStates(page)).verify, 'error');
  await shot('failure');
  assert.equal(fs.existsSync(path.join(rig.RUSTDESK_DIR, 'rustdesk.exe')), false, 'nothing installed');

  const from = session.pageCalls.length;
  await button(page, 'Riprova').click();
  await session.waitForPageCall('ask', { from });
  await page.locator('#p-eyebrow').filter({ hasText: 'Installazione in corso' }).waitFor();
  await shot('asked-again');
  assert.equal((await rowStates(page)).prep, 'done', 'the second run went through its first step again');
  await button(page, 'Interrompi').click();
  await session.waitForPageCall('fail', { from });
  await button(page, 'Chiudi').click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
  const log = rig.readLog();
  assert.equal(log.match(/ERRORE \[verify\]/g)?.length, 2, 'two runs stopped at the signature');
  assert.match(log, /chiusura\r\n$/);
});

test('RustDesk already installed: no installer, configuration only', async () => {
  await rig.resetMachine();
  await rig.preinstallRustDesk();
  const callsLog = path.join(rig.SIM_STATE, 'config', 'rdsim-calls.log');
  const before = fs.readFileSync(callsLog, 'utf8');
  rig.prepareStick();
  const { session, page, program, shot } = await launch('configure');
  assert.equal((await startButton(page).textContent()).trim(), 'Configura →');
  await shot('welcome');
  await startButton(page).click();
  const done = await session.waitForPageCall('done', { timeout: 120000 });
  await page.locator('#s-done.on').waitFor();
  await shot('done');
  assert.equal(done.arg.id, ID);
  const states = await rowStates(page);
  assert.deepEqual([states.verify, states.install], ['skip', 'skip']);
  for (const step of ['service', 'server', 'password', 'final']) assert.equal(states[step], 'done', step);
  assert.equal(session.pageCalls.some((c) => c.fn === 'ask'), false, 'nothing asked');
  const calls = fs.readFileSync(callsLog, 'utf8').slice(before.length);
  assert.doesNotMatch(calls, /installer/, 'no installer ran');
  assert.doesNotMatch(calls, /--config/, 'never the import text: it sends the caller\'s whole option map');
  assert.match(calls, /--option custom-rendezvous-server /);
  await page.locator('[data-copy="password"]').click();
  await page.locator('[data-copy="password"].ok').waitFor();
  await page.locator('#s-done').getByRole('button', { name: 'Chiudi', exact: true }).click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
  await assertConfigured(done.arg.password);
});

// RustDesk installed in a folder of its user's choice (its uninstall key names it): found there,
// configured there, and never installed again into Program Files.
test('RustDesk installed outside Program Files: configured where it is', async () => {
  await rig.resetMachine();
  await rig.preinstallRustDesk({ folder: rig.OTHER_RUSTDESK_DIR_WIN });
  const callsLog = path.join(rig.SIM_STATE, 'config', 'rdsim-calls.log');
  const before = fs.readFileSync(callsLog, 'utf8');
  const run = await runToDone('configure-other-folder');
  const calls = fs.readFileSync(callsLog, 'utf8').slice(before.length);
  assert.doesNotMatch(calls, /installer/, 'no installer ran');
  assert.equal(fs.existsSync(path.join(rig.RUSTDESK_DIR, 'rustdesk.exe')), false, 'nothing in Program Files');
  assert.equal(await rig.serviceImagePath('RustDesk'), `"${rig.OTHER_RUSTDESK_DIR_WIN}\\rustdesk.exe" --service`);
  const states = await rowStates(run.page);
  assert.deepEqual([states.prep, states.install], ['skip', 'skip']);
  assert.equal(run.done.arg.reach, 'ok');
  await assertConfigured(run.done.arg.password);
  await closeDone(run);
});

// A standard user may make ProgramData\\Darvia first. What stands there is renamed aside through
// its parent's handle and the folder made afresh for administrators only; the run goes on as
// usual and the log tells it. (Wine opens a link's target even when asked for the link itself,
// so a link is only refused there: the moving aside of links is tested on Windows, and that
// nothing is written through one in the Windows tests of the secure folders.)
test('ProgramData\\Darvia prepared beforehand: moved aside, the run reaches the done screen', async () => {
  await rig.resetMachine();
  await rig.preinstallRustDesk();
  const programData = rig.driveC('ProgramData');
  for (const name of fs.readdirSync(programData)) {
    if (name.startsWith('Darvia.spostata-')) fs.rmSync(path.join(programData, name), { recursive: true, force: true });
  }
  fs.writeFileSync(path.join(programData, 'Darvia'), 'prepared');
  rig.prepareStick();
  const { session, page, program, shot } = await launch('prepared-programdata');
  await startButton(page).click();
  const done = await session.waitForPageCall('done', { timeout: 120000 });
  await page.locator('#s-done.on').waitFor();
  await shot('done');
  assert.equal(done.arg.id, ID);
  await page.locator('[data-copy="password"]').click();
  await page.locator('[data-copy="password"].ok').waitFor();
  await page.locator('#s-done').getByRole('button', { name: 'Chiudi', exact: true }).click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
  const aside = fs.readdirSync(programData).filter((n) => n.startsWith('Darvia.spostata-'));
  assert.equal(aside.length, 1, `moved aside: ${aside}`);
  assert.equal(fs.readFileSync(path.join(programData, aside[0]), 'utf8'), 'prepared');
  const log = rig.readLog();
  assert.match(log, new RegExp(`Darvia non è una cartella: spostata in ${aside[0]} e creata di nuovo`));
  assert.match(log, new RegExp(`completato: ID ${ID}`));
  fs.rmSync(path.join(programData, aside[0]), { force: true });
});

// Any program of the desktop user can script the page. An answer it offers before the question is
// asked is dropped; the person's "Interrompi" stops the run at the signature.
test('an answer offered before the question is dropped: "Interrompi" installs nothing', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: true });
  const { session, page, program } = await launch('early-answer');
  // Offered before the run starts, so that it reaches the program before any question on every
  // machine: once the question is open, the same call is an answer like any other.
  await page.evaluate(() => dConfirm(true, 'q1'));
  await startButton(page).click();
  const ask = await session.waitForPageCall('ask');
  assert.equal(ask.arg.question, 'q1', 'the question the early answer named');
  await page.locator('#p-ptitle').filter({ hasText: ask.arg.title }).waitFor();
  await button(page, 'Interrompi').click();
  const fail = await session.waitForPageCall('fail');
  assert.equal(fail.arg.step, 'verify');
  assert.equal(fs.existsSync(path.join(rig.RUSTDESK_DIR, 'rustdesk.exe')), false, 'nothing installed');
  assert.match(rig.readLog(), /risposta ignorata: nessuna domanda aperta "q1" \(risposta true\)/);
  await button(page, 'Chiudi').click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
});

// "Continua comunque" pressed on the page (by the person or by a program that scripts it) is not
// enough: without a yes in the program's own box nothing runs.
test('"Continua comunque" and then No in the program\'s box: nothing installed', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: true });
  const { session, page, program, shot } = await launch('confirmation-refused');
  await startButton(page).click();
  await session.waitForPageCall('ask');
  await button(page, 'Continua comunque').click();
  await session.waitForPageCall('step', { match: (r) => r.id === 'verify' && r.detail === 'Conferma nella finestra di avviso' });
  await shot('confirmation-box');
  // "Installa comunque" pressed the moment the box appears (the second click of a double-click, a
  // key typed ahead) counts for nothing: the box stays.
  const early = await rig.answerConfirmation('yesnow');
  assert.equal(early.enabledAtFirst, false, '"Installa comunque" is not enabled as the box appears');
  const box = await rig.answerConfirmation('no');
  assert.equal(box.owned, true);
  const fail = await session.waitForPageCall('fail');
  assert.equal(fail.arg.step, 'verify');
  assert.equal(fail.arg.message, "Installazione interrotta: la firma digitale dell'installer non è valida.");
  assert.equal(fs.existsSync(path.join(rig.RUSTDESK_DIR, 'rustdesk.exe')), false, 'nothing installed');
  assert.match(rig.readLog(), /installer non confermato nella finestra di avviso/);
  await button(page, 'Chiudi').click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
});

// A validly signed installer beside the program, from a publisher the settings don't name, with no
// network to ask GitHub for the release's digest: nothing vouches that it is RustDesk's own, so it
// is asked about like an unverified file, its signer named in the program's box.
test('a signed installer nothing vouches for is asked about: No installs nothing', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: 'signed' });
  await rig.trustSigningRoot(true);
  try {
    const { session, page, program, shot } = await launch('unvouched-installer');
    await startButton(page).click();
    const ask = await session.waitForPageCall('ask');
    assert.equal(ask.arg.title, "Non posso verificare che l'installer sia quello di RustDesk.");
    await page.locator('#p-ptitle').filter({ hasText: ask.arg.title }).waitFor();
    await shot('unvouched-question');
    await button(page, 'Continua comunque').click();
    const box = await rig.answerConfirmation('no');
    const asked = box.texts.join('\n');
    assert.match(asked, /Firmato da: "Purslane Test Signer"/);
    assert.match(asked, /Problema: non posso confrontarlo con il file pubblicato da RustDesk su GitHub \(non riesco a contattare GitHub: /);
    const fail = await session.waitForPageCall('fail');
    assert.equal(fail.arg.step, 'verify');
    assert.equal(fs.existsSync(path.join(rig.RUSTDESK_DIR, 'rustdesk.exe')), false, 'nothing installed');
    const log = rig.readLog();
    assert.match(log, /firma: signer="Purslane Test Signer" offline=false err=<nil>/);
    assert.match(log, /editore non previsto: "Purslane Test Signer" \([0-9A-F]{40}\), emesso da "Darvia Test Root"/);
    await button(page, 'Chiudi').click();
    assert.equal(await exitStatus(program), 0);
    pageIsClean(session);
  } finally {
    await rig.trustSigningRoot(false);
  }
});

test('a refused command while configuring: the failure screen, then the log in Notepad', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: true, behaviour: 'refuse = settings\n' });
  const { session, page, program, shot } = await launch('config-failure');
  await installUnsignedAnyway(session, page);
  const fail = await session.waitForPageCall('fail', { timeout: 120000 });
  assert.equal(fail.arg.step, 'server');
  // RustDesk's "Settings are disabled!" told as what to do, not as options that will not hold.
  assert.match(fail.arg.message, /^Le impostazioni di RustDesk sono bloccate su questo computer\. Chiedi /);
  await page.locator('#p-ptext').filter({ hasText: fail.arg.message }).waitFor();
  const states = await rowStates(page);
  assert.equal(states.server, 'error');
  assert.equal(states.service, 'done');
  await shot('failure');
  assert.match(rig.readLog(), /ERRORE \[server\]: Le impostazioni di RustDesk sono bloccate/);

  await button(page, 'Apri il registro').click();
  let notepads = [];
  for (let i = 0; i < 60 && notepads.length === 0; i++) {
    notepads = await rig.processes('notepad.exe');
    if (notepads.length === 0) await new Promise((r) => setTimeout(r, 250));
  }
  assert.equal(notepads.length, 1, 'one Notepad started');
  assert.match(notepads[0].path, /^C:\\windows\\system32\\notepad\.exe$/i);
  assert.ok(notepads[0].commandLine.includes(rig.LOG_FILE_WIN), `Notepad's command line: ${notepads[0].commandLine}`);
  assert.equal(notepads[0].parentName.toLowerCase(), 'explorer.exe', "started by the desktop's shell");
  await rig.endProcesses('notepad.exe');

  await button(page, 'Chiudi').click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
});

test('the window closed while a run is in progress: orderly exit', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: true, behaviour: 'installer_delay_ms = 60000\n' });
  const { session, page, program, shot } = await launch('closed-while-running');
  await installUnsignedAnyway(session, page);
  await session.waitForPageCall('step', { match: (r) => r.id === 'install' && r.state === 'active' });
  await shot('installing');
  const data = await rig.dataFolder();
  assert.equal(fs.existsSync(data), true, 'the engine keeps its data folder while it runs');
  await rig.closeWindow();
  assert.equal(await exitStatus(program, 30000), 0);
  assert.equal(fs.existsSync(data), false, 'data folder removed');
  const log = rig.readLog();
  assert.match(log, /chiusura\r\n$/);
  assert.doesNotMatch(log, /ERRORE/, 'the cut-off run reports nothing');
  pageIsClean(session);
});

// The browser's processes fail during a run, as a real WebView2's can (ProcessFailed): the page
// comes back with what the run has shown, and the run goes on to its end.
test('the browser fails during a run: the open question is asked again, the rows come back, the run ends on the done screen', async () => {
  await rig.resetMachine();
  rig.prepareStick({ installer: true, behaviour: 'installer_delay_ms = 8000\n' });
  const { session, page, program, shot } = await launch('browser-fails-during-the-run');
  await startButton(page).click();
  const ask = await session.waitForPageCall('ask');
  await page.locator('#p-ptitle').filter({ hasText: ask.arg.title }).waitFor();
  const atTheQuestion = await rowStates(page);

  // The browser itself ends while the question is open: the engine is started anew.
  const reopened = next(session, 'reopened');
  await session.exitBrowser();
  await reopened;
  let now = session.page;
  assert.notEqual(now, page, 'a new page');
  await now.locator('#p-ptitle').filter({ hasText: ask.arg.title }).waitFor({ timeout: 60000 });
  await shot('question-after-the-browser-came-back');
  assert.deepEqual(await shownScreen(now), ['s-progress']);
  assert.deepEqual(await rowStates(now), atTheQuestion, 'the rows as they were');
  assert.equal(await now.locator('#p-eyebrow').textContent(), 'Installazione in corso');
  await button(now, 'Continua comunque').click();
  await rig.answerConfirmation('yes');

  // The page's renderer crashes while RustDesk installs: the page is loaded again.
  await session.waitForPageCall('step', { match: (r) => r.id === 'install' && r.state === 'active' });
  await now.locator('#st-install[data-state="active"]').waitFor();
  const replaced = next(session, 'page');
  session.crashRenderer();
  await replaced;
  now = session.page;
  await now.locator('#st-install[data-state="active"], #st-install[data-state="done"]').waitFor({ timeout: 60000 });
  await shot('installing-after-the-renderer-came-back');
  assert.deepEqual(await shownScreen(now), ['s-progress']);
  const rows = await rowStates(now);
  assert.deepEqual([rows.prep, rows.verify], ['done', 'warn'], `rows: ${JSON.stringify(rows)}`);
  assert.equal(await now.locator('#p-panel').isVisible(), false, 'no question: it was answered');

  const done = await session.waitForPageCall('done', { timeout: 120000 });
  await now.locator('#s-done.on').waitFor();
  await shot('done');
  assert.equal((await now.locator('#r-id').textContent()).replace(/\s/g, ''), done.arg.id);
  assert.equal(await now.locator('#r-pw').textContent(), done.arg.password);
  assert.equal(session.pageCalls.filter((c) => c.fn === 'ask').length, 2, 'asked once more, on the new page');
  await now.locator('[data-copy="password"]').click();
  await now.locator('[data-copy="password"].ok').waitFor();
  await now.locator('#s-done').getByRole('button', { name: 'Chiudi', exact: true }).click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
  await assertConfigured(done.arg.password);
  const log = rig.readLog();
  assert.match(log, /il processo del browser è terminato: riavvio il browser/);
  assert.match(log, /browser riavviato: ricarico la pagina/);
  assert.match(log, /il processo che mostra la pagina è terminato: ricarico la pagina/);
  assert.equal((log.match(/completato: ID /g) ?? []).length, 1, 'one run');
  assert.ok(!log.includes(done.arg.password), 'the password reached the log');
});

test('the browser fails on the done screen: the ID and password come back, and a browser that cannot start again leaves them in a message box', async () => {
  await rig.resetMachine();
  await rig.preinstallRustDesk();
  rig.prepareStick();
  const { session, page, program, shot } = await launch('browser-fails-on-the-done-screen');
  await startButton(page).click();
  const done = await session.waitForPageCall('done', { timeout: 120000 });
  await page.locator('#s-done.on').waitFor();
  const { id, password } = done.arg;

  // The renderer crashes: the done screen again, with the same ID and password, and copying works.
  const replaced = next(session, 'page');
  session.crashRenderer();
  await replaced;
  const now = session.page;
  await now.locator('#s-done.on').waitFor({ timeout: 60000 });
  await shot('done-after-the-renderer-came-back');
  assert.equal((await now.locator('#r-id').textContent()).replace(/\s/g, ''), id);
  assert.equal(await now.locator('#r-pw').textContent(), password);
  await clipboardAfter(() => now.locator('[data-copy="password"]').click(), password);

  // The browser ends and does not start again: the user gets the ID and the password in a box.
  session.refuseControllers = true;
  await session.exitBrowser();
  // "Sì" copies through the program's own clipboard (kept out of history, cleared after 60 s);
  // the box comes back saying so, and "No" closes it.
  const formats = await clipboardAfter(
    async () => {
      const box = await rig.readMessageBox(90, 'yes');
      assert.equal(box.caption, rig.TITLE);
      const text = box.texts.join('\n').replace(/\r\n/g, '\n');
      assert.ok(text.includes(`ID RustDesk: ${id}`) && text.includes(`Password: ${password}`), `message box: ${text}`);
      assert.match(text, /l'installazione è riuscita/);
      assert.doesNotMatch(text, /Ctrl\+C/);
      assert.match(text, /Sì: copia ID e password negli appunti/);
      assert.equal(box.defaultId, 7, 'No (IDNO) is the default button');
    },
    new RegExp(`ID RustDesk: ${id}\\r\\nPassword: ${literal(password)}\\r\\n`));
  assertMarkers(formats);
  // The blank window closed while the box is up: the box, the only view of the password now set in
  // RustDesk, is not the window's, stays (or comes back on its own) and the program ends only once
  // it is answered.
  let ended = false;
  program.exited.then(() => (ended = true), () => (ended = true));
  await rig.closeWindow();
  // Long enough for a program that does not wait for the box to have ended.
  await Promise.race([program.exited.catch(() => {}), new Promise((resolve) => setTimeout(resolve, 15000))]);
  assert.equal(ended, false, 'the program ended with the box unanswered');
  const again = await rig.readMessageBox(30, 'no');
  assert.equal(again.owned, false);
  assert.match(again.texts.join('\n'), /Copiati negli appunti: saranno cancellati tra 60 secondi\./);
  assert.ok(again.texts.join('\n').includes(`Password: ${password}`), 'the password still shown');
  assert.equal(await exitStatus(program), 0);
  assert.deepEqual(session.pageErrors, [], 'errors thrown in the page');
  assert.deepEqual(session.scriptErrors, [], 'host scripts that failed in the page');
  const log = rig.readLog();
  assert.match(log, /il browser non si riavvia: la pagina non si può più mostrare/);
  assert.match(log, /pagina non disponibile: l'esito \(done\) è mostrato in un messaggio/);
  assert.ok(!log.includes(password), 'the password reached the log');
  assert.match(log, /chiusura\r\n$/);
});

test('start-up without the WebView2 runtime: the message box, exit 0', async () => {
  await rig.resetMachine();
  rig.prepareStick();
  await rig.removeRuntime();
  try {
    let connected = false;
    const onSession = () => (connected = true);
    bridge.on('session', onSession);
    const program = rig.startProgram(bridge);
    const box = await rig.readMessageBox();
    assert.equal(box.caption, rig.TITLE);
    assert.ok(box.texts.includes(NO_WEBVIEW_TEXT), `message box texts: ${JSON.stringify(box.texts)}`);
    assert.equal(await exitStatus(program), 0);
    bridge.off('session', onSession);
    assert.equal(connected, false, 'no engine started');
    const log = rig.readLog();
    assert.match(log, /======== Darvia Assistenza 1\.4 - avvio su /);
    assert.match(log, /WebView2 non disponibile\r\n$/);
    assert.doesNotMatch(log, /chiusura/);
  } finally {
    await rig.installRuntime();
  }
});

test('a WebView2 runtime for the user alone: refused, the box says how to install it for the computer, exit 0', async () => {
  await rig.resetMachine();
  rig.prepareStick();
  await rig.removeRuntime();
  await rig.recordUserRuntime();
  try {
    let connected = false;
    const onSession = () => (connected = true);
    bridge.on('session', onSession);
    const program = rig.startProgram(bridge);
    const box = await rig.readMessageBox();
    assert.equal(box.caption, rig.TITLE);
    const text = box.texts.join('\n');
    for (const part of ['installato solo per il tuo utente', 'tutto il computer', 'Esegui come amministratore',
      'installazione offline', 'https://go.microsoft.com/fwlink/p/?LinkId=2124703']) {
      assert.ok(text.includes(part), `"${part}" missing from the box: ${JSON.stringify(box.texts)}`);
    }
    assert.equal(await exitStatus(program), 0);
    bridge.off('session', onSession);
    assert.equal(connected, false, 'no engine started');
    assert.match(rig.readLog(), /WebView2 non disponibile: il componente Microsoft Edge WebView2 è installato solo per questo utente \(versione 120\.0\.2210\.91\).*Esegui come amministratore/);
  } finally {
    await rig.forgetUserRuntime();
    await rig.installRuntime();
  }
});

// The page's own size in CSS pixels, as the page itself sees it: one side exactly, the other at most
// the one pixel more that the window's truncation to whole device pixels leaves.
async function assertPageSize(page, session) {
  const size = await page.evaluate(() => [innerWidth, innerHeight]);
  assert.ok(
    (size[0] === 540 || size[1] === 640) && size[0] >= 540 && size[0] <= 541 && size[1] >= 640 && size[1] <= 641,
    `the page's viewport is ${size.join(' × ')} CSS pixels (engine layout ${JSON.stringify(session.layout)})`);
}

// The element lies wholly inside the page's viewport and is what a click at its centre reaches.
async function assertUsable(locator, what) {
  await locator.waitFor({ state: 'visible' });
  const r = await locator.evaluate((el) => {
    const b = el.getBoundingClientRect();
    const hit = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
    return {
      box: [b.left, b.top, b.right, b.bottom].map(Math.round),
      viewport: [innerWidth, innerHeight],
      reached: hit !== null && (hit === el || el.contains(hit)),
    };
  });
  const [l, t, rt, b] = r.box;
  assert.ok(l >= 0 && t >= 0 && rt <= r.viewport[0] && b <= r.viewport[1],
    `${what} is outside the page: ${JSON.stringify(r)}`);
  assert.ok(r.reached, `${what} is covered by something else: ${JSON.stringify(r)}`);
}

// The screens people have: the scale Windows picks for them (DPI) on desktops of real sizes.
const SCREENS = [
  { dpi: 96, desktop: '1280x720' },
  { dpi: 120, desktop: '1366x768' },
  { dpi: 144, desktop: '1920x1080' },
  { dpi: 192, desktop: '1920x1080' },
  { dpi: 192, desktop: '1280x720' },
];

for (const screen of SCREENS) {
  test(`at ${screen.dpi} dpi on ${screen.desktop}: the page gets 540 × 640 CSS pixels and every screen is usable`, async () => {
    const scenario = `dpi-${screen.dpi}-${screen.desktop}`;
    await rig.resetMachine();
    // RustDesk does not confirm the password: a failure whose text takes more than one line.
    rig.prepareStick({ installer: true, behaviour: 'password_answer = Rifiutata\n' });
    await rig.setScreen(screen);
    try {
      const animations = scenario === 'dpi-192-1280x720';
      const { session, page, program, shot } = await launch(scenario, { animations });
      const w = await rig.probeWindow();
      assert.equal(w.dpi, screen.dpi, 'the DPI Windows reports');
      assert.deepEqual(w.client, rig.fittedClient(screen.dpi, w.work), `client area on work area ${w.work}`);
      await assertPageSize(page, session);
      await shot('welcome');
      await assertUsable(startButton(page), 'the start button');

      await startButton(page).click();
      const ask = await session.waitForPageCall('ask');
      await page.locator('#p-ptitle').filter({ hasText: ask.arg.title }).waitFor();
      await shot('question');
      for (const name of ['Continua comunque', 'Interrompi']) await assertUsable(button(page, name), `"${name}"`);
      await button(page, 'Continua comunque').click();
      await rig.answerConfirmation('yes');

      const fail = await session.waitForPageCall('fail', { timeout: 120000 });
      const text = page.locator('#p-ptext');
      await text.filter({ hasText: fail.arg.message }).waitFor();
      await shot('failure');
      const lines = await text.evaluate((el) => {
        const range = document.createRange();
        range.selectNodeContents(el);
        return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      });
      assert.ok(lines > 1, `the failure text wraps (${lines} line)`);
      await assertUsable(text, 'the failure text');
      for (const name of ['Riprova', 'Apri il registro', 'Chiudi']) await assertUsable(button(page, name), `"${name}"`);

      // Again, with RustDesk now taking the password: the done screen.
      for (const dir of [rig.STICK, rig.RUSTDESK_DIR]) {
        const file = path.join(dir, 'rdsim-behaviour.txt');
        if (fs.existsSync(file)) fs.writeFileSync(file, '');
      }
      const from = session.pageCalls.length;
      await button(page, 'Riprova').click();
      await session.waitForPageCall('done', { from, timeout: 120000 });
      await page.locator('#s-done.on').waitFor();
      await shot('done');
      await assertPageSize(page, session);
      for (const copy of ['id', 'password', 'all']) await assertUsable(page.locator(`[data-copy="${copy}"]`), `copy ${copy}`);
      const close = page.locator('#s-done').getByRole('button', { name: 'Chiudi', exact: true });
      await assertUsable(close, '"Chiudi"');
      // Closing without having copied the password asks first.
      await close.click();
      const anyway = page.locator('#d-row').getByRole('button', { name: 'Chiudi comunque', exact: true });
      await anyway.waitFor();
      await shot('close-question');
      await assertUsable(page.locator('#d-row').getByRole('button', { name: 'Torna indietro', exact: true }), '"Torna indietro"');
      await assertUsable(anyway, '"Chiudi comunque"');
      await anyway.click();
      assert.equal(await exitStatus(program), 0);
      pageIsClean(session);
    } finally {
      await rig.setScreen();
    }
  });
}

// The text size people set (Settings → Accessibility → Text size) on top of the screen's scale: the
// window grows with it as far as the work area allows, the page keeps its 540 × 640 CSS pixels drawn
// larger, and a change while the program runs fits the window again.
const TEXT_SIZES = [
  { dpi: 96, desktop: '1280x720', textScale: 150, then: 100 },
  { dpi: 120, desktop: '1920x1080', textScale: 125, then: 150 },
];

for (const screen of TEXT_SIZES) {
  test(`at ${screen.dpi} dpi with text at ${screen.textScale} %: the window grows with the text and the page keeps 540 × 640 CSS pixels`, async () => {
    const scenario = `text-${screen.textScale}-at-${screen.dpi}-dpi`;
    await rig.resetMachine();
    rig.prepareStick({ installer: true });
    await rig.setScreen(screen);
    try {
      const { session, page, program, shot } = await launch(scenario);
      const fitted = async (percent) => {
        const w = await rig.probeWindow();
        assert.equal(w.dpi, screen.dpi, 'the DPI Windows reports');
        assert.deepEqual(w.client, rig.fittedClient(screen.dpi, w.work, percent / 100),
          `client area at text ${percent} % on work area ${w.work}`);
        const scale = (screen.dpi / 96) * (percent / 100);
        assert.ok(Math.abs(session.layout.scale - scale) < 1e-9,
          `rasterization scale ${session.layout.scale}, not the DPI scale × the text scale ${scale}`);
        await assertPageSize(page, session);
        return w;
      };
      const w = await fitted(screen.textScale);
      assert.ok(w.client[1] > rig.fittedClient(screen.dpi, w.work)[1], 'larger than with text at 100 %');
      await shot('welcome');
      await assertUsable(startButton(page), 'the start button');

      await rig.setTextSize(screen.then);
      for (let i = 0; i < 100 && Math.abs(session.layout.scale - (screen.dpi / 96) * (screen.then / 100)) > 1e-9; i++) {
        await new Promise((r) => setTimeout(r, 100));
      }
      await fitted(screen.then);
      await shot(`text-${screen.then}`);
      await assertUsable(startButton(page), 'the start button');
      await rig.closeWindow();
      assert.equal(await exitStatus(program), 0);
      pageIsClean(session);
    } finally {
      await rig.setScreen();
    }
  });
}

// ---- What RustDesk's service gets, and what the done screen may claim -------------------------

// The administrator's own RustDesk folder (%APPDATA%\RustDesk\config) on the Linux side.
async function adminRustDeskFolder() {
  const r = await rig.wine(['cmd', '/c', 'echo %APPDATA%']);
  const u = await rig.wine(['winepath', '-u', r.stdout.trim()]);
  return path.join(u.stdout.trim(), 'RustDesk', 'config');
}

// RustDesk installed and registered with the ID server (the acceptance recorded in its
// RustDesk.toml), then told how to behave from its next start.
async function registeredRustDesk(behaviour = '') {
  await rig.resetMachine();
  await rig.preinstallRustDesk();
  for (let i = 0; i < 60 && !rig.rustDeskState().keyConfirmed; i++) await new Promise((r) => setTimeout(r, 250));
  assert.equal(rig.rustDeskState().keyConfirmed, true, 'registered before the run');
  fs.writeFileSync(path.join(rig.RUSTDESK_DIR, 'rdsim-behaviour.txt'), behaviour);
}

async function runToDone(scenario) {
  rig.prepareStick();
  const { session, page, program, shot } = await launch(scenario);
  await startButton(page).click();
  const done = await session.waitForPageCall('done', { timeout: 180000 });
  await page.locator('#s-done.on').waitFor();
  await shot('done');
  return { session, page, program, done };
}

async function closeDone({ session, page, program }) {
  await page.locator('[data-copy="password"]').click();
  await page.locator('[data-copy="password"].ok').waitFor();
  await page.locator('#s-done').getByRole('button', { name: 'Chiudi', exact: true }).click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
}

const LOCKING_OPTIONS = {
  whitelist: '10.9.9.9',
  'id-whitelist': '999999999',
  '2fa': 'JBSWY3DPEHPK3PXP',
  'allow-only-conn-window-open': 'Y',
  'direct-server': 'Y',
  'direct-access-port': '21999',
  'approve-mode': 'click',
  'stop-service': 'Y',
  'custom-rendezvous-server': 'altro.server.example',
};

test("the administrator's own RustDesk options never reach the service", async () => {
  await rig.resetMachine();
  await rig.preinstallRustDesk();
  const folder = await adminRustDeskFolder();
  fs.mkdirSync(folder, { recursive: true });
  const lines = Object.entries(LOCKING_OPTIONS).map(([k, v]) => `'${k}' = '${v}'`);
  fs.writeFileSync(path.join(folder, 'RustDesk2.toml'), `rendezvous_server = ''\n\n[options]\n${lines.join('\n')}\n`);
  const run = await runToDone('admin-options-stay-out');
  const { options } = rig.rustDeskState();
  for (const name of Object.keys(LOCKING_OPTIONS)) {
    if (name === 'custom-rendezvous-server') continue;
    assert.equal(options[name], undefined, `${name} reached the service: ${JSON.stringify(options)}`);
  }
  assert.equal(run.done.arg.reach, 'ok');
  await assertConfigured(run.done.arg.password);
  await closeDone(run);
});

// A service that hands its options over later than RustDesk's command waits (a second): the command
// sends the administrator's whole map with its one change. What that brought is taken out again.
test("a service slow to hand over its options keeps none of the administrator's", async () => {
  await rig.resetMachine();
  await rig.preinstallRustDesk();
  const folder = await adminRustDeskFolder();
  fs.mkdirSync(folder, { recursive: true });
  try {
    fs.writeFileSync(path.join(folder, 'RustDesk2.toml'), "rendezvous_server = ''\n\n[options]\nwhitelist = '10.9.9.9'\n");
    fs.writeFileSync(path.join(rig.RUSTDESK_DIR, 'rdsim-behaviour.txt'), 'options_reply_ms = 1500\n');
    const run = await runToDone('late-options');
    assert.equal(rig.rustDeskState().options.whitelist, undefined, 'whitelist stayed in the service');
    const log = rig.readLog();
    assert.match(log, /opzione whitelist cambiata nel servizio oltre a [a-z-]+ \(dal profilo dell'amministratore\): la rimetto/);
    assert.ok(!log.includes('10.9.9.9'), 'the value reached the log');
    assert.equal(run.done.arg.reach, 'ok');
    await assertConfigured(run.done.arg.password);
    await closeDone(run);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// RustDesk's .exe installer copied the administrator's own RustDesk2.toml into the service's (its
// temporary --import-config service); its Windows Installer package does not: nothing of it
// reaches the service.
test("installing RustDesk takes nothing from the administrator's own RustDesk profile", async () => {
  await rig.resetMachine();
  const folder = await adminRustDeskFolder();
  fs.mkdirSync(folder, { recursive: true });
  try {
    const lines = Object.entries(LOCKING_OPTIONS).map(([k, v]) => `'${k}' = '${v}'`);
    fs.writeFileSync(
      path.join(folder, 'RustDesk2.toml'),
      "rendezvous_server = 'altro.server.example:21116'\nnat_type = 1\nunlock_pin = '00pinpin'\n" +
        "trusted_devices = '00trusted'\n\n[socks]\nproxy = 'proxy.example:1080'\n\n" +
        `[options]\n${lines.join('\n')}\n`,
    );
    rig.prepareStick({ installer: true });
    const { session, page, program, shot } = await launch('install-admin-profile-stays-out');
    await installUnsignedAnyway(session, page);
    const done = await session.waitForPageCall('done', { timeout: 180000 });
    await page.locator('#s-done.on').waitFor();
    await shot('done');
    const calls = fs.readFileSync(path.join(rig.SIM_STATE, 'config', 'rdsim-calls.log'), 'utf8');
    assert.doesNotMatch(calls, /import-config/, "the installer imported the administrator's file");
    const { options } = rig.rustDeskState();
    for (const name of Object.keys(LOCKING_OPTIONS)) {
      if (name === 'custom-rendezvous-server') continue;
      assert.equal(options[name], undefined, `${name} reached the service: ${JSON.stringify(options)}`);
    }
    const file = fs.readFileSync(path.join(rig.SIM_STATE, 'config', 'RustDesk2.toml'), 'utf8');
    for (const text of ['altro.server.example', 'proxy.example', '00pinpin', '00trusted']) {
      assert.ok(!file.includes(text), `${text} is in the service's file:\n${file}`);
    }
    const log = rig.readLog();
    for (const name of ['whitelist', 'id-whitelist', '2fa']) {
      assert.ok(!log.includes(LOCKING_OPTIONS[name]), `the value of ${name} reached the log`);
    }
    assert.equal(done.arg.reach, 'ok');
    await assertConfigured(done.arg.password);
    await closeDone({ session, page, program });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// The administrator's RustDesk.toml (an earlier portable RustDesk's, with a permanent password): a
// run that fails after the service step, before its own password is set, leaves the service
// holding no password of the administrator's.
test("a run failing before its password leaves the administrator's own RustDesk password out of the service", async () => {
  await rig.resetMachine();
  const folder = await adminRustDeskFolder();
  fs.mkdirSync(folder, { recursive: true });
  try {
    fs.writeFileSync(
      path.join(folder, 'RustDesk.toml'),
      "id = '555000111'\npassword = 'segreto-admin'\nsalt = 'salesale'\nkey_pair = [[1, 2], [3, 4]]\n",
    );
    rig.prepareStick({ installer: true, behaviour: 'refuse = settings\n' });
    const { session, page, program, shot } = await launch('install-admin-password-stays-out');
    await installUnsignedAnyway(session, page);
    const fail = await session.waitForPageCall('fail', { timeout: 180000 });
    assert.equal(fail.arg.step, 'server');
    await page.locator('#p-ptext').filter({ hasText: fail.arg.message }).waitFor();
    await shot('failure');
    const calls = fs.readFileSync(path.join(rig.SIM_STATE, 'config', 'rdsim-calls.log'), 'utf8');
    assert.doesNotMatch(calls, /import-config/, "the installer imported the administrator's file");
    const state = rig.rustDeskState();
    assert.notEqual(state.password, 'segreto-admin', "the administrator's password opens the service");
    assert.equal(state.password ?? '', '', 'the service holds no permanent password');
    assert.notEqual(state.id, '555000111', "the administrator's ID");
    const file = fs.readFileSync(path.join(rig.SIM_STATE, 'config', 'RustDesk.toml'), 'utf8');
    assert.ok(!file.includes('salesale'), `the administrator's salt is in the service's file:\n${file}`);
    const log = rig.readLog();
    assert.ok(!log.includes('segreto-admin'), 'the password reached the log');
    await button(page, 'Chiudi').click();
    assert.equal(await exitStatus(program), 0);
    pageIsClean(session);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test("a program serving RustDesk's pipe in its place gets no password, and the run says why", async () => {
  await registeredRustDesk('pipe_squatter = 1\n');
  rig.prepareStick();
  const { session, page, program, shot } = await launch('pipe-squatter');
  await startButton(page).click();
  const fail = await session.waitForPageCall('fail', { timeout: 180000 });
  await page.locator('#p-ptext').filter({ hasText: fail.arg.message }).waitFor();
  await shot('failure');
  assert.match(fail.arg.message, /^Un altro programma risponde al posto di RustDesk su questo computer/);
  assert.match(rig.readLog(), /la pipe di RustDesk è servita da un altro programma: ".*rdsim-squatter\\\\rustdesk\.exe"/);
  const calls = fs.readFileSync(path.join(rig.SIM_STATE, 'config', 'rdsim-calls.log'), 'utf8');
  assert.doesNotMatch(calls, /squatter: (password|set-options)/, 'nothing was sent to the squatter');
  assert.doesNotMatch(calls, /rustdesk --password/, 'no password command ran');
  await button(page, 'Chiudi').click();
  assert.equal(await exitStatus(program), 0);
  pageIsClean(session);
});

// Anyone may add instances to RustDesk's pipe: one look at a connection says nothing of the next.
test("a program joining RustDesk's pipe once RustDesk serves it gets no password, or the run stops naming it", async () => {
  await registeredRustDesk('pipe_squatter = late\n');
  rig.prepareStick();
  const { session, page, program, shot } = await launch('pipe-squatter-late');
  await startButton(page).click();
  let end;
  for (let i = 0; i < 720 && !end; i++) {
    end = session.pageCalls.find((c) => c.fn === 'fail' || c.fn === 'done');
    if (!end) await new Promise((r) => setTimeout(r, 250));
  }
  assert.ok(end, 'the run ended');
  await shot(end.fn);
  const calls = fs.readFileSync(path.join(rig.SIM_STATE, 'config', 'rdsim-calls.log'), 'utf8');
  const log = rig.readLog();
  const pids = fs.readFileSync(path.join(rig.SIM_STATE, 'config', 'rdsim-tray-pids.txt'), 'utf8');
  const squatter = /squatter (\d+)/.exec(pids)?.[1];
  assert.ok(squatter, `the squatter ran:\n${pids}`);
  if (end.fn === 'done') {
    assert.doesNotMatch(calls, /squatter: password/, 'a password reached the other program');
    assert.equal(end.arg.password, rig.rustDeskState().password, 'done with a password the service does not hold');
    await page.locator('#s-done.on').waitFor();
    await closeDone({ session, page, program });
  } else {
    assert.match(end.arg.message, /^Un altro programma risponde al posto di RustDesk su questo computer/);
    assert.match(
      log,
      new RegExp(`la pipe di RustDesk è servita da un altro programma: ".*rdsim-squatter\\\\\\\\rustdesk\\.exe" \\(processo ${squatter}`),
    );
    await page.locator('#p-ptext').filter({ hasText: end.arg.message }).waitFor();
    await button(page, 'Chiudi').click();
    assert.equal(await exitStatus(program), 0);
    pageIsClean(session);
  }
});

test('an acceptance recorded before this run does not count: the ID server now out of reach is said so', async () => {
  await registeredRustDesk('registration = never\n');
  const run = await runToDone('old-acceptance');
  assert.equal(run.done.arg.reach, 'no');
  assert.match(run.done.arg.reachText, /^Non ancora collegato al server Darvia/);
  assert.equal((await rowStates(run.page)).final, 'warn');
  assert.equal(rig.rustDeskState().keyConfirmed, false, 'the old acceptance was removed');
  await closeDone(run);
});

test('RustDesk takes a new ID at its registration: the done screen shows the new one', async () => {
  // The server answers 8 s after the service starts, so that the program's first ID question after
  // its last restart comes before the answer even on a loaded machine.
  await registeredRustDesk('registration = uuid_mismatch\nregistration_ms = 8000\n');
  const run = await runToDone('id-changes');
  const { id } = rig.rustDeskState();
  assert.notEqual(id, ID, 'the simulator took a new ID');
  assert.equal(run.done.arg.id, id);
  assert.equal((await run.page.locator('#r-id').textContent()).replace(/\s/g, ''), id);
  assert.match(rig.readLog(), new RegExp(`l'ID di RustDesk è cambiato durante la registrazione: ${ID} -> ${id}`));
  assert.equal(run.done.arg.reach, 'ok');
  await closeDone(run);
});
