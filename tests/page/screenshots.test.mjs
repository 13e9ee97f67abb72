// Screenshots of the main states at 540 × 640, at device scale 1 and 1.5, for a person to look at.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { host, openPage, runToQuestion } from './harness.mjs';

const dir = process.env.DARVIA_SCREENSHOTS;

for (const scale of [1, 1.5]) {
  test(`screenshots of the main states at device scale ${scale}`, { skip: !dir && 'no screenshot folder' }, async (t) => {
    const { page } = await openPage(t, { scale, info: { version: '1.4', pc: 'PC-UFFICIO', installed: 'false' } });
    const shoot = async (name) => {
      await page.clock.runFor(1500); // lets the wave move on
      const path = join(dir, `${name}@${scale}x.png`);
      await page.screenshot({ path, animations: 'disabled' });
      assert.ok(statSync(path).size > 0);
    };
    await shoot('1-welcome');

    await runToQuestion(page);
    await shoot('2-progress-question');

    await page.click('#p-prow >> text=Continua comunque');
    await host(page, 'step', { id: 'verify', state: 'warn', detail: 'Proseguito su conferma' });
    await host(page, 'step', { id: 'install', state: 'done', detail: 'RustDesk installato' });
    await host(page, 'step', { id: 'service', state: 'done', detail: 'Attivo anche dopo un riavvio' });
    await host(page, 'step', { id: 'server', state: 'active', detail: 'Collego RustDesk a rd.darvia.example' });
    await host(page, 'fail', {
      step: 'server',
      message: 'Non riesco a impostare il server: RustDesk non ha risposto entro 30s',
      log: 'C:\\ProgramData\\Darvia\\installazione-assistenza.log',
    });
    await shoot('3-failure');

    await page.click('#p-prow >> text=Riprova');
    for (const id of ['prep', 'verify', 'install', 'service', 'server', 'password', 'final']) {
      await host(page, 'step', { id, state: 'done', detail: '' });
    }
    await host(page, 'done', { id: '1234567890', password: 'Vt7kQ2mX9pLr4NcB8sWd', pc: 'PC-UFFICIO' });
    await page.clock.runFor(700);
    await page.click('[data-copy="id"]');
    await shoot('4-done');

    await page.click('#s-done .link');
    await shoot('5-close-dialog');
  });
}
