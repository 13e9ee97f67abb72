// The fixed words of the welcome and done screens and of the footer, and the host's data that must
// never be shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { host, openPage, runToDone } from './harness.mjs';

const WELCOME = [
  ['.logo', 'darvia'],
  ['.tag', 'Assistenza remota'],
  ['#s-welcome .eyebrow', 'Installazione'],
  ['#w-title', 'Assistenza remota, in un minuto.'],
  ['#s-welcome .lead', 'Installa RustDesk e lo collega al server di Darvia. Non serve fare altro.'],
  ['#s-welcome .facts li:nth-child(1)', 'Programma ufficiale, con firma digitale verificata'],
  ['#s-welcome .facts li:nth-child(2)', 'Collegamento cifrato al server Darvia'],
  ['#s-welcome .facts li:nth-child(3)', 'Password casuale e unica, niente codice monouso'],
  ['#b-start', 'Installa →'],
];

const DONE = [
  ['#s-done .eyebrow', 'Completato'],
  ['#r-title', 'Fatto.'],
  ['#k-id', 'ID'],
  ['[data-copy="id"]', 'Copia'],
  ['#k-pw', 'Password'],
  ['[data-copy="password"]', 'Copia'],
  ['#s-done .note b', 'Salva subito ID e password in Bitwarden.'],
  [
    '#s-done .note',
    'Salva subito ID e password in Bitwarden. La password non viene registrata da nessun\u2019altra parte e, ' +
      'chiusa questa finestra, non è più visibile. Gli appunti si svuotano da soli dopo 60 secondi.',
  ],
  ['[data-copy="all"]', 'Copia ID e password'],
  ['#s-done .link', 'Chiudi'],
];

function texts(page, table) {
  return page.evaluate(
    (selectors) => selectors.map((s) => [s, document.querySelector(s)?.textContent ?? null]),
    table.map(([selector]) => selector),
  );
}

test('the welcome and done screens say exactly their words', async (t) => {
  const { page } = await openPage(t);
  assert.deepEqual(await texts(page, WELCOME), WELCOME);
  await runToDone(page);
  assert.deepEqual(await texts(page, DONE), DONE);
});

// The contact line as the build configured it: the deployment settings file named in the CMake
// cache of the build that assembled the page.
function configuredContactLine() {
  const cache = readFileSync(join(dirname(process.env.DARVIA_PAGE), '..', 'CMakeCache.txt'), 'utf8');
  const settings = cache.match(/^DARVIA_SETTINGS_FILE:FILEPATH=(.*)$/m)[1];
  for (const line of readFileSync(settings, 'utf8').split(/\r?\n/)) {
    const m = line.match(/^[ \t]*contactLine[ \t]*=(.*)$/);
    if (m) return m[1].trim();
  }
  throw new Error(`no contactLine in ${settings}`);
}

test('the footer shows the configured contact line, as text', async (t) => {
  const { page } = await openPage(t);
  const contact = await page.evaluate(() => {
    const span = document.querySelector('footer > span:first-child');
    return { text: span.textContent, elements: span.children.length };
  });
  assert.deepEqual(contact, { text: configuredContactLine(), elements: 0 });
});

test("the failure's log path and the result's computer name never reach the page", async (t) => {
  const { page } = await openPage(t);
  const log = 'C:\\ProgramData\\Darvia\\SEGNO-DEL-REGISTRO.log';
  const pc = 'SEGNO-DEL-COMPUTER';
  await page.click('#b-start');
  await host(page, 'fail', { step: 'install', message: 'Errore di prova.', log });
  const atFailure = await page.evaluate(() => document.documentElement.outerHTML);
  await page.click('#p-prow >> text=Riprova');
  await host(page, 'done', { id: '123456789', password: 'Vt7kQ2mX9pLr4NcB8sWd', pc });
  await page.clock.runFor(700);
  const atResult = await page.evaluate(() => document.documentElement.outerHTML);
  assert.ok(atFailure.includes('Errore di prova.'));
  assert.ok(!atFailure.includes('SEGNO-DEL-REGISTRO'), 'the log path is in the page');
  assert.ok(atResult.includes('Vt7kQ2mX9pLr4NcB8sWd'));
  assert.ok(!atResult.includes(pc), 'the computer name of the result is in the page');
  assert.equal(await page.textContent('#ver'), 'v1.4 · PC-UFFICIO');
});
