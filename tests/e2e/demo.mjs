// make demo: one installation by the shipped program under Wine, its page in Chromium through the
// stand-in engine, against the RustDesk simulator (installer beside the program, unsigned).
// With DISPLAY set, Chromium is visible and a person clicks through it (and answers the program's
// own confirmation box in the Wine window); without, the demo clicks "Installa", answers
// "Continua comunque", answers the program's box as the scenarios do (rig.answerConfirmation) and
// closes the window itself. Every page message is
// printed as it passes, then the ID and the password; screenshots of each screen go to
// DARVIA_E2E_OUT. Exit status 0 when the done screen was reached. scripts/demo.sh sets it up.
import { Bridge } from './bridge.mjs';
import * as rig from './rig.mjs';

const visible = !process.env.DARVIA_DEMO_HEADLESS;
const say = (line) => process.stdout.write(line + '\n');

const bridge = await new Bridge({ chromiumPath: process.env.DARVIA_CHROMIUM, headless: !visible }).start();
let reached = false;
let program;
try {
  await rig.installRuntime();
  await rig.resetMachine();
  rig.prepareStick({ installer: true });
  const connected = bridge.nextSession();
  program = rig.startProgram(bridge, { timeout: visible ? 30 * 60000 : 5 * 60000 });
  const session = await Promise.race([
    connected,
    program.exited.then((code) => {
      throw new Error(`the program ended (${code}) before its engine connected`);
    }),
  ]);
  session.on('hostCall', (json) => {
    const call = JSON.parse(json);
    say(`page → host  ${call.name}(${call.args.map((a) => JSON.stringify(a)).join(', ')})`);
  });
  session.on('pageCall', ({ fn, arg }) => {
    if (fn === 'done') {
      reached = true;
      say(`host → page  D.done(${JSON.stringify({ ...arg, password: '…' })})`);
    } else {
      say(`host → page  D.${fn}(${arg === null ? '' : JSON.stringify(arg)})`);
    }
  });
  await session.ready;
  const { page } = session;
  const shot = rig.shooter(page, '.');
  const screen = async (name) => say(`screenshot   ${await shot(name)}`);
  await page.locator('#ver').filter({ hasText: 'v1.4' }).waitFor({ timeout: 60000 });
  await screen('welcome');

  if (visible) {
    say('The page is in the Chromium window: click "Installa", then close the window when done.');
    session.on('pageCall', ({ fn }) => {
      if (['ask', 'done', 'fail'].includes(fn)) setTimeout(() => screen(fn).catch(() => {}), 600);
    });
  } else {
    await page.locator('#b-start').click();
    await screen('progress');
    const ask = await session.waitForPageCall('ask');
    await page.locator('#p-ptitle').filter({ hasText: ask.arg.title }).waitFor();
    await screen('question');
    say(`question     ${ask.arg.title} → "Continua comunque"`);
    await page.locator('#p-prow').getByRole('button', { name: 'Continua comunque', exact: true }).click();
    // The page's yes only leads to the program's own box, which a person answers in the Wine window.
    await rig.answerConfirmation('yes');
    say(`confirmation "${rig.CONFIRM_TITLE}" → yes (answered by the demo, as the scenarios do)`);
    await Promise.race([session.waitForPageCall('done', { timeout: 240000 }), session.waitForPageCall('fail', { timeout: 240000 })]);
    if (reached) {
      await page.locator('#s-done.on').waitFor();
      await screen('done');
      await page.locator('#s-done').getByRole('button', { name: 'Chiudi', exact: true }).click();
      await page.locator('#veil.on').waitFor();
      await screen('close-question');
      await page.getByRole('button', { name: 'Chiudi comunque', exact: true }).click();
    } else {
      await screen('failure');
      await page.locator('#p-prow').getByRole('button', { name: 'Chiudi', exact: true }).click();
    }
  }
  const code = await program.exited;
  say(`program exit status ${code}`);
  const done = session.pageCalls.find((c) => c.fn === 'done');
  if (done) {
    say(`ID RustDesk  ${done.arg.id}`);
    say(`Password     ${done.arg.password}`);
  }
  if (code !== 0) reached = false;
} catch (err) {
  say(`demo failed: ${err.stack ?? err}`);
  reached = false;
} finally {
  program?.child.kill('SIGKILL');
  await rig.resetMachine().catch(() => {});
  await bridge.stop();
}
say(reached ? 'the done screen was reached' : 'the done screen was NOT reached');
process.exit(reached ? 0 : 1);
