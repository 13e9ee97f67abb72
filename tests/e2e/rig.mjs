// The Wine side of the end-to-end rig: one prefix (made and served by run.sh), the stand-in engine
// installed in it as a per-machine WebView2 runtime, the shipped program started from a folder of
// its own (as from a USB stick), the RustDesk simulator, and the helper programs that look at the
// machine as another program would (window_probe, clipboard_peer).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(here, '..', '..');

function need(name) {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set (tests/e2e/run.sh sets it)`);
  return v;
}

export const PREFIX = need('DARVIA_E2E_PREFIX');
export const EXE = need('DARVIA_E2E_EXE'); // dist/DarviaAssistenza.exe
export const FIXTURES = need('DARVIA_E2E_FIXTURES'); // <win-test build>/bin
export const OUT = need('DARVIA_E2E_OUT'); // screenshots and records

const WINE = '/usr/lib/wine/wine64';
export const RUNTIME_VERSION = '120.0.2210.91';
const CLIENT_KEY = 'HKLM\\SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
export const TITLE = 'Darvia · Assistenza remota';
// The installer the program takes (RustDesk's Windows Installer package), and the simulator's .exe
// installer, which installs RustDesk beforehand.
export const INSTALLER = 'rustdesk-1.3.9-x86_64.msi';
const SETUP_EXE = 'rustdesk-1.3.9-x86_64.exe';

export const driveC = (...parts) => path.join(PREFIX, 'drive_c', ...parts);
export const STICK = driveC('Chiavetta'); // the program's own folder
export const STICK_WIN = 'C:\\Chiavetta';
export const RUSTDESK_DIR = driveC('Program Files', 'RustDesk');
// A folder chosen in RustDesk's install dialog, outside Program Files.
export const OTHER_RUSTDESK_DIR = driveC('Strumenti', 'RustDesk');
export const OTHER_RUSTDESK_DIR_WIN = 'C:\\Strumenti\\RustDesk';
const UNINSTALL_KEY = 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RustDesk';
export const LOG_FILE = driveC('ProgramData', 'Darvia', 'installazione-assistenza.log');
export const LOG_FILE_WIN = 'C:\\ProgramData\\Darvia\\installazione-assistenza.log';
// Where RustDesk's .exe installer unpacks itself: the administrator's own LocalAppData.
export const UNPACKED = driveC('users', os.userInfo().username, 'AppData', 'Local', 'rustdesk');
export const SIM_STATE = driveC('windows', 'ServiceProfiles', 'LocalService', 'AppData', 'Roaming', 'RustDesk');
const RUNTIME_DLL = driveC(
  'Program Files (x86)', 'Microsoft', 'EdgeWebView', 'Application', RUNTIME_VERSION, 'EBWebView', 'x64',
  'EmbeddedBrowserWebView.dll');

export function wineEnv(extra = {}) {
  return { ...process.env, WINEPREFIX: PREFIX, WINEDEBUG: '-all', ...extra };
}

// Calls done(code) once the process has ended and its output has been read: when its output
// closes, or shortly after it exits. Programs it leaves running (RustDesk's tray, started by the
// installer) inherit its output and may hold it open for good.
function onEnd(child, done) {
  let ended = false;
  const finish = (code) => {
    if (ended) return;
    ended = true;
    done(code);
  };
  child.on('close', (code) => finish(code));
  child.on('exit', (code) => setTimeout(() => finish(code), 500));
}

// Runs a Windows program to its end: {code, stdout, stderr}. Killed (and failed) after `timeout`.
export function wine(args, { env = {}, timeout = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(WINE, args, { env: wineEnv(env), stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`${args.join(' ')}: still running after ${timeout} ms`));
    }, timeout);
    child.on('error', reject);
    onEnd(child, (code) => {
      clearTimeout(timer);
      resolve({ code, stdout, stderr });
    });
  });
}

async function probe(...args) {
  const run = () => wine([path.join(FIXTURES, 'webview_bridge', 'window_probe.exe'), ...args], { timeout: 90000 });
  let r = await run();
  // Listing or ending processes always answers: a start that Wine itself failed on a loaded machine
  // (no answer at all) is tried once more.
  if (r.code !== 0 && r.stdout === '' && (args[0] === 'kill' || args[0] === 'procs')) r = await run();
  if (r.code !== 0) throw new Error(`window_probe ${args.join(' ')}: exit ${r.code} ${r.stderr}`);
  return JSON.parse(r.stdout);
}
export const probeWindow = (seconds = 30) => probe('window', String(seconds));
// The sizes of the icons that the X window showing `xid` carries ("32x32", ...), as a window
// manager reads them from _NET_WM_ICON.
export function windowIconSizes(xid) {
  const out = execFileSync('xprop', ['-id', String(xid), '_NET_WM_ICON'], { encoding: 'utf8', maxBuffer: 1 << 26 });
  return [...out.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`);
}
export const closeWindow = (seconds = 30) => probe('close', String(seconds));
// The user changes the text size (a percentage) while the program runs.
export const setTextSize = (percent, seconds = 30) => probe('textsize', String(percent), String(seconds));
export const readMessageBox = (seconds = 30, button = 'ok') => probe('msgbox', TITLE, String(seconds), button);
// The program's own box that must confirm running an installer whose signature did not verify.
export const CONFIRM_TITLE = 'Darvia · Conferma installazione';
export const answerConfirmation = (button, seconds = 60) => probe('msgbox', CONFIRM_TITLE, String(seconds), button);
export const processes = async (exe) => (await probe('procs', exe)).processes;
export const endProcesses = (exe) => probe('kill', exe);

// What another program finds on the clipboard: [{format, bytes}].
export async function readClipboard() {
  const r = await wine([path.join(FIXTURES, 'clipboard_peer.exe'), 'read'], { timeout: 30000 });
  if (r.code !== 0) throw new Error(`clipboard_peer read: exit ${r.code}`);
  if (r.stdout.trim() === 'empty') return [];
  return r.stdout
    .trim()
    .split(/\r?\n/)
    .map((line) => {
      const [format, , hex = ''] = line.split(' ');
      return { format, bytes: Buffer.from(hex, 'hex') };
    });
}

export function clipboardText(formats) {
  const text = formats.find((f) => f.format === '13'); // CF_UNICODETEXT
  return text ? text.bytes.toString('utf16le').replace(/\0+$/, '') : null;
}

// The stand-in engine as the per-machine runtime: the DLL in its versioned folder and the
// version where EdgeUpdate records it.
export async function installRuntime() {
  fs.mkdirSync(path.dirname(RUNTIME_DLL), { recursive: true });
  fs.copyFileSync(path.join(FIXTURES, 'webview_bridge', 'EmbeddedBrowserWebView.dll'), RUNTIME_DLL);
  const r = await wine(['reg', 'add', CLIENT_KEY, '/v', 'pv', '/t', 'REG_SZ', '/d', RUNTIME_VERSION, '/f']);
  if (r.code !== 0) throw new Error(`reg add: exit ${r.code} ${r.stderr}`);
}

export async function removeRuntime() {
  await wine(['reg', 'delete', CLIENT_KEY, '/f']);
  fs.rmSync(path.dirname(path.dirname(path.dirname(RUNTIME_DLL))), { recursive: true, force: true });
}

// A runtime installed for the signed-in user alone, as the WebView2 bootstrapper started without
// elevation leaves it: its version where EdgeUpdate records it for the user.
const USER_CLIENT_KEY = CLIENT_KEY.replace(/^HKLM\\/, 'HKCU\\');
export async function recordUserRuntime() {
  const r = await wine(['reg', 'add', USER_CLIENT_KEY, '/v', 'pv', '/t', 'REG_SZ', '/d', RUNTIME_VERSION, '/f']);
  if (r.code !== 0) throw new Error(`reg add: exit ${r.code} ${r.stderr}`);
}
export async function forgetUserRuntime() {
  await wine(['reg', 'delete', USER_CLIENT_KEY, '/f']);
}

// The engine's data folder: in the program's own folder under ProgramData, named for the logon
// session (Wine's desktop is session 1).
export async function dataFolder() {
  return driveC('ProgramData', 'Darvia', 'DarviaAssistenza-WebView-1');
}

// The simulator's behaviour file for the installer, as the program's children see it: the program
// runs a copy of the installer from a protected folder of its own and gives it only the machine's
// variables, so the copy finds the file through the machine's RDSIM_BEHAVIOUR (set in the prefix's
// registry) rather than beside itself.
const MACHINE_ENVIRONMENT = 'HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment';
function setMachineBehaviour(file) {
  const args = file
    ? ['reg', 'add', MACHINE_ENVIRONMENT, '/v', 'RDSIM_BEHAVIOUR', '/t', 'REG_SZ', '/d', file, '/f']
    : ['reg', 'delete', MACHINE_ENVIRONMENT, '/v', 'RDSIM_BEHAVIOUR', '/f'];
  try {
    execFileSync(WINE, args, { env: wineEnv(), stdio: 'ignore', timeout: 60000 });
  } catch (e) {
    if (file) throw e;  // removing a value that is not there fails, and that is fine
  }
}

// The simulator's installer signed by "Purslane Test Signer" (tests/pipeline/sign_installer.sh, built
// with the win-test preset) and the test root it chains to.
const SIGNED_INSTALLER = path.join(FIXTURES, 'pipeline-signed', INSTALLER);
const SIGNING_ROOT = path.join(FIXTURES, '..', 'pipeline-signing', 'root.der');

// Trusts the signing test root in the machine's Root store of the prefix, or takes it out again.
export async function trustSigningRoot(add) {
  const der = 'Z:' + SIGNING_ROOT.replaceAll('/', '\\');
  const r = await wine([path.join(FIXTURES, 'trust_root.exe'), add ? 'add' : 'remove', der]);
  if (r.code !== 0) throw new Error(`trust_root ${add ? 'add' : 'remove'}: exit ${r.code} ${r.stderr}`);
}

// The program's folder: the shipped exe and, when asked, the simulator's installer beside it
// (installer 'signed': its signed copy), with the simulator's behaviour file next to the installer.
export function prepareStick({ installer = false, behaviour = '' } = {}) {
  fs.rmSync(STICK, { recursive: true, force: true });
  fs.mkdirSync(STICK, { recursive: true });
  fs.copyFileSync(EXE, path.join(STICK, 'DarviaAssistenza.exe'));
  let stickBehaviour = '';
  if (installer) {
    const from = installer === 'signed' ? SIGNED_INSTALLER : path.join(FIXTURES, 'rdsim', INSTALLER);
    fs.copyFileSync(from, path.join(STICK, INSTALLER));
    if (behaviour) {
      fs.writeFileSync(path.join(STICK, 'rdsim-behaviour.txt'), behaviour);
      stickBehaviour = `${STICK_WIN}\\rdsim-behaviour.txt`;
    }
  }
  setMachineBehaviour(stickBehaviour);
}

// RustDesk installed before the program runs, by the simulator's own installer; with `folder`
// (Windows form), into that folder, as after a person chose it in RustDesk's install dialog (the
// installer reinstalls where RustDesk's uninstall key says).
export async function preinstallRustDesk({ folder = '' } = {}) {
  if (folder) {
    const k = await wine(['reg', 'add', UNINSTALL_KEY, '/v', 'InstallLocation', '/t', 'REG_SZ', '/d', folder, '/f']);
    if (k.code !== 0) throw new Error(`reg add: exit ${k.code} ${k.stderr}`);
  }
  const dir = folder === OTHER_RUSTDESK_DIR_WIN ? OTHER_RUSTDESK_DIR : RUSTDESK_DIR;
  const r = await wine([path.join(FIXTURES, 'rdsim', SETUP_EXE), '--silent-install'], { timeout: 60000 });
  if (r.code !== 0) throw new Error(`simulator installer: exit ${r.code}`);
  // The installer is a wrapper that exits at once: done when RustDesk's own service is there.
  for (let i = 0; i < 120; i++) {
    const command = await serviceImagePath('RustDesk');
    if (fs.existsSync(path.join(dir, 'rustdesk.exe')) && command?.endsWith('--service')) return;
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  throw new Error('simulator not installed');
}

// Back to a machine without RustDesk, without the program's files, and without processes left
// by an earlier scenario (the program, Notepad, installers, RustDesk's tray or service).
export async function resetMachine() {
  for (const exe of ['DarviaAssistenza.exe', 'notepad.exe', 'msiexec.exe', SETUP_EXE]) await endProcesses(exe);
  await wine([path.join(FIXTURES, 'rdsim', 'rustdesk.exe'), '--rdsim-uninstall'], { timeout: 60000 });
  await endProcesses('rustdesk.exe');
  fs.rmSync(RUSTDESK_DIR, { recursive: true, force: true });
  fs.rmSync(path.dirname(OTHER_RUSTDESK_DIR), { recursive: true, force: true });
  fs.rmSync(SIM_STATE, { recursive: true, force: true });
  fs.rmSync(driveC('ProgramData', 'Darvia'), { recursive: true, force: true });
  fs.rmSync(await dataFolder(), { recursive: true, force: true });
  fs.rmSync(STICK, { recursive: true, force: true });
  fs.rmSync(UNPACKED, { recursive: true, force: true });
}

// Starts the program from its folder, engine bridged to `bridge`. Resolves `exited` with its
// exit status.
export function startProgram(bridge, { timeout = 240000 } = {}) {
  const child = spawn(WINE, [`${STICK_WIN}\\DarviaAssistenza.exe`], {
    env: wineEnv({ DARVIA_WEBVIEW_BRIDGE: bridge.address }),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the program still ran after ${timeout} ms`));
    }, timeout);
    child.on('error', reject);
    onEnd(child, (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
  exited.catch(() => {});
  return { child, exited, output: () => output };
}

// The screen the next programs start on: the DPI Windows reports (LogPixels, as the display
// settings' scale sets it), the user's text size (a percentage) and, when given, a virtual desktop of that size ("1366x768") whose work
// area is the whole desktop; without one, Wine's own screen. Read when a program starts.
export async function setScreen({ dpi = 96, desktop = null, textScale = 100 } = {}) {
  const reg = async (...args) => {
    const r = await wine(['reg', ...args]);
    if (r.code !== 0 && args[0] !== 'delete') throw new Error(`reg ${args.join(' ')}: exit ${r.code} ${r.stderr}`);
  };
  await reg('add', 'HKCU\\Control Panel\\Desktop', '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', String(dpi), '/f');
  // The text size (Settings → Accessibility → Text size), where Windows keeps it; none is 100 %.
  if (textScale !== 100) {
    await reg('add', 'HKCU\\Software\\Microsoft\\Accessibility', '/v', 'TextScaleFactor', '/t', 'REG_DWORD', '/d',
      String(textScale), '/f');
  } else {
    await reg('delete', 'HKCU\\Software\\Microsoft\\Accessibility', '/v', 'TextScaleFactor', '/f');
  }
  if (desktop) {
    await reg('add', 'HKCU\\Software\\Wine\\Explorer\\Desktops', '/v', 'Default', '/t', 'REG_SZ', '/d', desktop, '/f');
    await reg('add', 'HKCU\\Software\\Wine\\Explorer', '/v', 'Desktop', '/t', 'REG_SZ', '/d', 'Default', '/f');
  } else {
    await reg('delete', 'HKCU\\Software\\Wine\\Explorer', '/v', 'Desktop', '/f');
  }
  // A desktop keeps the DPI it started with: a new session of the server (as after signing in
  // again) takes the new settings. Nothing of a scenario runs across this.
  const server = (...args) => execFileSync('wineserver', args, { env: wineEnv(), stdio: 'ignore' });
  server('-k');
  try {
    server('-w');
  } catch {
    // already gone
  }
  server('-p');
  // Wine's own background programs start now, with no output of ours to hold open.
  execFileSync(WINE, ['cmd', '/c', 'exit'], { env: wineEnv(), stdio: 'ignore', timeout: 60000 });
}

// The client size the program fits its window to for a work area `work` ([l, t, r, b]) at `dpi`
// and the text scale factor `text`: the page's 540 × 640 scaled to the DPI and the text size,
// shrunk to the work area's height less a margin (at the DPI's scale).
export function fittedClient(dpi, work, text = 1) {
  let s = (dpi / 96) * text;
  const avail = work[3] - work[1] - 60 * (dpi / 96);
  if (avail > 0 && s * 640 > avail) s = avail / 640;
  return [Math.trunc(540 * s), Math.trunc(s * 640)];
}

export function readLog() {
  return fs.existsSync(LOG_FILE) ? fs.readFileSync(LOG_FILE, 'utf8') : null;
}

// Every file in the prefix changed since `since` (ms) that holds `secret` (as UTF-8 or UTF-16),
// outside the folders listed in `except`.
export function filesHolding(secret, since, except = []) {
  const needles = [Buffer.from(secret, 'utf8'), Buffer.from(secret, 'utf16le')];
  const found = [];
  const walk = (dir) => {
    let entries;
    try {
      entries = fs.readdirSync(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const e of entries) {
      const p = path.join(dir, e.name);
      if (except.some((x) => p === x || p.startsWith(x + path.sep))) continue;
      if (e.isDirectory()) walk(p);
      else if (e.isFile()) {
        let st;
        try {
          st = fs.statSync(p);
        } catch {
          continue;
        }
        if (st.mtimeMs < since) continue;
        const data = fs.readFileSync(p);
        if (needles.some((n) => data.includes(n))) found.push(p);
      }
    }
  };
  walk(PREFIX);
  return found;
}

// Screenshots of one scenario, numbered in order, under OUT/<scenario>/. With the page's DevTools
// session (`cdp`), in the device pixels the engine draws (the window's client area), else in CSS
// pixels.
// `page` and `cdp` may be functions that give the current ones (a page replaced after its browser
// failed).
export function shooter(pageOf, scenario, cdpOf = null) {
  let n = 0;
  const dir = path.join(OUT, scenario);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return async (name) => {
    n += 1;
    const page = typeof pageOf === 'function' ? pageOf() : pageOf;
    const cdp = typeof cdpOf === 'function' ? cdpOf() : cdpOf;
    // Screens change by transitions: shoot once they have settled.
    await page
      .waitForFunction(() => document.getAnimations().every((a) => !(a instanceof CSSTransition) || a.playState === 'finished'), null, { timeout: 5000 })
      .catch(() => {});
    const file = path.join(dir, `${String(n).padStart(2, '0')}-${name}.png`);
    if (cdp) {
      const shot = await cdp.send('Page.captureScreenshot', { format: 'png' });
      fs.writeFileSync(file, Buffer.from(shot.data, 'base64'));
    } else {
      await page.screenshot({ path: file });
    }
    return file;
  };
}

// The deployment settings the program was built with (settings/deployment.conf).
export function deployment() {
  const text = fs.readFileSync(path.join(ROOT, 'settings', 'deployment.conf'), 'utf8');
  return Object.fromEntries(
    text
      .split(/\r?\n/)
      .filter((l) => /^\s*\w+\s*=/.test(l))
      .map((l) => {
        const at = l.indexOf('=');
        return [l.slice(0, at).trim(), l.slice(at + 1).trim()];
      }));
}

// What the simulated RustDesk holds on disk: its server, its options and its password.
// RustDesk's service's own files (in the local-service account's profile), read with Python's
// TOML parser: RustDesk writes single-quoted strings.
// The trays the simulator noted, in the order they started (the installer's first).
export function trayPids() {
  const file = path.join(SIM_STATE, 'config', 'rdsim-tray-pids.txt');
  if (!fs.existsSync(file)) return [];
  return [...fs.readFileSync(file, 'utf8').matchAll(/^tray (\d+)/gm)].map((m) => Number(m[1]));
}

export function rustDeskState() {
  const read = (file) => {
    const p = path.join(SIM_STATE, 'config', file);
    if (!fs.existsSync(p)) return {};
    const script = 'import json, sys, tomllib\nprint(json.dumps(tomllib.load(open(sys.argv[1], "rb"))))';
    return JSON.parse(execFileSync('python3', ['-c', script, p], { encoding: 'utf8' }));
  };
  const options = read('RustDesk2.toml');
  const main = read('RustDesk.toml');
  return {
    rendezvous: options.rendezvous_server,
    options: options.options ?? {},
    password: main.password,
    id: main.id,
    // The ID server's acceptance as the service records it.
    keyConfirmed: main.key_confirmed === true,
    keysConfirmed: main.keys_confirmed ?? {},
  };
}

// The command line the service manager starts for a Windows service, or null.
export async function serviceImagePath(name) {
  const r = await wine(['reg', 'query', `HKLM\\System\\CurrentControlSet\\Services\\${name}`, '/v', 'ImagePath']);
  const m = /REG_(?:EXPAND_)?SZ\s+(.+?)\s*$/m.exec(r.stdout);
  return m ? m[1] : null;
}

// The start type of a Windows service as the registry records it (2: automatic), or null.
export async function serviceStartType(name) {
  const r = await wine(['reg', 'query', `HKLM\\System\\CurrentControlSet\\Services\\${name}`, '/v', 'Start']);
  const m = /REG_DWORD\s+0x([0-9a-f]+)/i.exec(r.stdout);
  return m ? parseInt(m[1], 16) : null;
}
