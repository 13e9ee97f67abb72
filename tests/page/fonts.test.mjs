// The page's fonts are cut to the characters the page can show: every one of those must be in
// both fonts as the program ships them (the assembled page's inline WOFF2 files, read with
// fonttools' ttx). What the page can show: everything the page itself holds (its texts, the
// script's messages, the contact line filled in by the build), what the host sends into it (the
// texts in the program's sources), the server host from the deployment settings, and for what
// only comes at run time (the computer's name, the ID, the password) all of printable ASCII and
// the letters of Latin-1.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { pageHtml } from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// The code points that a font's character map covers.
function coverage(woff2) {
  const dir = mkdtempSync(join(tmpdir(), 'darvia-font-'));
  try {
    const font = join(dir, 'font.woff2');
    writeFileSync(font, woff2);
    const xml = execFileSync('ttx', ['-q', '-t', 'cmap', '-o', '-', font], { encoding: 'utf8' });
    return new Set([...xml.matchAll(/<map code="0x([0-9a-f]+)"/g)].map((m) => parseInt(m[1], 16)));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The fonts as the page carries them, by family.
function inlineFonts(html) {
  const fonts = {};
  for (const m of html.matchAll(/@font-face\{font-family:'([^']+)';src:url\(data:font\/woff2;base64,([A-Za-z0-9+/=]+)\)/g)) {
    fonts[m[1]] = Buffer.from(m[2], 'base64');
  }
  return fonts;
}

// The text of string literals in the program's C++ sources (comments left out): what the host
// writes into the page comes from these.
function hostTexts() {
  const texts = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.(cpp|h)$/.test(name)) {
        const code = readFileSync(path, 'utf8').replace(/\/\/[^\n]*/g, '');
        for (const m of code.matchAll(/"((?:[^"\\\n]|\\.)*)"/g)) texts.push(m[1]);
      }
    }
  };
  for (const folder of ['core', 'app', 'bridge', 'pipeline', 'acquire', 'rustdesk', 'clipboard', 'platform']) {
    walk(join(root, folder));
  }
  return texts.join('\n');
}

// The values of the deployment settings the page shows: the contact line and the server host.
function settingsTexts() {
  const file = process.env.DARVIA_SETTINGS_FILE || join(root, 'settings', 'deployment.conf');
  const values = {};
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const m = line.match(/^\s*(\w+)\s*=\s*(.*?)\s*$/);
    if (m) values[m[1]] = m[2];
  }
  return [values.contactLine ?? '', values.serverHost ?? ''].join('\n');
}

const printableAscii = String.fromCharCode(...Array.from({ length: 95 }, (_, i) => 0x20 + i));
const latin1Letters = String.fromCharCode(...Array.from({ length: 0x60 }, (_, i) => 0xa0 + i)).replace(/\P{L}/gu, '');

// Characters no font draws: line ends and other controls.
const drawn = (c) => !/[\p{Cc}\p{Cf}]/u.test(c);

function missing(font, text) {
  return [...new Set(text)].filter((c) => drawn(c) && !font.has(c.codePointAt(0)));
}

const fonts = Object.fromEntries(Object.entries(inlineFonts(pageHtml)).map(([family, data]) => [family, coverage(data)]));
const pageText = pageHtml.replace(/data:font\/woff2;base64,[A-Za-z0-9+/=]+/g, '');

test('the page carries its two fonts inline', () => {
  assert.deepEqual(Object.keys(fonts).sort(), ['Geist', 'Geist Mono']);
});

for (const [what, text] of [
  ['printable ASCII and the letters of Latin-1', printableAscii + latin1Letters],
  ['every character of the page', pageText],
  ['the texts the host sends', hostTexts()],
  ['the contact line and the server host', settingsTexts()],
]) {
  test(`both fonts have a glyph for ${what}`, () => {
    assert.ok(latin1Letters.length === 65 && text.length > 0);
    for (const [family, font] of Object.entries(fonts)) {
      const lacking = missing(font, text);
      assert.deepEqual(lacking, [], `${family} lacks ${lacking.map((c) => `${c} (U+${c.codePointAt(0).toString(16).toUpperCase()})`).join(', ')}`);
    }
  });
}

// The style sheet draws one character of its own: the ellipsis at the end of a text it cuts
// (text-overflow: ellipsis). Drawn from a fallback font it would stand out in the row.
test('both fonts have the ellipsis the style sheet draws at the end of a cut text', () => {
  const cuts = (pageText.match(/text-overflow\s*:\s*ellipsis/g) ?? []).length;
  for (const [family, font] of Object.entries(fonts)) {
    if (cuts > 0) assert.ok(font.has(0x2026), `${family} lacks … (U+2026), drawn by ${cuts} text-overflow rule(s)`);
  }
});

// The cut fonts draw what the page shows exactly as the whole fonts do: the page's texts and every
// character the cut keeps, at each weight the page uses, rendered with each pair of fonts in turn
// and compared pixel for pixel (as PNG bytes) at device scales 1 and 1.5. Left out: the ordinal
// indicators and the micro sign (ª º µ), the same outlines placed a fraction of a pixel apart by
// the cut (they can only come from a computer's name).
test('the cut fonts draw the page exactly as the whole fonts', async () => {
  const whole = (name) => readFileSync(join(root, 'page', 'fonts', name)).toString('base64');
  const face = (family, weight, data) =>
    `@font-face{font-family:'${family}';src:url(data:font/woff2;base64,${data}) format('woff2');font-weight:${weight}}`;
  const shipped = inlineFonts(pageHtml);
  const body = pageHtml.slice(pageHtml.indexOf('<body'), pageHtml.indexOf('<script'));
  const texts = body.replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ').trim();
  const kept = [...new Set(printableAscii + latin1Letters + pageText)].filter((c) => drawn(c) && !'ªºµ'.includes(c)).join('');
  const lines = [];
  for (const weight of [100, 300, 400, 500]) {
    for (const size of [12, 24, 42]) lines.push(['Geist', weight, size]);
  }
  lines.push(['Geist Mono', 400, 12], ['Geist Mono', 400, 27]);
  const html = (faces) =>
    `<!doctype html><html><head><meta charset="utf-8"><style>${faces}body{margin:8px;width:1200px;` +
    '-webkit-font-smoothing:antialiased}p{margin:0 0 4px;overflow-wrap:anywhere}</style></head><body>' +
    lines
      .map(([family, weight, size]) => `<p style="font-family:'${family}';font-weight:${weight};font-size:${size}px">` +
        `${escapeHtml(texts)} ${escapeHtml(kept)}</p>`)
      .join('') +
    '</body></html>';
  const browser = await chromium.launch({
    executablePath: process.env.DARVIA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu'],
  });
  try {
    for (const scale of [1, 1.5]) {
      const shots = [];
      for (const faces of [
        face('Geist', '100 900', whole('Geist-Variable.woff2')) + face('Geist Mono', '100 900', whole('GeistMono-Variable.woff2')),
        face('Geist', '100 900', shipped.Geist.toString('base64')) + face('Geist Mono', '100 900', shipped['Geist Mono'].toString('base64')),
      ]) {
        const context = await browser.newContext({ viewport: { width: 1216, height: 800 }, deviceScaleFactor: scale });
        const page = await context.newPage();
        await page.setContent(html(faces));
        await page.evaluate(() => document.fonts.ready);
        shots.push(await page.screenshot({ fullPage: true }));
        await context.close();
      }
      assert.ok(shots[0].equals(shots[1]), `at device scale ${scale} the cut fonts draw differently`);
    }
  } finally {
    await browser.close();
  }
});

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}
