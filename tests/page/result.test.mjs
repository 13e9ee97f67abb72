// The end of a run: the done screen, the copy buttons and their notices, the clearing notice, and
// the guard against closing before the password was copied.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { host, hostCalls, onScreen, openPage, runToDone, shownScreen } from './harness.mjs';

const ID_GROUPS = [
  ['123456', '123 456'],
  ['1234567', '1 234 567'],
  ['12345678', '12 345 678'],
  ['123456789', '123 456 789'],
  ['1234567890', '1 234 567 890'],
  ['123456789012', '123 456 789 012'],
  // Custom IDs (a letter, then letters, digits, '_' or '-') are shown as RustDesk holds them.
  ['Negozio-PC01', 'Negozio-PC01'],
  ['a1234567', 'a1234567'],
  ['Cassa_2', 'Cassa_2'],
];

test('the done report groups a numeric ID in threes from the right, a custom ID not, and shows the password unchanged', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  for (const [id, shown] of ID_GROUPS) {
    await host(page, 'done', { id, password: 'p4ss w0rd', pc: 'PC' });
    assert.equal(await page.textContent('#r-id'), shown, id);
  }
  assert.equal(await page.textContent('#r-pw'), 'p4ss w0rd');
});

test('the done screen follows the done report after 700 ms', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  await host(page, 'done', { id: '987654321', password: 'x', pc: 'PC' });
  await page.clock.runFor(699);
  assert.deepEqual(await shownScreen(page), ['s-progress']);
  await page.clock.runFor(1);
  assert.deepEqual(await shownScreen(page), ['s-done']);
  assert.equal(await page.textContent('#r-id'), '987 654 321');
});

test('a long password wraps inside the credentials and never widens the page', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page, { id: '1234567890', password: 'Ab3$'.repeat(16), pc: 'PC' });
  const m = await page.evaluate(() => {
    const pw = document.getElementById('r-pw').getBoundingClientRect();
    const copy = document.querySelector('[data-copy="password"]').getBoundingClientRect();
    return {
      lines: document.getElementById('r-pw').getClientRects().length,
      height: pw.height,
      gap: copy.left - pw.right,
      width: document.scrollingElement.scrollWidth,
    };
  });
  assert.ok(m.height > 40, `password box ${m.height}px high`);
  assert.ok(m.gap >= 16, `password ends ${m.gap}px before its copy button`);
  assert.equal(m.width, 540);
});

async function copyButtons(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('[data-copy]')].map((b) => `${b.dataset.copy}:${b.className}:${b.textContent}`),
  );
}

async function toastState(page) {
  return { on: await onScreen(page, '#toast'), text: await page.textContent('#toast') };
}

test('each copy button copies its part, marks itself and shows its notice', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page);

  await page.click('[data-copy="id"]');
  assert.deepEqual(await copyButtons(page), ['id:ghost ok:Copiato', 'password:ghost:Copia', 'all:btn:Copia ID e password']);
  assert.deepEqual(await toastState(page), { on: true, text: 'Copiato · si cancella tra 60 secondi' });

  await page.click('[data-copy="password"]');
  assert.deepEqual(await copyButtons(page), ['id:ghost:Copia', 'password:ghost ok:Copiato', 'all:btn:Copia ID e password']);
  assert.deepEqual(await toastState(page), { on: true, text: 'Copiato · si cancella tra 60 secondi' });
  const okColour = await page.evaluate(() => {
    const s = getComputedStyle(document.querySelector('[data-copy="password"]'));
    return [s.color, s.borderTopColor];
  });
  assert.deepEqual(okColour, ['rgb(47, 93, 58)', 'rgb(47, 93, 58)']);

  await page.click('[data-copy="all"]');
  assert.deepEqual(await copyButtons(page), ['id:ghost:Copia', 'password:ghost:Copia', 'all:btn:Copia ID e password']);
  assert.deepEqual(await toastState(page), { on: true, text: 'ID e password copiati · si cancellano tra 60 secondi' });

  const copies = (await hostCalls(page)).filter((c) => c[0] === 'dCopy');
  assert.deepEqual(copies, [['dCopy', 'id'], ['dCopy', 'password'], ['dCopy', 'all']]);
});

test('a refused copy tells the user to copy by hand and changes nothing else', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page);
  await page.click('[data-copy="id"]');
  await page.evaluate(() => (window.__host.copy = false));
  await page.click('[data-copy="password"]');
  assert.deepEqual(await toastState(page), { on: true, text: 'Non riesco a usare gli appunti: copia a mano' });
  assert.deepEqual(await copyButtons(page), ['id:ghost ok:Copiato', 'password:ghost:Copia', 'all:btn:Copia ID e password']);
  // The password was not copied, so closing still asks first.
  await page.click('#s-done .link');
  assert.equal(await onScreen(page, '.dialog'), true);
});

test('every notice shows for 2.6 s, and a second one within that time for a full 2.6 s more', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page);
  await page.click('[data-copy="id"]');
  await page.clock.runFor(2599);
  assert.equal((await toastState(page)).on, true);
  await page.clock.runFor(1);
  assert.equal((await toastState(page)).on, false);

  await page.click('[data-copy="id"]');
  await page.clock.runFor(2000);
  await page.click('[data-copy="all"]');
  assert.deepEqual(await toastState(page), { on: true, text: 'ID e password copiati · si cancellano tra 60 secondi' });
  await page.clock.runFor(2599);
  assert.equal((await toastState(page)).on, true);
  await page.clock.runFor(1);
  assert.equal((await toastState(page)).on, false);
});

test('the clearing notice resets the marked copy button', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page);
  await page.click('[data-copy="password"]');
  await page.clock.runFor(5000);
  await host(page, 'clipCleared');
  assert.deepEqual(await copyButtons(page), ['id:ghost:Copia', 'password:ghost:Copia', 'all:btn:Copia ID e password']);
  assert.deepEqual(await toastState(page), { on: true, text: 'Appunti svuotati' });
});

test('the clearing notice after copying both still shows, with nothing to reset', async (t) => {
  const { page, errors } = await openPage(t);
  await runToDone(page);
  await page.click('[data-copy="all"]');
  const before = await copyButtons(page);
  await host(page, 'clipCleared');
  assert.deepEqual(await copyButtons(page), before);
  assert.deepEqual(await toastState(page), { on: true, text: 'Appunti svuotati' });
  assert.deepEqual(errors, []);
});

async function dialogState(page) {
  const on = await onScreen(page, '.dialog');
  return page.evaluate((on) => ({
    on,
    title: document.getElementById('d-title').textContent,
    text: document.getElementById('d-text').textContent,
    buttons: [...document.querySelectorAll('#d-row > button')].map((b) => `${b.className}:${b.textContent}`),
    focus: document.activeElement.textContent,
  }), on);
}

const CLOSE_CASES = [
  { copied: 'nothing', clicks: [], guard: true },
  { copied: 'only the ID', clicks: ['id'], guard: true },
  { copied: 'the password', clicks: ['password'], guard: false },
  { copied: 'ID and password together', clicks: ['all'], guard: false },
  { copied: 'the password, then the ID', clicks: ['password', 'id'], guard: false },
];

for (const c of CLOSE_CASES) {
  test(`"Chiudi" on the done screen after copying ${c.copied} ${c.guard ? 'asks first' : 'closes at once'}`, async (t) => {
    const { page } = await openPage(t);
    await runToDone(page);
    for (const what of c.clicks) await page.click(`[data-copy="${what}"]`);
    await page.click('#s-done .link');
    const closes = async () => (await hostCalls(page)).filter((x) => x[0] === 'dClose').length;
    if (!c.guard) {
      assert.equal(await closes(), 1);
      assert.equal((await dialogState(page)).on, false);
      return;
    }
    await page.clock.runFor(50);
    assert.deepEqual(await dialogState(page), {
      on: true,
      title: 'Non hai copiato la password.',
      text: 'Chiusa questa finestra non sarà più possibile vederla: per recuperarla bisognerebbe ripetere l’installazione.',
      buttons: ['ghost:Chiudi comunque', 'btn:Torna indietro'],
      focus: 'Torna indietro',
    });
    assert.equal(await closes(), 0);
    await page.click('#d-row >> text=Torna indietro');
    assert.equal((await dialogState(page)).on, false);
    assert.equal(await closes(), 0);
    await page.click('#s-done .link');
    await page.click('#d-row >> text=Chiudi comunque');
    assert.equal(await closes(), 1);
  });
}

test('before a result, closing needs no confirmation', async (t) => {
  const { page } = await openPage(t);
  await page.evaluate(() => closeApp());
  assert.deepEqual((await hostCalls(page)).slice(-1), [['dClose']]);
  assert.equal((await dialogState(page)).on, false);
});

test('Escape closes the dialog, and does nothing without one', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page);
  const before = await page.evaluate(() => document.body.innerHTML);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.body.innerHTML), before);
  assert.deepEqual(await shownScreen(page), ['s-done']);

  await page.click('#s-done .link');
  assert.equal((await dialogState(page)).on, true);
  await page.keyboard.press('Escape');
  assert.equal((await dialogState(page)).on, false);
  assert.deepEqual(
    (await hostCalls(page)).filter((x) => x[0] === 'dClose'),
    [],
  );
});

test('the context menu is suppressed everywhere', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page);
  await page.evaluate(() => {
    window.__menus = [];
    window.addEventListener('contextmenu', (e) => window.__menus.push(e.defaultPrevented));
  });
  await page.click('#r-id', { button: 'right' });
  await page.click('#r-title', { button: 'right' });
  await page.mouse.click(270, 600, { button: 'right' });
  assert.deepEqual(await page.evaluate(() => window.__menus), [true, true, true]);
});

// Whether the technician can reach this PC: the host says "ok" or "no" with a text of its own; the
// line takes the colour of its state, shows the text as plain text, and is part of what the
// heading's focus reads out.
const REACH_CASES = [
  { reach: 'ok', reachText: 'Collegato al server Darvia: il tecnico può connettersi.', shown: true, no: false },
  { reach: 'no', reachText: 'Non ancora collegato al server Darvia. <b>Controlla</b> la rete.', shown: true, no: true },
  { reach: undefined, reachText: undefined, shown: false, no: false },
  { reach: 'boh', reachText: 'Testo', shown: false, no: false },
  { reach: 'ok', reachText: '', shown: false, no: false },
];

test('the done screen says whether the technician can reach this PC, or says nothing when not told', async (t) => {
  const { page } = await openPage(t);
  for (const c of REACH_CASES) {
    const label = JSON.stringify([c.reach, c.reachText]);
    await page.reload();
    await runToDone(page, { id: '123456789', password: 'pw', pc: 'PC', reach: c.reach, reachText: c.reachText });
    const line = await page.evaluate(() => {
      const el = document.getElementById('r-reach');
      return {
        visible: el.getClientRects().length > 0,
        text: el.textContent,
        bold: el.querySelectorAll('b').length,
        no: el.classList.contains('no'),
        colour: getComputedStyle(el).color,
      };
    });
    assert.equal(line.visible, c.shown, label);
    assert.equal(line.no, c.no, label);
    assert.equal(line.bold, 0, label);
    if (c.shown) {
      assert.equal(line.text, c.reachText, label);
      assert.equal(line.colour, c.no ? 'rgb(138, 90, 18)' : 'rgb(47, 93, 58)', label);
    }
  }
});

test('a later done report without the line takes the line of the earlier one away', async (t) => {
  const { page } = await openPage(t);
  await runToDone(page, { id: '123456789', password: 'pw', pc: 'PC', reach: 'no', reachText: 'Non ancora collegato.' });
  await host(page, 'done', { id: '123456789', password: 'pw', pc: 'PC' });
  await page.clock.runFor(700);
  assert.equal(await onScreen(page, '#r-reach'), false);
});

test('the heading that takes the focus on the done screen reads the reach line with it', async (t) => {
  const { page } = await openPage(t);
  const text = 'Collegato al server Darvia: il tecnico può connettersi.';
  await runToDone(page, { id: '123456789', password: 'pw', pc: 'PC', reach: 'ok', reachText: text });
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const heading = nodes.find((n) => n.role?.value === 'heading' && n.name?.value === 'Fatto.');
  assert.ok(heading, 'the heading is in the accessibility tree');
  assert.equal(heading.description?.value, text);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'r-title');
});
