// The sound kit in a web page: the module's bytes go to the page's player (libopenmpt in an audio worklet,
// web/page.js), which mixes and plays them on the browser's audio thread. As on the desktop every failure is
// silent: no audio in the browser, or a module the player cannot read, and the show runs without music.
#include <emscripten.h>

#include <memory>

#include "sound/module_file.h"
#include "sound/soundkit.h"

EM_JS(int, pageHasSound, (), { return Module.page.hasSound() ? 1 : 0; });
EM_JS(void, pagePlayMusic, (const char* bytes, int length, int loop),
      { Module.page.playMusic(HEAPU8.slice(bytes, bytes + length).buffer, loop != 0); });
EM_JS(void, pageStopMusic, (), { Module.page.stopMusic(); });

namespace {

MusicPlayback lastPlayback = 0;
MusicPlayback playing = 0;
const MusicModule* playingModule = nullptr;

void stopPlaying() {
    if (playing != 0) pageStopMusic();
    playing = 0;
    playingModule = nullptr;
}

}  // namespace

void startSoundKit() {
    closeSoundKit();
    lastPlayback = 0;
}

bool detectSoundCard() { return pageHasSound() != 0; }

bool initSoundKit() { return pageHasSound() != 0; }

MusicModule* loadModule(const std::string& path) { return readModule(path).release(); }

MusicPlayback playModule(MusicModule* module, bool loop) {
    if (module == nullptr) return 0;
    stopPlaying();
    pagePlayMusic(module->bytes.data(), static_cast<int>(module->bytes.size()), loop ? 1 : 0);
    playing = ++lastPlayback;
    playingModule = module;
    return playing;
}

void stopPlayback(MusicPlayback playback) {
    if (playback != 0 && playback == playing) stopPlaying();
}

void freeModule(MusicModule* module) {
    if (module == nullptr) return;
    if (module == playingModule) stopPlaying();
    delete module;
}

void closeSoundKit() { stopPlaying(); }
