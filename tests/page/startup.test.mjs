// The page at load: the welcome screen, the start-up information from dInfo, the fonts, and the
// page's confinement (no requests, no scrolling, nothing selectable but the credentials).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { INFO, openPage, hostCalls, shownScreen, host, runToQuestion, runToDone } from './harness.mjs';

async function startButton(page) {
  return page.evaluate(() => {
    const b = document.getElementById('b-start');
    return {
      first: b.firstChild.nodeType === Node.TEXT_NODE ? b.firstChild.nodeValue : null,
      arrow: b.querySelector('.arr')?.textContent,
      already: document.getElementById('already').textContent,
      footer: document.getElementById('ver').textContent,
    };
  });
}

test('the welcome screen shows at load and dInfo fills the footer', async (t) => {
  const { page, errors } = await openPage(t);
  assert.deepEqual(await shownScreen(page), ['s-welcome']);
  assert.equal(await page.title(), 'Darvia · Assistenza remota');
  assert.equal(await page.getAttribute('html', 'lang'), 'it');
  assert.deepEqual(await startButton(page), { first: 'Installa ', arrow: '→', already: '', footer: 'v1.4 · PC-UFFICIO' });
  assert.deepEqual(await hostCalls(page), [['dInfo']]);
  const hidden = await page.evaluate(() => ({
    steps: document.getElementById('steps').children.length,
    panel: getComputedStyle(document.getElementById('p-panel')).display,
    veil: getComputedStyle(document.getElementById('veil')).visibility,
    toast: getComputedStyle(document.getElementById('toast')).opacity,
  }));
  assert.deepEqual(hidden, { steps: 0, panel: 'none', veil: 'hidden', toast: '0' });
  assert.deepEqual(errors, []);
});

const INSTALLED = [
  { installed: 'true', first: 'Configura ', already: 'RustDesk è già installato: aggiorno server e password.' },
  { installed: 'false', first: 'Installa ', already: '' },
  { installed: 'TRUE', first: 'Installa ', already: '' },
  { installed: 'yes', first: 'Installa ', already: '' },
  { installed: '', first: 'Installa ', already: '' },
];
for (const c of INSTALLED) {
  test(`installed "${c.installed}" gives the start button "${c.first.trim()}"`, async (t) => {
    const { page } = await openPage(t, { info: { ...INFO, installed: c.installed } });
    assert.deepEqual(await startButton(page), { first: c.first, arrow: '→', already: c.already, footer: 'v1.4 · PC-UFFICIO' });
  });
}

test('an empty computer name still shows the version', async (t) => {
  const { page } = await openPage(t, { info: { version: '1.4', pc: '', installed: 'false' } });
  assert.equal((await startButton(page)).footer, 'v1.4 · ');
});

for (const [name, info] of [
  ['a rejected dInfo', 'reject'],
  ['a dInfo without a record', null],
]) {
  test(`${name} leaves the footer empty and the start button unchanged`, async (t) => {
    const { page, errors } = await openPage(t, { info });
    assert.deepEqual(await startButton(page), { first: 'Installa ', arrow: '→', already: '', footer: '' });
    assert.deepEqual(errors, []);
    await page.click('#b-start');
    assert.deepEqual(await shownScreen(page), ['s-progress']);
  });
}

test('both fonts load from the page itself and are the ones in use', async (t) => {
  const { page } = await openPage(t);
  const fonts = await page.evaluate(async () => {
    await Promise.all([document.fonts.load('300 42px Geist'), document.fonts.load('400 27px "Geist Mono"')]);
    return {
      faces: [...document.fonts].map((f) => `${f.family}:${f.weight}:${f.status}`).sort(),
      body: getComputedStyle(document.body).fontFamily,
      value: getComputedStyle(document.getElementById('r-id')).fontFamily,
    };
  });
  assert.deepEqual(fonts.faces, ['Geist Mono:100 900:loaded', 'Geist:100 900:loaded']);
  assert.equal(fonts.body, 'Geist, "Segoe UI", sans-serif');
  assert.equal(fonts.value, '"Geist Mono", Consolas, monospace');
});

test('no request leaves the page through a whole run', async (t) => {
  const { page, requests, errors } = await openPage(t);
  await runToQuestion(page);
  await page.click('text=Continua comunque');
  await host(page, 'fail', { step: 'install', message: 'Errore di prova.', log: 'C:\\ProgramData\\Darvia\\x.log' });
  await page.click('text=Riprova');
  await host(page, 'done', { id: '123456789', password: 'abc', pc: 'PC' });
  await page.clock.runFor(3000);
  await page.click('text=Copia ID e password');
  await host(page, 'clipCleared');
  await page.mouse.move(100, 100);
  assert.deepEqual(requests, []);
  assert.deepEqual(errors, []);
});

// Every element but the two credential values refuses selection and shows the arrow, buttons
// show the pointer.
test('only the ID and password are selectable, and only they show the text cursor', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page);
  const odd = await page.evaluate(() =>
    [...document.querySelectorAll('body, body *')]
      .map((el) => {
        const s = getComputedStyle(el);
        const value = el.id === 'r-id' || el.id === 'r-pw';
        const want = value ? ['text', 'text'] : ['none', el.closest('button') ? 'pointer' : 'default'];
        const got = [s.userSelect, s.cursor];
        return want.join() === got.join() ? null : `${el.tagName}#${el.id}.${el.className}: ${got}`;
      })
      .filter(Boolean),
  );
  assert.deepEqual(odd, []);

  const selectionAfterTripleClick = async (selector) => {
    await page.evaluate(() => getSelection().removeAllRanges());
    await page.click(selector, { clickCount: 3 });
    return page.evaluate(() => getSelection().toString().trim());
  };
  for (const selector of ['#r-title', '.note', 'footer > span:first-child', '.k', '.tag']) {
    assert.equal(await selectionAfterTripleClick(selector), '', selector);
  }
  assert.equal(await selectionAfterTripleClick('#r-id'), '123 456 789');
  assert.equal(await selectionAfterTripleClick('#r-pw'), 'Vt7kQ2mX9pLr4NcB8sWd');
});
