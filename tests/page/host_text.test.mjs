// Texts that come from the host reach the page as plain text, never as markup, whatever they hold.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { host, openPage } from './harness.mjs';

const NASTY = [
  `"doppie" e 'singole' \\ barra`,
  '<b>grassetto</b> & &amp; &lt;',
  '<img src="x" onerror="window.__injected = 1">',
  'righe\r\nseparate\nda a capo',
  'separatori\u2028di riga\u2029e di paragrafo',
  '</script><script>window.__injected = 2</script>',
].join(' | ');

// What each element holds: its text, and how many elements are inside it.
async function contents(page, ids) {
  return page.evaluate(
    (ids) => Object.fromEntries(ids.map((id) => {
      const el = document.getElementById(id);
      return [id, { text: el.textContent, elements: el.querySelectorAll('*').length }];
    })),
    ids,
  );
}

test('step details, questions, failures and the result are shown as plain text', async (t) => {
  const { page, requests, errors } = await openPage(t, { info: { version: NASTY, pc: NASTY, installed: 'false' } });
  assert.deepEqual(await contents(page, ['ver']), { ver: { text: `v${NASTY} · ${NASTY}`, elements: 0 } });

  await page.click('#b-start');
  await host(page, 'step', { id: 'prep', state: 'active', detail: NASTY });
  assert.deepEqual(await page.evaluate(() => {
    const d = document.querySelector('#st-prep .d');
    return { text: d.textContent, elements: d.children.length };
  }), { text: NASTY, elements: 0 });

  await host(page, 'ask', { title: NASTY, text: NASTY });
  assert.deepEqual(await contents(page, ['p-ptitle', 'p-ptext']), {
    'p-ptitle': { text: NASTY, elements: 0 },
    'p-ptext': { text: NASTY, elements: 0 },
  });

  await host(page, 'fail', { step: NASTY, message: NASTY, log: NASTY });
  assert.deepEqual(await contents(page, ['p-ptext']), { 'p-ptext': { text: NASTY, elements: 0 } });

  await host(page, 'done', { id: '12<b>3</b>4', password: NASTY, pc: NASTY });
  await page.clock.runFor(700);
  assert.deepEqual(await contents(page, ['r-id', 'r-pw']), {
    // Not all digits: shown as it is, as text.
    'r-id': { text: '12<b>3</b>4', elements: 0 },
    'r-pw': { text: NASTY, elements: 0 },
  });

  assert.equal(await page.evaluate(() => window.__injected), undefined);
  assert.deepEqual(requests, []);
  assert.deepEqual(errors, []);
});
