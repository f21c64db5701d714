// The windows' fades in the browser, frame for frame: the text giving way to the notice, the notice, the tour
// fading in, a cross-fade and the open tour with its arrows, each canvas compared whole with lantern-capture's
// frame of the same show. A key reaches the show at the page's next key read, so each key's frame is found by
// capturing the few frames it can have been seen in: exactly one of them gives the browser's picture.
// Needs the site (scripts/build-web.sh) and the desktop build.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPngRgb } from './png.mjs';
import { openServed } from './served-page.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const build = resolve(root, process.env.BUILD_DIR ?? 'build');
const site = join(root, 'build-web/site');
const { chromium } = createRequire(join(root, 'web/package.json'))('playwright-core');

// A key script's name for each browser key code, from the keyboard's one table.
const ScriptName = Object.fromEntries([...readFileSync(join(root, 'src/input/keys.def'), 'utf8')
  .matchAll(/^SCRIPT_KEY\(\w+, "(\w+)", "(\w+)"\)$/gm)].map(([, code, name]) => [code, name]));
const Reach = 8;  // show frames from a key press to the latest frame that can see it

let work, browser;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'lantern-fades-'));
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

// Waits in the page until it has shown frame `at`, then reads the canvas in the same turn: the picture and the
// number of the frame it is.
async function shotAt(page, at) {
  const { frame, rgba } = await page.evaluate(at => new Promise(done => {
    const poll = () => {
      if (window.lantern.frames < at) return requestAnimationFrame(poll);
      const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
      let text = '';
      for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
      done({ frame: window.lantern.frames, rgba: btoa(text) });
    };
    poll();
  }), at);
  const bytes = Buffer.from(rgba, 'base64'), rgb = Buffer.alloc(640 * 480 * 3);
  for (let i = 0; i < 640 * 480; ++i) bytes.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { frame, rgb };
}

function captured(keys, frame) {
  const out = join(work, `${frame}-${keys.replace(/[^A-Za-z0-9@]/g, '_')}`);
  execFileSync(join(build, 'lantern-capture'), ['--root', build, '--keys', keys, '--frames', `${frame}`,
    '--png', `${frame}`, '--out', out], { stdio: 'ignore' });
  return readPngRgb(join(out, `frame-${String(frame).padStart(5, '0')}.png`)).rgb;
}

// Presses `key`, shoots the canvas `wait` frames later and returns the script with the key at the one frame whose
// capture shows that picture.
async function pressAndMatch(page, script, key, wait, what) {
  const from = await page.evaluate(() => window.lantern.frames);
  await page.keyboard.press(key);
  const shot = await shotAt(page, from + wait);
  for (let seen = from; seen <= from + Reach && seen <= shot.frame; ++seen) {
    const keys = `${script ? `${script},` : ''}${ScriptName[key]}@${seen}`;
    if (captured(keys, shot.frame).equals(shot.rgb)) return keys;
  }
  assert.fail(`${what}: frame ${shot.frame} is no capture of ${key} seen in frames ${from} to ${from + Reach}`);
}

async function assertSettled(page, script, what) {
  const from = await page.evaluate(() => window.lantern.frames);
  const shot = await shotAt(page, from + 40);
  assert.ok(captured(script, shot.frame).equals(shot.rgb), `${what}: frame ${shot.frame} as captured`);
}

test('fades, the notice and a cross-fade, frame for frame as captured', async () => {
  const { page, errors, close } = await openServed(browser, site);
  try {
    await page.waitForSelector('#prompt:not([hidden])');
    await page.keyboard.press('Space');  // starts the show, unseen by it
    await shotAt(page, 150);

    let script = await pressAndMatch(page, '', 'F2', 8, 'the text giving way to the notice');
    await assertSettled(page, script, 'the notice');
    script = await pressAndMatch(page, script, 'F3', 8, 'the tour fading in over the closing notice');
    await assertSettled(page, script, 'the tour at photo 1, arrows and all');
    script = await pressAndMatch(page, script, 'ArrowRight', 8, 'the cross-fade to photo 2');
    await assertSettled(page, script, 'the tour at photo 2');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
