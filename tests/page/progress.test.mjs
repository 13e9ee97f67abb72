// A run on the progress screen: start, step reports, the question and the failure panel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ASK, STEP_IDS, host, hostCalls, openPage, runToQuestion, settle, shownScreen } from './harness.mjs';

const LABELS = [
  'Preparazione',
  'Verifica della firma digitale',
  'Installazione di RustDesk',
  'Avvio automatico',
  'Collegamento al server Darvia',
  'Password di accesso',
  'Controllo finale',
];

// What a row shows: its classes, its glyph (the span's class, or the SVG's strokes), label, detail,
// and whether it is displayed.
function rows(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#steps > li')].map((li) => {
      const ic = li.querySelector('.ic');
      const svg = ic.querySelector('svg');
      const glyph = svg
        ? [...svg.querySelectorAll('path')].map((p) =>
            [p.getAttribute('d'), p.getAttribute('stroke'), p.getAttribute('stroke-width')].join(' | '),
          )
        : ic.querySelector('span:not(.sr)')?.className;
      return {
        id: li.id,
        cls: li.className,
        glyph,
        label: li.querySelector('.t').textContent,
        detail: li.querySelector('.d').textContent,
        shown: getComputedStyle(li).display !== 'none',
      };
    }),
  );
}

async function panel(page) {
  return page.evaluate(() => {
    const p = document.getElementById('p-panel');
    return {
      shown: getComputedStyle(p).display,
      cls: p.className,
      edge: getComputedStyle(p).borderLeftColor,
      title: document.getElementById('p-ptitle').textContent,
      text: document.getElementById('p-ptext').textContent,
      buttons: [...document.querySelectorAll('#p-prow > button')].map((b) => ({
        text: b.textContent,
        cls: b.className,
        style: b.getAttribute('style') ?? '',
      })),
    };
  });
}

async function headings(page) {
  return page.evaluate(() => [
    document.getElementById('p-eyebrow').textContent,
    document.getElementById('p-title').textContent,
  ]);
}

const WAIT_ROWS = STEP_IDS.map((id, i) => ({
  id: 'st-' + id,
  cls: 'wait',
  glyph: 'dot',
  label: LABELS[i],
  detail: '',
  shown: true,
}));

test('start shows the progress screen with the seven steps waiting and calls dStart', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  assert.deepEqual(await shownScreen(page), ['s-progress']);
  assert.deepEqual(await headings(page), ['Installazione in corso', 'Un momento.']);
  assert.deepEqual(await rows(page), WAIT_ROWS);
  assert.equal((await panel(page)).shown, 'none');
  assert.deepEqual(await hostCalls(page), [['dInfo'], ['dStart']]);
  await settle(page);
  const opacity = await page.evaluate(() => getComputedStyle(document.getElementById('st-prep')).opacity);
  assert.equal(opacity, '0.42');
});

const CHECK = 'm3 8.4 3.2 3.1L13 4.6 | #1A1A18 | 1.5';
const GLYPHS = [
  { state: 'active', glyph: 'pulse', cls: '' },
  { state: 'done', glyph: [CHECK], cls: '' },
  { state: 'skip', glyph: ['M3.5 8h9 | #A9A59C | 1.5'], cls: '' },
  { state: 'warn', glyph: ['M8 2.5 14 13H2L8 2.5Z | #8A5A12 | 1.3', 'M8 6.5v3 | #8A5A12 | 1.3'], cls: '' },
  { state: 'wait', glyph: 'dot', cls: 'wait' },
  // States the page does not know show the waiting glyph at full opacity.
  { state: 'paused', glyph: 'dot', cls: '' },
  { state: 'toString', glyph: 'dot', cls: '' },
  { state: '', glyph: 'dot', cls: '' },
];

test('a step report sets the glyph, the opacity and the detail of its row', async (t) => {
  const { page, errors } = await openPage(t);
  await page.click('#b-start');
  for (const g of GLYPHS) {
    await host(page, 'step', { id: 'install', state: g.state, detail: 'dettaglio ' + g.state });
    await settle(page);
    const row = (await rows(page))[2];
    assert.deepEqual(
      { glyph: row.glyph, cls: row.cls, detail: row.detail },
      { glyph: g.glyph, cls: g.cls, detail: 'dettaglio ' + g.state },
      g.state,
    );
    const opacity = await page.evaluate(() => getComputedStyle(document.getElementById('st-install')).opacity);
    assert.equal(opacity, g.cls === 'wait' ? '0.42' : '1', g.state);
  }
  // A report without a detail empties the detail.
  await host(page, 'step', { id: 'install', state: 'done' });
  assert.equal((await rows(page))[2].detail, '');
  const others = (await rows(page)).filter((r) => r.id !== 'st-install');
  assert.deepEqual(others, WAIT_ROWS.filter((r) => r.id !== 'st-install'));
  assert.deepEqual(errors, []);
});

test('a step report for an unknown id changes nothing', async (t) => {
  const { page, errors } = await openPage(t);
  await page.click('#b-start');
  await host(page, 'step', { id: 'prep', state: 'active', detail: 'Download in corso, 5%' });
  const before = await page.evaluate(() => document.body.innerHTML);
  for (const id of ['', 'Prep', 'prep ', 'welcome', 'toString', 'st-prep']) {
    await host(page, 'step', { id, state: 'done', detail: 'x' });
  }
  assert.equal(await page.evaluate(() => document.body.innerHTML), before);
  assert.deepEqual(errors, []);
});

test('a long detail stays on one line with an ellipsis, and labels never wrap', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  const long = 'Firma valida · Purslane Ltd. (revoca non verificabile senza rete) '.repeat(3);
  await host(page, 'step', { id: 'verify', state: 'done', detail: long });
  await host(page, 'step', { id: 'server', state: 'active', detail: '' });
  const m = await page.evaluate(() => {
    const box = (el) => el.getBoundingClientRect();
    const verify = document.getElementById('st-verify');
    const server = document.getElementById('st-server');
    const d = verify.querySelector('.d');
    return {
      rowHeights: [box(verify).height, box(server).height],
      detailClipped: d.scrollWidth > d.clientWidth,
      overflow: getComputedStyle(d).textOverflow,
      rowRight: box(verify).right,
      listRight: box(document.getElementById('steps')).right,
      labelLines: [...document.querySelectorAll('#steps .t')].map((t) => t.getClientRects().length),
    };
  });
  assert.equal(m.rowHeights[0], m.rowHeights[1]);
  assert.ok(m.detailClipped);
  assert.equal(m.overflow, 'ellipsis');
  assert.ok(m.rowRight <= m.listRight);
  assert.deepEqual(m.labelLines, [1, 1, 1, 1, 1, 1, 1]);
});

for (const [button, answer] of [
  ['Interrompi', false],
  ['Continua comunque', true],
]) {
  test(`the question panel's "${button}" hides it and answers ${answer}`, async (t) => {
    const { page } = await openPage(t);
    await runToQuestion(page);
    assert.deepEqual(await panel(page), {
      shown: 'block',
      cls: 'panel warn',
      edge: 'rgb(138, 90, 18)',
      title: ASK.title,
      text: ASK.text,
      buttons: [
        { text: 'Interrompi', cls: 'btn', style: 'height: 40px; font-size: 14px;' },
        { text: 'Continua comunque', cls: 'ghost', style: '' },
      ],
    });
    await page.click(`#p-prow >> text=${button}`);
    assert.equal((await panel(page)).shown, 'none');
    const calls = await hostCalls(page);
    assert.deepEqual(calls.slice(-1), [['dConfirm', answer, ASK.question]]);
    assert.equal(calls.filter((c) => c[0] === 'dConfirm').length, 1);
  });
}

test('a failure with a step marks it, hides the waiting rows and offers retry, log and close', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  await host(page, 'step', { id: 'prep', state: 'done', detail: 'Installer trovato' });
  await host(page, 'step', { id: 'verify', state: 'done', detail: 'Firma valida' });
  await host(page, 'step', { id: 'install', state: 'active', detail: 'Installazione in corso, circa un minuto' });
  const message = "L'installazione non si è completata entro 4 minuti.";
  await host(page, 'fail', { step: 'install', message, log: 'C:\\ProgramData\\Darvia\\installazione-assistenza.log' });

  assert.deepEqual(await headings(page), ['Installazione interrotta', 'Un intoppo.']);
  const r = await rows(page);
  assert.deepEqual(
    r.map((x) => [x.id, x.shown]),
    STEP_IDS.map((id, i) => ['st-' + id, i < 3]),
  );
  assert.deepEqual(r[2], {
    id: 'st-install',
    cls: '',
    glyph: ['m4 4 8 8M12 4l-8 8 | #9A2B1E | 1.5'],
    label: 'Installazione di RustDesk',
    detail: 'Non riuscito',
    shown: true,
  });
  assert.equal(await page.getAttribute('#steps', 'class'), 'steps failed');
  assert.deepEqual(await panel(page), {
    shown: 'block',
    cls: 'panel',
    edge: 'rgb(154, 43, 30)',
    title: 'Cosa è successo',
    text: message,
    buttons: [
      { text: 'Riprova', cls: 'btn', style: 'height: 40px; font-size: 14px;' },
      { text: 'Apri il registro', cls: 'ghost', style: '' },
      { text: 'Chiudi', cls: 'link', style: '' },
    ],
  });
  assert.deepEqual(await shownScreen(page), ['s-progress']);

  await page.click('#p-prow >> text=Apri il registro');
  assert.deepEqual((await hostCalls(page)).slice(-1), [['dOpenLog']]);
  await page.click('#p-prow >> text=Chiudi');
  assert.deepEqual((await hostCalls(page)).slice(-1), [['dClose']]);
});

test('a failure without a step hides the waiting rows but marks none as failed', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  await host(page, 'step', { id: 'prep', state: 'active', detail: '' });
  await host(page, 'fail', { step: '', message: 'Non riesco a leggere le release di RustDesk.', log: 'x' });
  const r = await rows(page);
  assert.deepEqual(
    r.filter((x) => x.shown).map((x) => [x.id, x.glyph, x.detail]),
    [['st-prep', 'pulse', '']],
  );
  assert.equal((await panel(page)).text, 'Non riesco a leggere le release di RustDesk.');
});

test('a failure replaces a pending question', async (t) => {
  const { page } = await openPage(t);
  await runToQuestion(page);
  await host(page, 'fail', { step: 'verify', message: 'Installazione interrotta.', log: '' });
  const p = await panel(page);
  assert.deepEqual([p.cls, p.title, p.buttons.map((b) => b.text)], ['panel', 'Cosa è successo', ['Riprova', 'Apri il registro', 'Chiudi']]);
  assert.equal((await rows(page))[1].glyph[0], 'm4 4 8 8M12 4l-8 8 | #9A2B1E | 1.5');
});

test('"Riprova" starts afresh on the same screen', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  await host(page, 'step', { id: 'prep', state: 'done', detail: 'ok' });
  await host(page, 'fail', { step: 'verify', message: 'No.', log: '' });
  await page.click('#p-prow >> text=Riprova');
  assert.deepEqual(await shownScreen(page), ['s-progress']);
  assert.deepEqual(await headings(page), ['Installazione in corso', 'Un momento.']);
  assert.deepEqual(await rows(page), WAIT_ROWS);
  assert.equal(await page.getAttribute('#steps', 'class'), 'steps');
  assert.equal((await panel(page)).shown, 'none');
  assert.deepEqual(
    (await hostCalls(page)).filter((c) => c[0] === 'dStart'),
    [['dStart'], ['dStart']],
  );
  // A question of the new run starts with a clean panel.
  await host(page, 'ask', ASK);
  assert.equal((await panel(page)).cls, 'panel warn');
});

// A page loaded anew during a run (its browser had failed) gets the run's screen back from the
// host without starting another run; the rows and the question follow as ordinary reports.
test('resume shows the run screen without starting a run, and the reports that follow fill it', async (t) => {
  const { page } = await openPage(t);
  await host(page, 'resume');
  assert.deepEqual(await shownScreen(page), ['s-progress']);
  assert.deepEqual(await headings(page), ['Installazione in corso', 'Un momento.']);
  assert.deepEqual(await rows(page), WAIT_ROWS);
  assert.equal((await panel(page)).shown, 'none');
  await host(page, 'step', { id: 'prep', state: 'done', detail: 'Installer scaricato' });
  await host(page, 'ask', ASK);
  const p = await panel(page);
  assert.deepEqual([p.cls, p.title, p.buttons.map((b) => b.text)], ['panel warn', ASK.title, ['Interrompi', 'Continua comunque']]);
  assert.equal((await rows(page))[0].detail, 'Installer scaricato');
  await page.click('#p-prow >> text=Interrompi');
  assert.deepEqual((await hostCalls(page)).filter((c) => c[0] !== 'dInfo'), [['dConfirm', false, ASK.question]]);
});
