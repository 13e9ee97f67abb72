// The page's fit in the 540 × 640 window: it never scrolls, and the controls stay inside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { INFO, host, openPage, runToDone, runToQuestion, settle } from './harness.mjs';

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

test('the welcome screen fits above the wave and does not scroll, in both start variants', async (t) => {
  for (const installed of ['false', 'true']) {
    const { page } = await openPage(t, { info: { ...INFO, installed } });
    const end = await contentEnd(page);
    assert.ok(end.bottom <= end.wave, `content ends at ${end.bottom}, the wave starts at ${end.wave}`);
    assert.deepEqual(await scrollAttempts(page), STILL);
  }
});

test('the progress screen with a question keeps its buttons in the window and does not scroll', async (t) => {
  const { page } = await openPage(t);
  await runToQuestion(page);
  await settle(page);
  const row = await page.evaluate(() => document.getElementById('p-prow').getBoundingClientRect().bottom);
  assert.ok(row <= 640, `the question's buttons end at ${row}`);
  assert.deepEqual(await scrollAttempts(page), STILL);
});

test('a failure at the last step does not scroll the page', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  for (const id of ['prep', 'verify', 'install', 'service', 'server', 'password']) {
    await host(page, 'step', { id, state: 'done', detail: 'fatto' });
  }
  await host(page, 'fail', { step: 'final', message: "Non riesco a leggere l'ID di questo computer.", log: '' });
  await settle(page);
  const row = await page.evaluate(() => document.getElementById('p-prow').getBoundingClientRect().bottom);
  assert.ok(row <= 640, `the failure's buttons end at ${row}`);
  assert.deepEqual(await scrollAttempts(page), STILL);
});

test('the done screen fits above the wave and does not scroll, even with a wrapping password', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page, { id: '1234567890', password: 'Vt7kQ2mX9pLr4NcB8sWd', pc: 'PC' });
  await settle(page);
  const end = await contentEnd(page);
  assert.ok(end.bottom <= end.wave, `content ends at ${end.bottom}, the wave starts at ${end.wave}`);
  await host(page, 'done', { id: '123456789012', password: 'x'.repeat(120), pc: 'PC' });
  assert.deepEqual(await scrollAttempts(page), STILL);
});
