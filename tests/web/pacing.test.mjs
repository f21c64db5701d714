// The show's frame clock against simulated screens: animation frames at a given rate, a little jitter, a stall.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { frameClock } from '../../web/pacing.js';

// Runs a show loop for `seconds` of animation frames at `hertz` (each stamp off by up to `jitter` ms; no frames
// during `stall`, [from, to) in ms) and returns the show frames released in each animation frame.
async function run({ hertz, seconds, jitter = 0, stall = [0, 0] }) {
  let waiting = [];
  const next = frameClock(callback => waiting.push(callback));
  let released = 0;
  (async () => {
    for (;;) {
      await new Promise(next);
      ++released;
    }
  })();
  const perFrame = [];
  for (let k = 0; k < hertz * seconds; ++k) {
    const now = (k * 1000) / hertz + (k % 2 ? jitter : -jitter);
    if (now >= stall[0] && now < stall[1]) continue;
    const due = waiting;
    waiting = [];
    const before = released;
    for (const callback of due) callback(now);
    await new Promise(resolve => setImmediate(resolve));  // let the show run its frame
    perFrame.push({ now, frames: released - before });
  }
  return perFrame;
}

const count = (frames, from = 0, to = Infinity) =>
  frames.filter(f => f.now >= from && f.now < to).reduce((sum, f) => sum + f.frames, 0);

test('sixty show frames a second on 60 to 144 Hz screens, never two in one animation frame', async () => {
  for (const [hertz, jitter] of [[60, 1.5], [59.94, 0], [75, 0.5], [120, 1], [144, 0.5]]) {
    const frames = await run({ hertz, seconds: 5, jitter });
    const shown = count(frames);
    assert.ok(Math.abs(shown - 300) <= 1, `${hertz} Hz: ${shown}`);
    assert.ok(frames.every(f => f.frames <= 1), `${hertz} Hz: two show frames in one animation frame`);
  }
});

test('after a stall (a hidden tab) the show goes on at sixty a second, without racing to catch up', async () => {
  const frames = await run({ hertz: 144, seconds: 5, stall: [1000, 3000] });
  assert.equal(count(frames, 1000, 3000), 0);
  assert.ok(Math.abs(count(frames, 3000, 5000) - 120) <= 1, `${count(frames, 3000, 5000)} frames after the stall`);
});
