// The page's fit in the 540 × 640 window, at device scale 1 and 1.5: it never scrolls, and the
// content, panels and controls stay inside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { INFO, host, onScreen, openPage, runToDone, runToQuestion, settle } from './harness.mjs';

// Tries to scroll with the wheel and the keyboard, then reports every scrolled element.
async function scrollAttempts(page) {
  await page.mouse.move(270, 320);
  await page.mouse.wheel(0, 600);
  await page.mouse.wheel(300, 0);
  await page.evaluate(() => document.activeElement?.blur());
  for (const key of ['End', 'PageDown', 'ArrowDown']) await page.keyboard.press(key);
  return page.evaluate(() => ({
    size: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
    scrolled: [document.scrollingElement, ...document.querySelectorAll('body *')]
      .filter((el) => el.scrollTop !== 0 || el.scrollLeft !== 0)
      .map((el) => el.id || el.tagName),
    window: [scrollX, scrollY],
  }));
}

const STILL = { size: [540, 640], scrolled: [], window: [0, 0] };

// Bottom edge of the shown screen's last displayed element, and the top of the wave.
async function contentEnd(page) {
  return page.evaluate(() => {
    const screen = document.querySelector('.screen.on');
    const last = [...screen.children].filter((el) => getComputedStyle(el).display !== 'none').pop();
    return {
      bottom: last.getBoundingClientRect().bottom,
      wave: document.getElementById('wave').getBoundingClientRect().top,
    };
  });
}

// Where a panel ends, the margin above it that it keeps below itself too, and the footer it may cover.
async function panelEnd(page) {
  return page.evaluate(() => {
    const panel = document.getElementById('p-panel');
    const box = panel.getBoundingClientRect();
    return {
      top: box.top,
      bottom: box.bottom,
      margin: parseFloat(getComputedStyle(panel).marginTop),
      listEnd: document.getElementById('steps').getBoundingClientRect().bottom,
      footerTop: document.querySelector('footer').getBoundingClientRect().top,
      footerShown: getComputedStyle(document.querySelector('footer')).visibility === 'visible',
    };
  });
}

const ALL_BUT_LAST = ['prep', 'verify', 'install', 'service', 'server', 'password'];

// The panels the progress screen shows, with the longest lists above them.
const PANELS = [
  { name: 'the question at the signature step', show: (page) => runToQuestion(page) },
  {
    name: 'a failure at the last step',
    show: async (page) => {
      await page.click('#b-start');
      for (const id of ALL_BUT_LAST) await host(page, 'step', { id, state: 'done', detail: 'fatto' });
      await host(page, 'fail', { step: 'final', message: "Non riesco a leggere l'ID di questo computer.", log: '' });
    },
  },
  {
    // The longest failures carry a cause's text: three lines at the step before the last.
    name: 'a failure with a wrapped cause at the password step',
    show: async (page) => {
      await page.click('#b-start');
      for (const id of ALL_BUT_LAST.slice(0, 5)) await host(page, 'step', { id, state: 'done', detail: 'fatto' });
      await host(page, 'fail', {
        step: 'password',
        message:
          'Password impostata, ma non riesco a disattivare il codice monouso: RustDesk non ha risposto ' +
          'entro 30s (il processo è ancora in esecuzione e non accetta comandi).',
        log: '',
      });
    },
  },
  {
    name: 'a failure replacing the question',
    show: async (page) => {
      await runToQuestion(page);
      await host(page, 'fail', { step: 'verify', message: 'Installazione interrotta.', log: '' });
    },
  },
];

for (const scale of [1, 1.5]) {
  test(`at scale ${scale} the welcome screen fits above the wave and does not scroll, in both start variants`, async (t) => {
    for (const installed of ['false', 'true']) {
      const { page } = await openPage(t, { scale, info: { ...INFO, installed } });
      const end = await contentEnd(page);
      assert.ok(end.bottom <= end.wave, `content ends at ${end.bottom}, the wave starts at ${end.wave}`);
      assert.deepEqual(await scrollAttempts(page), STILL);
    }
  });

  for (const p of PANELS) {
    test(`at scale ${scale} ${p.name} ends inside the window with its margin, below the list, and does not scroll`, async (t) => {
      const { page } = await openPage(t, { scale });
      await p.show(page);
      await settle(page);
      const end = await panelEnd(page);
      assert.ok(end.bottom + end.margin <= 640, `the panel ends at ${end.bottom} with a margin of ${end.margin}`);
      assert.ok(end.top >= end.listEnd, `the panel starts at ${end.top}, the list ends at ${end.listEnd}`);
      // Nothing of a footer under the panel shows round its corners.
      assert.ok(!(end.footerShown && end.bottom > end.footerTop), `the footer at ${end.footerTop} shows under the panel`);
      const buttons = await page.$$eval('#p-prow > button', (bs) => bs.length);
      assert.ok(buttons >= 2);
      for (let i = 1; i <= buttons; i++) assert.equal(await onScreen(page, `#p-prow > button:nth-child(${i})`), true, `button ${i}`);
      assert.deepEqual(await scrollAttempts(page), STILL);
    });
  }

  test(`at scale ${scale} the done screen fits above the wave and does not scroll, even with a wrapping password`, async (t) => {
    const { page } = await openPage(t, { scale });
    await runToDone(page, { id: '1234567890', password: 'Vt7kQ2mX9pLr4NcB8sWd', pc: 'PC' });
    await settle(page);
    const end = await contentEnd(page);
    assert.ok(end.bottom <= end.wave, `content ends at ${end.bottom}, the wave starts at ${end.wave}`);
    await host(page, 'done', { id: '123456789012', password: 'x'.repeat(120), pc: 'PC' });
    assert.deepEqual(await scrollAttempts(page), STILL);
  });

  // The reach line, short or as long as the customer's lockouts make it, closes the result up so
  // that it still ends above the wave, with every button on screen.
  // The longest: not confirmed, a long server name, and every option of the customer's that may
  // keep the technician out.
  const locked = ' Il tecnico può essere respinto: indirizzi consentiti, doppia verifica, solo a finestra aperta, permessi limitati.';
  for (const [reach, more] of [['ok', ''], ['no', ''], ['ok', locked], ['no', locked]]) {
    test(`at scale ${scale} the done screen with the reach line "${reach}"${more ? ' and every lockout' : ''} fits above the wave`, async (t) => {
      const { page } = await openPage(t, { scale });
      const reachText = (reach === 'ok'
        ? 'Collegato al server Darvia: il tecnico può connettersi.'
        : "Non ancora collegato al server Darvia, che non ha confermato questo PC: chiama l'assistenza Darvia e comunica l'ID.") + more;
      await runToDone(page, { id: '123456789012', password: 'Vt7kQ2mX9pLr4NcB8sWd', pc: 'PC', reach, reachText });
      await settle(page);
      const end = await contentEnd(page);
      assert.ok(end.bottom <= end.wave, `content ends at ${end.bottom}, the wave starts at ${end.wave}`);
      for (const sel of ['[data-copy="id"]', '[data-copy="password"]', '[data-copy="all"]', '#s-done .link', '#r-reach']) {
        assert.equal(await onScreen(page, sel), true, sel);
      }
      assert.deepEqual(await scrollAttempts(page), STILL);
    });
  }
}

// The rows close up only for a panel that would not fit otherwise; with room to spare, and without
// a panel, they keep their spacing.
test('the rows close up only when the panel needs the room', async (t) => {
  const { page } = await openPage(t);
  const rowHeight = (id = 'prep') =>
    page.evaluate((id) => document.getElementById('st-' + id).getBoundingClientRect().height, id);
  await page.click('#b-start');
  const open = await rowHeight();
  await host(page, 'step', { id: 'verify', state: 'warn', detail: 'Firma non valida' });
  await host(page, 'ask', { title: 'Domanda', text: 'Testo' });
  const closed = await rowHeight();
  assert.ok(closed < open, `rows ${open}px high, ${closed}px with the question`);
  await page.click('#p-prow >> text=Continua comunque');
  assert.equal(await rowHeight(), open, 'after the answer');
  await host(page, 'fail', { step: 'install', message: 'No.', log: '' });
  assert.equal(await rowHeight('install'), open, 'a failure at the third step');
  await page.click('#p-prow >> text=Riprova');
  await host(page, 'fail', { step: 'prep', message: 'No.', log: '' });
  assert.equal(await rowHeight(), open, 'a failure at the first step');
});
