// The page around the invitation: the start screen, the canvas at a whole-number scale, the keys, the pacing
// of the show's frames, the music player, and the lines the show prints at its end.
import { frameClock } from './pacing.js';

const Width = 640, Height = 480;
// Keys the browser would act on in the show's place (help, find, scrolling, stopping the page); F11 is taken
// for the page's own full screen.
const Guarded = new Set(['F1', 'F2', 'F3', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Escape', 'F11']);

const box = document.getElementById('box');
const canvas = document.getElementById('screen');
const prompt = document.getElementById('prompt');
const endText = document.getElementById('end');
const screen = canvas.getContext('2d', { alpha: false });

const output = [];     // what the show prints, line by line
const held = new Set();  // keys the show has been told are down
let ready = false;     // the program and its data are loaded
let started = false;   // the visitor has asked for the show
let running = false;
let ended = false;
let startKey = null;   // the key that started the show, kept from it until released
let startedAt = 0;

// What the page tells a watcher (and the tests): frames shown, the time to the first one, the music's level.
const status = { frames: 0, firstFrameMs: null, ended: false, exitCode: null };
window.lantern = status;

// ---- the screen

function fit() {
  const ratio = window.devicePixelRatio || 1;
  const room = Math.min(window.innerWidth * ratio / Width, window.innerHeight * ratio / Height);
  const scale = room >= 1 ? Math.floor(room) : room;  // a window smaller than the picture shrinks it
  box.style.width = `${Width * scale / ratio}px`;
  box.style.height = `${Height * scale / ratio}px`;
  endText.style.fontSize = `${Height * scale / ratio / 25 * 0.8}px`;  // 25 rows, as a text screen has
}
window.addEventListener('resize', fit);
fit();

function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else document.documentElement.requestFullscreen().catch(() => {});
}
window.addEventListener('dblclick', toggleFullScreen);

const nextShowFrame = frameClock(callback => requestAnimationFrame(callback));

// The picture stays where the show expanded it, in the program's memory: the canvas reads it from there. The
// view over it is made again only when the memory has grown (the old buffer is then gone) or the picture moved.
let picture = null;
function pictureAt(memory, address, width, height) {
  const data = picture?.data;
  if (!data || data.buffer !== memory || data.byteOffset !== address || picture.width !== width ||
      picture.height !== height)
    picture = new ImageData(new Uint8ClampedArray(memory, address, width * height * 4), width, height);
  return picture;
}

function show(memory, address, width, height, still) {
  if (!screen) return;
  screen.putImageData(pictureAt(memory, address, width, height), 0, 0);
  if (!still) countShowFrame();
}

// A show frame equal to the one on the canvas: counted, not drawn again.
function countShowFrame() {
  if (status.frames === 0) status.firstFrameMs = performance.now() - startedAt;
  status.frames++;
}

// ---- the music: libopenmpt in an audio worklet, through an analyser that tells whether anything is heard.
// Without Web Audio, or without audio worklets (a page not served over https), the show runs silently.

let audio = null, analyser = null, player = null;
try {
  audio = new AudioContext({ sampleRate: 48000 });  // suspended until the visitor starts the show
  analyser = audio.createAnalyser();
  analyser.connect(audio.destination);
} catch {
  audio = null;
}
const playerReady = !audio ? Promise.resolve(false) : import('./chiptune3/chiptune3.js')
  .then(({ ChiptuneJsPlayer }) => new Promise(resolve => {
    player = new ChiptuneJsPlayer({ context: audio, repeatCount: -1 });
    player.gain.connect(analyser);
    player.onInitialized(() => resolve(true));
  }))
  .catch(() => false);

status.audioState = () => (audio ? audio.state : 'none');
status.level = () => {
  if (!analyser) return 0;
  const samples = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(samples);
  return Math.sqrt(samples.reduce((sum, s) => sum + s * s, 0) / samples.length);
};

function playMusic(bytes, loop) {
  playerReady.then(ok => {
    if (!ok || ended) return;
    player.setRepeatCount(loop ? -1 : 0);
    player.play(bytes);
  });
}

function stopMusic() {
  playerReady.then(ok => ok && player.stop());
}

// Browsers let sound start only from a gesture, and not every key counts (Esc does not): every one tries.
function wakeAudio() {
  if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
}

// ---- the keys: the show sees every key but the one that started it; the guarded ones stay from the browser

function numLock(event) {
  return event.getModifierState && event.getModifierState('NumLock') ? 1 : 0;
}

function passKey(event, pressed) {
  if (!running || ended) return;
  if (pressed) held.add(event.code);
  else held.delete(event.code);
  Module.ccall('webKeyEvent', null, ['string', 'number', 'number'], [event.code, pressed ? 1 : 0, numLock(event)]);
}

window.addEventListener('keydown', event => {
  if (Guarded.has(event.code)) event.preventDefault();
  wakeAudio();
  if (event.code === 'F11' && !event.repeat) toggleFullScreen();
  if (!started) {
    startKey = event.code;
    start();
    return;
  }
  if (event.code !== startKey) passKey(event, true);
});

window.addEventListener('keyup', event => {
  if (Guarded.has(event.code)) event.preventDefault();
  if (event.code === startKey) startKey = null;
  else passKey(event, false);
});

// Keys held while the page loses the focus never see their release: let them go, as a keyboard left alone would.
window.addEventListener('blur', () => {
  for (const code of [...held]) passKey({ code, getModifierState: () => false }, false);
  startKey = null;
});

window.addEventListener('pointerdown', () => {
  wakeAudio();
  if (!started) start();
});

// ---- start and end

function start() {
  started = true;
  startedAt = performance.now();
  prompt.hidden = true;
  run();
}

function run() {
  if (!started || !ready || running) return;
  running = true;
  Module.callMain([]);
}

function showText(lines) {
  ended = true;
  prompt.hidden = true;
  canvas.hidden = true;
  endText.textContent = lines.join('\n');
  endText.hidden = false;
  status.ended = true;
}

function end(code) {
  status.exitCode = code;
  showText(output);
}

// A site that cannot load, or a program that stops: one line says so.
function fail(message) {
  if (!ended) showText([...output, `lantern: ${message}`]);
}
window.addEventListener('error', event => {
  if (!ready) fail(`could not load the invitation (${event.message})`);
});

window.Module = {
  page: {
    openScreen: (width, height) => screen !== null && width === Width && height === Height,
    setTitle: title => { document.title = title; },
    show,
    showUnchanged: countShowFrame,
    closeScreen: () => { canvas.hidden = true; },
    nextShowFrame,
    hasSound: () => audio !== null,
    playMusic,
    stopMusic,
    end,
  },
  print: line => output.push(line),
  onAbort: reason => fail(`stopped (${reason})`),
  printErr: line => console.warn(line),
  onRuntimeInitialized: () => {
    ready = true;
    Module.ccall('webShowStartPicture', 'number', [], []);
    if (!started) prompt.hidden = false;
    run();
  },
};

for (const name of ['lantern-data.js', 'lantern.js']) {
  const script = document.createElement('script');
  script.src = name;
  script.async = false;  // the data package registers itself before the program starts
  script.onerror = () => fail(`could not load ${name}`);
  document.body.appendChild(script);
}
