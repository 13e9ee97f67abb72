// Motion: the wave's path and animation, the screens' transitions, and the reduced-motion mode.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { host, openPage, settle } from './harness.mjs';

// The wave's path read back: its segments, each as the numbers after "M" or "C".
function segments(d) {
  assert.match(d, /^M\S+ \S+(?: C\S+ \S+ \S+ \S+ \S+ \S+)+ L560 32$/, `path of unexpected form: ${d.slice(0, 80)}…`);
  return d
    .replace(/ L560 32$/, '')
    .split(/ ?[MC]/)
    .filter(Boolean)
    .map((seg) => seg.split(' ').map(Number));
}

// The points the curve passes through: the start, then each segment's end point.
function onCurvePoints(d) {
  return segments(d).map((n) => n.slice(-2));
}

// The wave's envelope shape s(x), without the amplitude factor, and its angle θ(x): the curve
// passes through y = 32 − a·s(x)·sin(θ(x) − φ).
function shape(x) {
  const u = x / (560 * 0.82);
  return {
    s: 16 * (1 - Math.exp(-x / 18)) * Math.pow(1 - u, 2.4),
    th: 2 * Math.PI * (x / 58) * (1 - 0.35 * u),
  };
}

// Amplitude factor a and phase φ of a drawn wave, by least squares on its on-curve points:
// 32 − y = s·(A·sin θ + B·cos θ) with A = a·cos φ, B = −a·sin φ.
function fitWave(d) {
  let [sss, scc, ssc, rs, rc] = [0, 0, 0, 0, 0];
  for (const [x, y] of onCurvePoints(d)) {
    const { s, th } = shape(x);
    const [f1, f2, r] = [s * Math.sin(th), s * Math.cos(th), 32 - y];
    sss += f1 * f1;
    scc += f2 * f2;
    ssc += f1 * f2;
    rs += r * f1;
    rc += r * f2;
  }
  const det = sss * scc - ssc * ssc;
  const A = (rs * scc - rc * ssc) / det;
  const B = (rc * sss - rs * ssc) / det;
  return { amp: Math.hypot(A, B), phase: Math.atan2(-B, A) };
}

const wavePath = (page) => page.getAttribute('#wave-path', 'd');

// How far the phase moves in one second of the virtual clock, in radians.
async function phaseSpeed(page) {
  const before = fitWave(await wavePath(page)).phase;
  await page.clock.runFor(1000);
  const after = fitWave(await wavePath(page)).phase;
  return (((after - before) % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI);
}

const near = (actual, expected, tolerance, what) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not within ${tolerance} of ${expected}`);

test('the wave path is a Catmull-Rom curve through 93 points with two decimals, then the centre line', async (t) => {
  const { page } = await openPage(t);
  await page.clock.runFor(1234);
  const d = await wavePath(page);
  const numbers = d.replace(/ L560 32$/, '').match(/[^MC ]+/g);
  assert.equal(numbers.length, 2 + 92 * 6);
  for (const n of numbers) assert.match(n, /^-?\d+\.\d\d$/);
  const p = onCurvePoints(d);
  assert.deepEqual(
    p.map(([x]) => x),
    [...Array.from({ length: 92 }, (_, i) => i * 5), 459.2],
  );
  // Each segment from p[i] to p[i+1] has the control points p[i] + (p[i+1] − p[i−1])/6 and
  // p[i+1] − (p[i+2] − p[i])/6, the neighbours clamped at the ends; only rounding may differ.
  segments(d)
    .slice(1)
    .forEach((n, i) => {
      const [p0, p1, p2, p3] = [p[Math.max(i - 1, 0)], p[i], p[i + 1], p[Math.min(i + 2, p.length - 1)]];
      const c1 = [0, 1].map((k) => p1[k] + (p2[k] - p0[k]) / 6);
      const c2 = [0, 1].map((k) => p2[k] - (p3[k] - p1[k]) / 6);
      [...c1, ...c2].forEach((want, k) => near(n[k], want, 0.011, `segment ${i}, control value ${k}`));
    });
  near(fitWave(d).amp, 0.35, 0.01, 'calm amplitude');
});

// The wave's path as the plain formula draws it: every sample computed whole and every number
// formatted with toFixed(2). The page's path must be this text exactly.
function plainWavePath(phase, a) {
  const W = 560;
  const Hc = 32;
  const Lw = W * 0.82;
  const xs = [];
  for (let x = 0; x < Lw; x += 5) xs.push(x);
  xs.push(Lw);
  const p = xs.map((x) => {
    const u = x / Lw;
    const envelope = 16 * a * (1 - Math.exp(-x / 18)) * Math.pow(1 - u, 2.4);
    const angle = 2 * Math.PI * (x / 58) * (1 - 0.35 * u);
    return [x, Hc - envelope * Math.sin(angle - phase)];
  });
  const f = (v) => v.toFixed(2);
  let d = 'M' + f(p[0][0]) + ' ' + f(p[0][1]);
  for (let i = 0; i + 1 < p.length; i++) {
    const p0 = p[i > 0 ? i - 1 : i];
    const p1 = p[i];
    const p2 = p[i + 1];
    const p3 = p[i + 2 < p.length ? i + 2 : i + 1];
    const c1 = [p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6];
    const c2 = [p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6];
    d += ' C' + [c1[0], c1[1], c2[0], c2[1], p2[0], p2[1]].map(f).join(' ');
  }
  return d + ' L' + W + ' ' + Hc;
}

test('the wave path is, byte for byte, the plain formula with every number formatted by toFixed(2)', async (t) => {
  const { page } = await openPage(t);
  // Phases over many turns with irregular steps, the amplitudes the page passes through (calm,
  // busy, on the way between, none) and a few beyond.
  const cases = [];
  for (const a of [0, 0.35, 0.3512345, 0.5, 0.77777, 0.999, 1, 1.7, 7.3]) {
    for (let i = 0; i < 150; i++) cases.push([i * 0.1931 - 3 + (i % 7) * 1e-9, a]);
  }
  const drawn = await page.evaluate((cases) => cases.map(([phase, a]) => wavePath(phase, a)), cases);
  let differing = 0;
  cases.forEach(([phase, a], i) => {
    const want = plainWavePath(phase, a);
    if (drawn[i] !== want && differing++ < 3) {
      const at = [...want].findIndex((c, k) => c !== drawn[i][k]);
      assert.fail(`phase ${phase}, amplitude ${a}: differs at ${at}: ${drawn[i].slice(at - 20, at + 20)} ` +
        `instead of ${want.slice(at - 20, at + 20)}`);
    }
  });
  // Heights that fall next to a half of a hundredth, where rounding v·100 and toFixed can part.
  const edges = [0.005, 1.005, 1.015, 1.125, 10.235, 32.125, 32.005, 47.995, 0.045, 8.345, 1e-9, -0, -0.001, 99999.995];
  assert.deepEqual(await page.evaluate((vs) => vs.map((v) => waveNumber(v)), edges),
    edges.map((v) => v.toFixed(2)));
});

test('after loading, a frame of the wave computes no exponential or power and formats next to no number', async (t) => {
  const { page } = await openPage(t);
  await page.clock.runFor(500);
  await page.evaluate(() => {
    const count = { exp: 0, pow: 0, toFixed: 0, frames: 0 };
    window.__waveCount = count;
    for (const name of ['exp', 'pow']) {
      const plain = Math[name];
      Math[name] = (...args) => (count[name]++, plain(...args));
    }
    const toFixed = Number.prototype.toFixed;
    Number.prototype.toFixed = function (...args) {
      count.toFixed++;
      return toFixed.apply(this, args);
    };
    new MutationObserver((records) => (count.frames += records.length)).observe(
      document.getElementById('wave-path'),
      { attributes: true },
    );
  });
  await page.clock.runFor(1000);
  await page.click('#b-start');
  await page.clock.runFor(1000);
  const count = await page.evaluate(() => window.__waveCount);
  assert.ok(count.frames >= 60, `the wave moved in ${count.frames} frames`);
  assert.equal(count.exp + count.pow, 0, `exp and pow called ${count.exp + count.pow} times in ${count.frames} frames`);
  assert.ok(count.toFixed < count.frames, `${count.toFixed} numbers formatted in ${count.frames} frames`);
});

test('the wave runs calm at load, busy during a run, and calms again gradually on failure', async (t) => {
  const { page } = await openPage(t);
  await page.clock.runFor(500);
  near(await phaseSpeed(page), 1.2, 0.06, 'calm speed');

  await page.click('#b-start');
  await page.clock.runFor(100);
  // 2.5 % of the way on each of the five to eight frames in 100 ms.
  const rising = fitWave(await wavePath(page)).amp;
  assert.ok(rising > 0.41 && rising < 0.48, `amplitude rises gradually (${rising})`);
  near(await phaseSpeed(page), 2.6, 0.06, 'busy speed');
  await page.clock.runFor(3000);
  near(fitWave(await wavePath(page)).amp, 1, 0.01, 'busy amplitude');

  await host(page, 'fail', { step: '', message: 'x', log: '' });
  await page.clock.runFor(100);
  const falling = fitWave(await wavePath(page)).amp;
  assert.ok(falling > 0.86 && falling < 0.93, `amplitude falls gradually (${falling})`);
  near(await phaseSpeed(page), 1.2, 0.06, 'speed right after the failure');
  await page.clock.runFor(5000);
  near(fitWave(await wavePath(page)).amp, 0.35, 0.01, 'calm amplitude again');
});

test('the wave calms when the done screen shows, 700 ms after the done report', async (t) => {
  const { page } = await openPage(t);
  await page.click('#b-start');
  await page.clock.runFor(2000);
  await host(page, 'done', { id: '123456', password: 'x', pc: '' });
  await page.clock.runFor(100);
  const before = fitWave(await wavePath(page)).phase;
  await page.clock.runFor(500);
  const busyMove = (fitWave(await wavePath(page)).phase - before + 4 * Math.PI) % (2 * Math.PI);
  near(busyMove, 2.6 * 0.5, 0.06, 'speed before the done screen');
  await page.clock.runFor(200);
  near(await phaseSpeed(page), 1.2, 0.06, 'speed on the done screen');
});

test('with reduced motion nothing moves and the wave is drawn once, calm', async (t) => {
  const { page, errors } = await openPage(t, { reducedMotion: 'reduce', cssRate: 1 });
  // Drawn with phase 0 and amplitude 0.35: every point on y = 32 − 0.35·s(x)·sin θ(x).
  const drawn = await wavePath(page);
  for (const [x, y] of onCurvePoints(drawn)) {
    const { s, th } = shape(x);
    near(y, 32 - 0.35 * s * Math.sin(th), 0.0051, `y at ${x}`);
  }
  await page.evaluate(() => {
    window.__redraws = 0;
    new MutationObserver((records) => (window.__redraws += records.length)).observe(
      document.getElementById('wave-path'),
      { attributes: true },
    );
  });
  const still = () =>
    page.evaluate(() => ({
      animations: document.getAnimations().length,
      moving: [...document.querySelectorAll('*')]
        .filter((el) => {
          const s = getComputedStyle(el);
          const timed = (v) => v.split(',').some((x) => parseFloat(x) > 0);
          return s.animationName !== 'none' || (s.transitionProperty !== 'none' && timed(s.transitionDuration));
        })
        .map((el) => el.id || el.className),
    }));

  await page.hover('#b-start');
  assert.deepEqual(await still(page), { animations: 0, moving: [] });
  assert.deepEqual(
    await page.evaluate(() => [
      getComputedStyle(document.getElementById('b-start')).transform,
      getComputedStyle(document.querySelector('#b-start .arr')).transform,
    ]),
    ['none', 'none'],
  );

  await page.click('#b-start');
  await host(page, 'step', { id: 'prep', state: 'active', detail: '' });
  const screens = await page.evaluate(() =>
    ['s-welcome', 's-progress'].map((id) => {
      const s = getComputedStyle(document.getElementById(id));
      return [s.opacity, s.visibility, s.transform];
    }),
  );
  assert.deepEqual(screens, [
    ['0', 'hidden', 'matrix(1, 0, 0, 1, 0, 14)'],
    ['1', 'visible', 'none'],
  ]);
  assert.deepEqual(await still(page), { animations: 0, moving: [] });

  await page.clock.runFor(3000);
  await host(page, 'done', { id: '123456789', password: 'x', pc: '' });
  await page.clock.runFor(700);
  await page.click('[data-copy="id"]');
  await page.click('#s-done .link');
  const shown = await page.evaluate(() => [
    getComputedStyle(document.getElementById('toast')).opacity,
    getComputedStyle(document.getElementById('veil')).opacity,
  ]);
  assert.deepEqual(shown, ['1', '1']);
  assert.deepEqual(await still(page), { animations: 0, moving: [] });

  await page.clock.runFor(3000);
  assert.equal(await page.evaluate(() => window.__redraws), 0);
  assert.equal(await wavePath(page), drawn);
  assert.deepEqual(errors, []);
});

test('without reduced motion screens fade and rise, the active dot pulses and buttons rise on hover', async (t) => {
  const { page } = await openPage(t, { cssRate: 1 });
  await page.click('#b-start', { force: true });
  await host(page, 'step', { id: 'prep', state: 'active', detail: '' });
  const running = await page.evaluate(() =>
    document.getAnimations().map((a) => {
      const timing = a.effect.getTiming();
      const el = a.effect.target;
      const name = a instanceof CSSTransition ? a.transitionProperty : a.animationName;
      return `${el.id || el.className} ${name} ${timing.duration} ${timing.easing} ${timing.iterations}`;
    }).sort(),
  );
  const ease = 'cubic-bezier(0.2, 0.7, 0.2, 1)';
  for (const expected of [
    's-progress opacity 500 ease 1',
    `s-progress transform 600 ${ease} 1`,
    's-welcome visibility 500 ease 1',
    's-welcome opacity 500 ease 1',
    'pulse pulse 1400 linear Infinity',
  ]) {
    assert.ok(running.includes(expected), `${expected} not among ${JSON.stringify(running)}`);
  }
  const pulse = await page.evaluate(() => {
    const dot = document.querySelector('#st-prep .pulse');
    const frames = dot.getAnimations()[0].effect.getKeyframes();
    return {
      easing: getComputedStyle(dot).animationTimingFunction,
      frames: frames.map((f) => `${f.offset} ${f.transform} ${f.opacity}`),
    };
  });
  assert.deepEqual(pulse, {
    easing: 'ease-in-out',
    frames: ['0 scale(0.7) 0.45', '0.5 scale(1) 1', '1 scale(0.7) 0.45'],
  });

  await runToDoneFromProgress(page);
  await page.hover('[data-copy="all"]');
  await settle(page);
  const hovered = await page.evaluate(() => {
    const s = getComputedStyle(document.querySelector('[data-copy="all"]'));
    return [s.transform, s.boxShadow];
  });
  assert.deepEqual(hovered, ['matrix(1, 0, 0, 1, 0, -2)', 'rgba(26, 26, 24, 0.55) 0px 14px 30px -16px']);
});

async function runToDoneFromProgress(page) {
  await host(page, 'done', { id: '123456789', password: 'x', pc: '' });
  await page.clock.runFor(700);
  await settle(page);
}

test('the start button\'s arrow moves right on hover', async (t) => {
  const { page } = await openPage(t);
  await page.hover('#b-start');
  await settle(page);
  const arrow = await page.evaluate(() => getComputedStyle(document.querySelector('#b-start .arr')).transform);
  assert.equal(arrow, 'matrix(1, 0, 0, 1, 5, 0)');
});

