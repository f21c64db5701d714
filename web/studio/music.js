// The page's music: the libopenmpt of its player (chiptune3's build), on which the studio's lantern-own-module
// runs, and that player, which plays the maker's module.
const Rate = 48000;
let library;

// chiptune3's libopenmpt, loaded once.
export async function openmptLibrary() {
  library ??= await (await import('../chiptune3/libopenmpt.worklet.js')).default();
  return library;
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
