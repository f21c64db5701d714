// The maker's module checked as lantern-own-module checks it, on the libopenmpt of the page's music player
// (chiptune3's build: the studio's own WebAssembly has no libopenmpt), and played by that player.
const Rate = 48000, Frames = 1024, Heard = 10;
let library;

function cString(lib, text) {
  const bytes = new TextEncoder().encode(`${text}\0`);
  const at = lib._malloc(bytes.length);
  lib.HEAPU8.set(bytes, at);
  return at;
}

function metadata(lib, module, key) {
  const name = cString(lib, key);
  const value = lib._openmpt_module_get_metadata(module, name);
  lib._free(name);
  const text = lib.UTF8ToString(value);
  lib._openmpt_free_string(value);
  return text;
}

// The loudest sample of the first seconds, played as the show plays it (looping).
function peakOfFirst(lib, module, buffer, seconds) {
  lib._openmpt_module_set_repeat_count(module, -1);
  lib._openmpt_module_set_position_seconds(module, 0);
  let peak = 0;
  for (let done = 0; done < seconds * Rate;) {
    const got = lib._openmpt_module_read_interleaved_float_stereo(module, Rate, Frames, buffer);
    if (got === 0) break;
    const samples = lib.HEAPF32.subarray(buffer / 4, buffer / 4 + 2 * got);
    for (const s of samples) peak = Math.max(peak, Math.abs(s));
    done += got;
  }
  return peak;
}

// Plays from a second before the end with repeats on: a module that loops plays on past its length.
function findLoop(lib, module, buffer, length) {
  lib._openmpt_module_set_repeat_count(module, -1);
  lib._openmpt_module_set_position_seconds(module, length > 1 ? length - 1 : 0);
  for (let k = 0; lib._openmpt_module_get_position_seconds(module) < length + 0.25; ++k)
    if (k === Math.floor(10 * Rate / Frames) ||
        lib._openmpt_module_read_interleaved_float_stereo(module, Rate, Frames, buffer) === 0) return null;
  return lib._openmpt_module_get_current_order(module);
}

const minutes = s => `${Math.floor(s / 60)}:${(s - 60 * Math.floor(s / 60)).toFixed(1).padStart(4, '0')}`;

// lantern-own-module's lines for the file: { summary, problems: [{ kind, text }] }. askedFor: the bytes the
// file's headers ask for (0 for a format whose size is not read).
export async function checkModule(path, bytes, askedFor) {
  library ??= await (await import('../chiptune3/libopenmpt.worklet.js')).default();
  const lib = library, problems = [];
  const problem = text =>
    ({ summary: null, problems: [...problems, { kind: 'error', text: `${path}: error: ${text}` }] });
  const data = lib._malloc(bytes.length), errorText = lib._malloc(4);
  lib.HEAPU8.set(bytes, data);
  lib.HEAPU32[errorText / 4] = 0;
  const module = lib._openmpt_module_create_from_memory2(data, bytes.length, 0, 0, 0, 0, 0, errorText, 0);
  lib._free(data);
  try {
    if (!module) {
      const reason = lib.HEAPU32[errorText / 4] ? lib.UTF8ToString(lib.HEAPU32[errorText / 4]) : 'unknown error';
      return problem(`libopenmpt cannot load it: ${reason}`);
    }
    for (const line of metadata(lib, module, 'warnings').split('\n').filter(Boolean))
      problems.push({ kind: 'warning', text: `${path}: warning: ${line}` });
    if (askedFor > bytes.length) {
      problems.push({ kind: 'warning', text: `${path}: warning: cut inside its samples: the file is ` +
        `${bytes.length} bytes, its headers ask for ${askedFor} (the missing sound plays as silence)` });
    }
    const buffer = lib._malloc(2 * Frames * 4);
    try {
      // Silence first, as the tool: its older libopenmpt plays a module cut inside its header for a while.
      if (peakOfFirst(lib, module, buffer, Heard) < 1 / 32768)
        return problem(`silent for its first ${Heard} seconds: the invitation would play nothing`);
      const length = lib._openmpt_module_get_duration_seconds(module);
      if (!(length > 0)) return problem('plays for no time at all');
      const order = findLoop(lib, module, buffer, length);
      const summary = `${path}: ${metadata(lib, module, 'type_long')}, "${metadata(lib, module, 'title')}", ` +
        `${lib._openmpt_module_get_num_channels(module)} channels, plays ${minutes(length)}` +
        (order === null ? ' and stops: the invitation is silent after that' : `, then loops back to order ${order}`);
      return { summary, problems };
    } finally {
      lib._free(buffer);
    }
  } finally {
    if (module) lib._openmpt_module_destroy(module);
    lib._free(errorText);
  }
}

// The page's player: chiptune3 in an audio worklet, made when first asked for (a click has been made by then).
let player;
export async function playModule(bytes) {
  if (!player) {
    const { ChiptuneJsPlayer } = await import('../chiptune3/chiptune3.js');
    const context = new AudioContext({ sampleRate: Rate });
    player = await new Promise(resolve => {
      const made = new ChiptuneJsPlayer({ context, repeatCount: -1 });
      made.gain.connect(context.destination);
      made.onInitialized(() => resolve(made));
    });
  }
  await player.context.resume();
  player.play(bytes.slice().buffer);
}

export function stopModule() {
  player?.stop();
}
