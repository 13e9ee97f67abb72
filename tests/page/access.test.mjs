// Use without a mouse and with a screen reader: what is announced, where the keyboard focus goes
// when the screens change, and that every control works from the keyboard alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ASK, host, hostCalls, onScreen, openPage, runToDone } from './harness.mjs';

const announced = (page) =>
  page.evaluate(() => [...document.querySelectorAll('[aria-live="polite"][role="log"] > *')].map((p) => p.textContent));

// The focused element, described by id or text; "BODY" when the focus is lost.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'BODY';
    if (el.getAttribute('role') === 'dialog') return 'dialog';
    return el.id ? `#${el.id}` : el.textContent;
  });

test('step changes, the question and the failure are announced politely, once each', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  assert.deepEqual(await announced(page), []);
  await host(page, 'step', { id: 'prep', state: 'active', detail: 'Download in corso, 0%' });
  for (const pct of [10, 50, 100]) {
    await host(page, 'step', { id: 'prep', state: 'active', detail: `Download in corso, ${pct}%` });
  }
  await host(page, 'step', { id: 'prep', state: 'done', detail: 'Installer scaricato' });
  await host(page, 'step', { id: 'verify', state: 'warn', detail: 'Firma non valida' });
  await host(page, 'ask', ASK);
  await host(page, 'fail', { step: 'verify', message: 'Installazione interrotta.', log: '' });
  assert.deepEqual(await announced(page), [
    'Preparazione, in corso: Download in corso, 0%',
    'Preparazione, completato: Installer scaricato',
    'Verifica della firma digitale, attenzione: Firma non valida',
    `${ASK.title} ${ASK.text}`,
    'Verifica della firma digitale, non riuscito',
    'Cosa è successo Installazione interrotta.',
  ]);
  // Each row also says its state in words, beside the glyph.
  const spoken = await page.evaluate(() => [...document.querySelectorAll('#steps li')].map((li) => li.querySelector('.ic').textContent));
  assert.deepEqual(spoken, ['completato', 'non riuscito', 'in attesa', 'in attesa', 'in attesa', 'in attesa', 'in attesa']);
});

test('glyphs, the wave and the arrow are hidden from screen readers', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  await host(page, 'step', { id: 'prep', state: 'done', detail: '' });
  const exposed = await page.evaluate(() =>
    [...document.querySelectorAll('svg, .arr')].filter((el) => !el.closest('[aria-hidden="true"]')).length,
  );
  assert.equal(exposed, 0);
});

test('a whole run works from the keyboard, and the focus is never lost', async (t) => {
  const { page } = await openPage(t);
  const trail = [];
  const step = async (keys) => {
    for (const key of [keys].flat()) await page.keyboard.press(key);
    const f = await focused(page);
    trail.push(f);
    return f;
  };

  // Only the start button can be reached on the welcome screen.
  assert.equal(await step('Tab'), '#b-start');
  const ring = await page.evaluate(() => {
    const s = getComputedStyle(document.activeElement);
    return [s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset];
  });
  assert.deepEqual(ring, ['solid', '2px', 'rgb(26, 26, 24)', '3px']);
  assert.equal(await step('Enter'), '#p-title');
  assert.equal(await step('Tab'), 'BODY'); // nothing to operate while the run goes on...
  await page.evaluate(() => document.getElementById('p-title').focus());

  // ...until the question, whose first answer takes the focus.
  await host(page, 'step', { id: 'verify', state: 'warn', detail: 'Firma non valida' });
  await host(page, 'ask', ASK);
  assert.equal(await focused(page), 'Interrompi');
  assert.equal(await step('Tab'), 'Continua comunque');
  assert.equal(await step('Enter'), '#p-title');
  assert.deepEqual((await hostCalls(page)).slice(-1), [['dConfirm', true, ASK.question]]);

  // The failure's retry takes the focus; its three buttons are reachable in order.
  await host(page, 'fail', { step: 'install', message: 'No.', log: '' });
  assert.equal(await focused(page), 'Riprova');
  assert.equal(await step('Tab'), 'Apri il registro');
  assert.equal(await step('Space'), 'Apri il registro');
  assert.deepEqual((await hostCalls(page)).slice(-1), [['dOpenLog']]);
  assert.equal(await step('Tab'), 'Chiudi');
  assert.equal(await step(['Shift+Tab', 'Shift+Tab']), 'Riprova');
  assert.equal(await step('Enter'), '#p-title');
  assert.equal((await hostCalls(page)).filter((c) => c[0] === 'dStart').length, 2);

  // The result: its heading takes the focus, then the copy buttons and "Chiudi" in order.
  for (const id of ['prep', 'verify', 'install', 'service', 'server', 'password', 'final']) {
    await host(page, 'step', { id, state: 'done', detail: '' });
  }
  await host(page, 'done', { id: '123456789', password: 'pw', pc: '' });
  await page.clock.runFor(700);
  assert.equal(await focused(page), '#r-title');
  assert.equal(await step('Tab'), 'Copia');
  assert.equal(await step('Enter'), 'Copiato');
  assert.equal(await step('Tab'), 'Copia');
  assert.equal(await step('Tab'), 'Copia ID e password');
  assert.equal(await step('Tab'), 'Chiudi');
  assert.deepEqual(
    (await hostCalls(page)).filter((c) => c[0] === 'dCopy'),
    [['dCopy', 'id']],
  );

  // The close guard: the focus goes into the dialog and stays there until it closes, then
  // returns to "Chiudi".
  assert.equal(await step('Enter'), 'dialog');
  await page.clock.runFor(50);
  assert.equal(await focused(page), 'Torna indietro');
  const round = [];
  for (let i = 0; i < 3; i++) round.push(await step('Tab'));
  for (let i = 0; i < 3; i++) round.push(await step('Shift+Tab'));
  assert.deepEqual(round, [
    'Chiudi comunque', 'Torna indietro', 'Chiudi comunque',
    'Torna indietro', 'Chiudi comunque', 'Torna indietro',
  ]);
  assert.equal(await step('Escape'), 'Chiudi');
  await step('Enter');
  await page.clock.runFor(50);
  assert.equal(await step('Enter'), 'Chiudi'); // "Torna indietro"
  assert.equal(await onScreen(page, '.dialog'), false);
  await step('Enter');
  await page.clock.runFor(50);
  assert.equal(await step('Shift+Tab'), 'Chiudi comunque');
  await step('Enter');
  assert.deepEqual((await hostCalls(page)).slice(-1), [['dClose']]);
  // The one moment without focus was the Tab past the heading, while nothing could be operated.
  assert.equal(trail.indexOf('BODY', 3), -1, trail.join(' → '));
});

test('controls of hidden screens and behind the dialog cannot be reached', async (t) => {
  const { page } = await openPage(t);
  const reachable = async () => {
    const seen = new Set();
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      seen.add(await focused(page));
    }
    seen.delete('BODY');
    return [...seen].sort();
  };
  assert.deepEqual(await reachable(), ['#b-start']);
  await runToDone(page);
  assert.deepEqual(await reachable(), ['Chiudi', 'Copia', 'Copia ID e password']);
  await page.click('#s-done .link');
  assert.deepEqual(await reachable(), ['Chiudi comunque', 'Torna indietro']);
});
