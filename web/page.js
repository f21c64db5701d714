// The page around the invitation: the start screen while the files come in, the canvas at its scale, the keys
// from the keyboard and the touch buttons, the pacing of the show's frames, the music player, the lines the show
// prints at its end, and a line for the visitor when something is missing.
import { frameClock } from './pacing.js';
import { Width, Height, layout } from './layout.js';
import { attachTouch } from './touch.js';
import { attachReading, renderPage } from './reading.js';

// Keys the browser would act on in the show's place (help, find, scrolling, stopping the page); F11 is taken
// for the page's own full screen.
const Guarded = new Set(['F1', 'F2', 'F3', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Escape', 'F11']);
const PlayerFile = 'chiptune3/libopenmpt.worklet.js';

const element = id => document.getElementById(id);
const stage = element('stage');
const box = element('box');
const over = element('over');
const canvas = element('screen');
const startScreen = element('start');
const prompt = element('prompt');
const loading = element('loading');
const endText = element('end');
const again = element('again');
const message = element('message');
const notice = element('notice');
const controls = element('controls');
const confirmBox = element('confirm');
const screen = canvas.getContext('2d', { alpha: false });

const output = [];     // what the show prints, line by line
const held = new Set();  // keys the show has been told are down
let ready = false;     // the program, its data and the music player are in
let started = false;   // the visitor has asked for the show
let running = false;
let ended = false;
let startKey = null;   // the key that started the show (or will start it), kept from it until released
let startedAt = 0;

// What the page tells a watcher (and the tests): frames shown, the time to the first one, the music's level.
const status = { frames: 0, firstFrameMs: null, ended: false, exitCode: null };
window.lantern = status;

// ---- what the visitor reads: one line each; the technical cause goes to the console

function tell(line, cause) {
  notice.textContent = line;
  notice.hidden = false;
  if (cause) console.warn(cause);
}

// A site that cannot load, or a program that stops: the line takes the picture's place.
function fail(line, cause) {
  if (cause) console.error(cause);
  if (ended) return;
  ended = true;
  status.ended = true;
  startScreen.hidden = true;
  controls.hidden = true;
  canvas.hidden = true;
  hideStartPicture();
  document.body.classList.remove('waiting');
  message.textContent = line;
  message.hidden = false;
}

// ---- the screen

// Until the show is in, the page's own copy of its start picture, or the name, stands in for it on the canvas.
function hideStartPicture() {
  element('title').hidden = true;
  const picture = element('start-picture');
  if (picture) picture.hidden = true;
}

let touch = matchMedia('(pointer: coarse)').matches;

const placeAt = (target, { left, top, width, height }) =>
  Object.assign(target.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });

function fit() {
  const ratio = window.devicePixelRatio || 1;
  const roomWidth = stage.clientWidth, roomHeight = stage.clientHeight;
  const place = layout(roomWidth, roomHeight, ratio, touch);
  // The picture is laid out at 640x480 and scaled by a transform: layout rounds sizes to 1/64 of a CSS
  // pixel, which a whole number of device pixels over a ratio of 3 is not.
  const { left, top, width } = place.picture;
  box.style.transform = `translate(${left}px, ${top}px) scale(${width / Width})`;
  box.style.setProperty('--unscale', Width / width);
  placeAt(over, place.picture);
  document.body.classList.toggle('touch', touch);
  if (place.controls) placeAt(controls, place.controls);
  controls.classList.toggle('column', !place.upright);
  // Only where turning the device gives a larger picture.
  const turned = layout(roomHeight, roomWidth, ratio, touch);
  element('turn').hidden = !place.upright || turned.picture.width <= place.picture.width;
}
window.addEventListener('resize', fit);
fit();

function useTouch(event) {
  if (event.pointerType !== 'touch' || touch) return;
  touch = true;
  prompt.textContent = 'tap to start';
  fit();
}
if (touch) prompt.textContent = 'tap to start';

function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else document.documentElement.requestFullscreen().catch(() => {});
}
// A double click on the picture, not a quick second tap on a key.
window.addEventListener('dblclick', event => {
  if (!touch && !event.target.closest('button') && !panelClick(event)) toggleFullScreen();
});
function panelClick(event) {
  const area = box.getBoundingClientRect();
  return event.clientY >= area.top + area.height * 454 / Height && event.clientY < area.bottom;
}
const fullButton = element('full');
fullButton.hidden = !document.fullscreenEnabled;
fullButton.addEventListener('click', toggleFullScreen);

// The corner buttons step aside while a mouse leaves them alone.
let idleTimer = 0;
function wakeTools() {
  element('tools').classList.remove('idle');
  clearTimeout(idleTimer);
  if (!touch) idleTimer = setTimeout(() => element('tools').classList.add('idle'), 3000);
}
window.addEventListener('pointermove', wakeTools);
wakeTools();

const showFrameDue = frameClock(callback => requestAnimationFrame(callback));
// While the visitor reads the pages the show waits where it is (the music plays on, as in a hidden tab).
let pause = null;
const nextShowFrame = wake => (pause ? pause.over.then(() => showFrameDue(wake)) : showFrameDue(wake));
function pauseShow() {
  if (pause) return;
  let resume;
  pause = { over: new Promise(done => { resume = done; }), resume };
}
function resumeShow() {
  pause?.resume();
  pause = null;
}

// The picture stays where the show expanded it, in the program's memory: the canvas reads it from there. The
// view over it is made again only when the memory has grown (the old buffer is then gone) or the picture moved.
// A still's memory is freed once it is shown, so the still is kept as a copy.
let picture = null;
function pictureAt(memory, address, width, height, still) {
  const data = picture?.data;
  if (still || !data || data.buffer !== memory || data.byteOffset !== address || picture.width !== width ||
      picture.height !== height) {
    const view = new Uint8ClampedArray(memory, address, width * height * 4);
    picture = new ImageData(still ? view.slice() : view, width, height);
  }
  return picture;
}

// A canvas whose context the browser lost comes back blank, and the show sends only frames that change: the
// picture it last had is put back.
canvas.addEventListener('contextrestored', () => {
  if (screen && picture?.data.length) screen.putImageData(picture, 0, 0);
});

// Only the rectangle at (left, top) changed; the rest of the canvas stays as it is.
function show(memory, address, width, height, left, top, changedWidth, changedHeight, still) {
  if (!screen) return;
  screen.putImageData(pictureAt(memory, address, width, height, still), 0, 0, left, top, changedWidth, changedHeight);
  if (!still) countShowFrame();
}

// A show frame equal to the one on the canvas: counted, not drawn again.
function countShowFrame() {
  if (status.frames === 0) status.firstFrameMs = performance.now() - startedAt;
  status.frames++;
}

// ---- the music: libopenmpt in an audio worklet, through a gain for the mute button and an analyser that tells
// whether anything is heard. Audio worklets run only on secure pages (https, or this machine's own address):
// elsewhere, or without Web Audio, the show runs silently and the page says why.

// The invitation as one file, opened from a disk: it holds its program and data itself (see embedded), and no
// music player, since a page from a disk gets no audio worklet.
const singleFile = document.querySelector('script[data-file]') !== null;

let audio = null, analyser = null, volume = null, player = null;
if (singleFile) {
  tell('Bez muzyki: zaproszenie w jednym pliku gra bez dźwięku.', 'no music player in the single file');
} else if (typeof AudioWorkletNode !== 'function' || !window.isSecureContext) {
  if (!window.isSecureContext) tell('Bez muzyki: ta strona nie jest bezpieczna (potrzebny jest adres https).',
    `no audio worklets on ${location.origin}: not a secure context`);
  else tell('Bez muzyki: ta przeglądarka nie odtwarza dźwięku.', 'no AudioWorkletNode in this browser');
} else {
  try {
    audio = new AudioContext({ sampleRate: 48000 });  // suspended until the visitor starts the show
    analyser = audio.createAnalyser();
    volume = audio.createGain();
    volume.connect(analyser).connect(audio.destination);
  } catch (error) {
    audio = null;
    tell('Bez muzyki: ta przeglądarka nie odtwarza dźwięku.', error);
  }
}

// Resolves to whether the player is there; its big file comes in with the others, counted by the loading bar,
// and the worklet then takes it from the browser's cache.
function loadPlayer(playerFile) {
  if (!audio) return Promise.resolve(false);
  return playerFile
    .then(() => audio.audioWorklet.addModule(new URL('chiptune3/chiptune3.worklet.js', location.href)))
    .then(() => import('./chiptune3/chiptune3.js'))
    .then(({ ChiptuneJsPlayer }) => new Promise(resolve => {
      player = new ChiptuneJsPlayer({ context: audio, repeatCount: -1 });
      player.gain.connect(volume);
      player.onInitialized(() => resolve(true));
    }))
    .catch(error => {
      tell('Bez muzyki: nie udało się wczytać odtwarzacza.', `${PlayerFile}: ${error}`);
      return false;
    });
}
let playerReady = Promise.resolve(false);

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

const muteButton = element('mute');
muteButton.hidden = !audio;
muteButton.addEventListener('click', () => {
  const muted = muteButton.getAttribute('aria-pressed') !== 'true';
  muteButton.setAttribute('aria-pressed', String(muted));
  volume.gain.value = muted ? 0 : 1;
});

// ---- the keys: the show sees every key but the one that started it; the guarded ones stay from the browser

function numLock(event) {
  return event.getModifierState && event.getModifierState('NumLock') ? 1 : 0;
}

function sendKey(code, pressed, lock = 0) {
  if (!running || ended) return;
  if (pressed) held.add(code);
  else held.delete(code);
  Module.ccall('webKeyEvent', null, ['string', 'number', 'number'], [code, pressed ? 1 : 0, lock]);
}

// The question and the reading view take the keys while they are open; the show sees none of them.
function overlayKey(event) {
  if (!reader.hidden) {
    if (reading.key(event.code)) event.preventDefault();
    return true;
  }
  if (confirmBox.hidden) return false;
  if (event.code === 'Escape') closeQuestion();
  else if (event.code === 'Tab') keepFocusIn(confirmBox, event);
  return true;
}

window.addEventListener('keydown', event => {
  if (Guarded.has(event.code)) event.preventDefault();
  wakeAudio();
  if (event.code === 'F11' && !event.repeat) toggleFullScreen();
  if (overlayKey(event)) return;
  if (!started) {
    if (!ended) {
      startKey = event.code;
      start();
    }
    return;
  }
  if (event.code !== startKey) sendKey(event.code, true, numLock(event));
});

window.addEventListener('keyup', event => {
  if (Guarded.has(event.code)) event.preventDefault();
  if (event.code === startKey) startKey = null;
  else if (confirmBox.hidden && reader.hidden) sendKey(event.code, false, numLock(event));
});

// Keys held while the page loses the focus never see their release: let them go, as a keyboard left alone would.
function releaseKeys() {
  for (const code of [...held]) sendKey(code, false);
}
window.addEventListener('blur', () => {
  releaseKeys();
  startKey = null;
});

window.addEventListener('pointerdown', event => {
  useTouch(event);
  wakeTools();
  wakeAudio();
  if (!started && !ended && !event.target.closest('#tools, #reader')) start();
});

// A finger that slips onto Koniec asks first, with the answer that keeps the show ready; the keyboard's Esc
// ends at once, as it always did.
function askToEnd() {
  releaseKeys();
  confirmBox.hidden = false;
  element('confirm-no').focus();
}
function closeQuestion() {
  confirmBox.hidden = true;
  document.activeElement?.blur();
}
function keepFocusIn(dialog, event) {
  const buttons = [...dialog.querySelectorAll('button')];
  const at = buttons.indexOf(document.activeElement);
  buttons[(at + (event.shiftKey ? buttons.length - 1 : 1)) % buttons.length].focus();
  event.preventDefault();
}
element('confirm-yes').addEventListener('click', () => {
  closeQuestion();
  tapKey('Escape');
});
element('confirm-no').addEventListener('click', closeQuestion);

function tapKey(code) {
  sendKey(code, true);
  sendKey(code, false);  // the shared key rules show a quick tap for one frame
}

attachTouch({
  box, controls,
  keys: { press: sendKey, tap: tapKey, end: askToEnd },
  live: () => running && !ended && confirmBox.hidden,
});

// ---- the pages to read: the page's own text of them, laid out for the eye and for screen readers, and the
// reading view over the show, one page at a time. The show waits while the visitor reads.

const reader = element('reader');
const pageTexts = [...document.querySelectorAll('.hidden-text pre')].map(pre => pre.textContent);
for (const pre of document.querySelectorAll('.hidden-text pre')) {
  const page = document.createElement('div');
  renderPage(page, pre.textContent);
  pre.replaceWith(page);
}
const readButton = element('read');
let focusBeforeReading = null;
const reading = attachReading({
  view: reader, text: element('reader-text'), number: element('reader-number'),
  back: element('reader-back'), forward: element('reader-forward'), close: element('reader-close'),
}, pageTexts, {
  opened: () => {
    releaseKeys();
    pauseShow();
  },
  closed: () => {
    resumeShow();
    (focusBeforeReading ?? readButton).focus();
  },
});
readButton.hidden = pageTexts.length === 0;
readButton.addEventListener('pointerdown', () => { focusBeforeReading = document.activeElement; });
readButton.addEventListener('click', reading.open);

// ---- start and end

// A start asked for while the files are still coming is kept: the show starts once they are in.
function start() {
  started = true;
  if (!ready) {
    element('wait').textContent = 'Zaproszenie zacznie się, gdy tylko się wczyta…';
    return;
  }
  startScreen.hidden = true;
  startedAt = performance.now();
  run();
}

function run() {
  if (!started || !ready || running) return;
  running = true;
  Module.callMain([]);
}

function showText(lines) {
  ended = true;
  controls.hidden = true;
  startScreen.hidden = true;
  confirmBox.hidden = true;
  canvas.hidden = true;
  endText.textContent = lines.join('\n');
  endText.hidden = false;
  status.ended = true;
}

// The end's text gone, for another run.
function clearEnd() {
  output.length = 0;
  held.clear();
  Object.assign(status, { frames: 0, firstFrameMs: null, ended: false, exitCode: null });
  ended = false;
  endText.hidden = true;
  controls.hidden = false;
}

// What the show's own English failure lines mean, for the visitor.
const Failures = [
  [/Could not open file/, 'nie udało się otworzyć jednego z jego plików'],
  [/Could not unpack file/, 'jeden z jego plików jest uszkodzony'],
  [/Could not (alloc memory|create surface)/, 'zabrakło pamięci'],
];

function end(code) {
  running = false;
  status.exitCode = code;
  showText(output);
  again.hidden = code !== 0;
  if (code === 0) {
    again.focus();
    return;
  }
  const reason = Failures.find(([pattern]) => pattern.test(output.join('\n')))?.[1] ?? 'wystąpił błąd';
  element('failed-line').textContent = `Zaproszenie zatrzymało się: ${reason}.`;
  element('failed').hidden = false;
  element('back').focus();
}

// Back to the start screen after a failure: the next key, click or tap starts the show again.
element('back').addEventListener('click', () => {
  clearEnd();
  started = false;
  element('failed').hidden = true;
  canvas.hidden = false;
  Module.ccall('webShowStartPicture', 'number', [], []);
  startScreen.hidden = false;
});

// The show again from its first frame, music included, in the same program.
again.addEventListener('click', () => {
  wakeAudio();
  clearEnd();
  again.hidden = true;
  startedAt = performance.now();
  run();
});

// ---- loading: the page's own files are in; the program, its data and the music player come with a bar of the
// bytes still coming. The build writes the files' sizes into the page; the server's lengths stand in for them.

const sizes = JSON.parse(element('sizes')?.textContent ?? '{}');
const received = new Map();

function showProgress() {
  let got = 0, total = 0;
  for (const [name, bytes] of received) {
    got += bytes.got;
    total += bytes.total;
  }
  if (total > 0) loading.value = Math.min(got / total, 1);
}

// A file the page holds itself: its text, or its bytes; null when the page does not hold it.
function embedded(name) {
  const holder = document.querySelector(`script[data-file="${name}"]`);
  if (!holder) return null;
  if (holder.dataset.form === 'text') return holder.textContent;
  const text = atob(holder.textContent), bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes.buffer;
}

async function fetchCounted(name) {
  const bytes = { got: 0, total: sizes[name] ?? 0 };
  received.set(name, bytes);
  const held = embedded(name);
  if (held) {
    bytes.got = bytes.total = held.byteLength;
    showProgress();
    return held;
  }
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${response.url}: HTTP ${response.status} ${response.statusText}`);
  if (!bytes.total) bytes.total = Number(response.headers.get('content-length')) || 0;
  if (!response.body) return response.arrayBuffer();  // a browser without streams: no count, the bytes all the same
  const reader = response.body.getReader(), chunks = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    bytes.got += value.length;
    showProgress();
  }
  const whole = new Uint8Array(bytes.got);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.length;
  }
  return whole.buffer;
}

function loadScript(name) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    const held = embedded(name);
    if (held !== null) {  // runs as it goes in
      script.textContent = held;
      document.body.appendChild(script);
      resolve();
      return;
    }
    script.src = name;
    script.async = false;  // the data package registers itself before the program starts
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${name}: could not load`));
    document.body.appendChild(script);
  });
}

// The smallest module with a vector instruction (a function returning i8x16.splat of 0): valid only where the
// browser has WebAssembly's vector instructions.
const VectorProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0,
  65, 0, 253, 15, 11]);

// The program built with vector instructions where the browser has them (it draws a photo frame in half the
// time), else the one without; the one file holds only the latter.
function programFile() {
  return !singleFile && WebAssembly.validate(VectorProbe) ? 'lantern-simd.wasm' : 'lantern.wasm';
}

// Resolves once the program has started up with its data.
async function loadProgram() {
  const names = [programFile(), 'lantern.data'];
  const results = await Promise.allSettled(names.map(fetchCounted));
  const missing = names.filter((_, i) => results[i].status === 'rejected');
  const initialized = new Promise(resolve => { window.Module.onRuntimeInitialized = resolve; });
  if (missing.length === 0) {
    window.Module.wasmBinary = results[0].value;
    window.Module.getPreloadedPackage = () => results[1].value;
  }
  for (const name of ['lantern-data.js', 'lantern.js'].filter(() => missing.length === 0)) {
    try {
      await loadScript(name);
    } catch (error) {
      results.push({ status: 'rejected', reason: error });
      missing.push(name);
    }
  }
  if (missing.length > 0) {
    const causes = results.filter(result => result.status === 'rejected').map(result => result.reason);
    throw Object.assign(new Error(missing.join(', ')), { causes });
  }
  return initialized;
}

window.Module = {
  page: {
    openScreen: (width, height) => {
      canvas.hidden = false;
      return screen !== null && width === Width && height === Height;
    },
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
  onAbort: reason => fail('Zaproszenie zatrzymało się przez błąd.', `lantern: stopped (${reason})`),
  printErr: line => console.warn(line),
};
window.addEventListener('error', event => {
  if (!ready) fail('Zaproszenie nie mogło wystartować.', `lantern: ${event.message}`);
});

// Once everything is in, a worker keeps the site's files, so that the next visit plays without a network. It
// asks for them after the page has them, from the browser's cache where the host lets it keep them.
function keepForLater() {
  if (!navigator.serviceWorker || !window.isSecureContext || singleFile) return;
  navigator.serviceWorker.register('service-worker.js')
    .catch(error => console.warn(`lantern: no copy kept for visits without a network (${error.message})`));
}

function load() {
  document.body.classList.add('waiting');
  if (typeof WebAssembly !== 'object') {
    fail('Ta przeglądarka nie uruchomi zaproszenia: nie obsługuje WebAssembly.', 'no WebAssembly');
    return;
  }
  const playerFile = audio ? fetchCounted(PlayerFile) : Promise.resolve();
  const program = loadProgram();
  playerReady = loadPlayer(playerFile);
  program.then(() => {
    hideStartPicture();
    Module.ccall('webShowStartPicture', 'number', [], []);
    return playerReady;
  }).then(() => {
    ready = true;
    document.body.classList.remove('waiting');
    element('wait').hidden = true;
    loading.hidden = true;
    prompt.hidden = false;
    if (started) start();
    keepForLater();
  }, error => {
    for (const cause of error.causes ?? [error]) console.error(cause);
    fail(`Nie udało się wczytać plików zaproszenia: ${error.message}.`);
  });
}
load();
