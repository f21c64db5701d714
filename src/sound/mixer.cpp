#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "sound/audio_output.h"
#include "sound/module_file.h"
#include "sound/soundkit.h"

namespace {

// libopenmpt keeps writing warnings to the stream it was given for as long as a module lives; the kit reports
// nothing. Defined before the kit so that it outlives every module.
std::ostream quietLog(nullptr);

// Each playback owns its own player, so freeing a module never pulls memory from under the audio thread.
struct Playback {
    MusicPlayback id = 0;
    const MusicModule* source = nullptr;
    std::unique_ptr<openmpt::module> player;
};

struct Kit {
    const AudioOutput* output = nullptr;
    bool deviceAllowed = true;
    bool repeatable = false;
    bool deviceOpen = false;
    MusicPlayback lastPlayback = 0;
    std::unique_ptr<Playback> playing;  // guarded by the output's lock while a device is open

    ~Kit() {
        if (deviceOpen) output->close();  // an exit without closeSoundKit must not mix into freed memory
    }
};

Kit kit;

// Keeps the audio thread out while the main thread changes what is playing.
class DeviceLock {
public:
    DeviceLock() {
        if (kit.deviceOpen) kit.output->lock();
    }
    ~DeviceLock() {
        if (kit.deviceOpen) kit.output->unlock();
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
};

std::unique_ptr<openmpt::module> openPlayer(const std::vector<char>& bytes) {
    try {
        return std::make_unique<openmpt::module>(bytes, quietLog);
    } catch (...) {
        return nullptr;
    }
}

// Fills count stereo frames; the rest after a song that has ended is silence. Returns the frames the song filled.
size_t render(Playback& playback, std::int16_t* frames, size_t count) {
    size_t done = 0;
    try {
        while (done < count) {
            size_t got = playback.player->read_interleaved_stereo(MixRate, count - done, frames + 2 * done);
            if (got == 0) break;
            done += got;
        }
    } catch (...) {
        // a player that fails goes quiet
    }
    std::fill(frames + 2 * done, frames + 2 * count, std::int16_t{0});
    return done;
}

// Called on the device's thread, inside its lock.
void fillDevice(std::int16_t* frames, size_t count) {
    if (kit.playing) render(*kit.playing, frames, count);
    else std::fill(frames, frames + 2 * count, std::int16_t{0});
}

bool startAudio() { return kit.deviceAllowed && kit.output != nullptr && kit.output->start(); }

// Takes the playback out of the audio thread's reach when it matches; it is destroyed outside the lock.
template <typename Match>
void endPlaybackIf(Match matches) {
    std::unique_ptr<Playback> ended;
    DeviceLock lock;
    if (kit.playing && matches(*kit.playing)) ended = std::move(kit.playing);
}

}  // namespace

void useAudioOutput(const AudioOutput* output) {
    closeSoundKit();
    kit.output = output;
}

void startSoundKit() {
    closeSoundKit();
    kit.lastPlayback = 0;
}

bool detectSoundCard() { return startAudio(); }

bool initSoundKit() {
    if (kit.deviceOpen) return true;
    if (!startAudio()) return false;
    kit.deviceOpen = kit.output->open(fillDevice);
    return kit.deviceOpen;
}

MusicModule* loadModule(const std::string& path) {
    try {
        std::unique_ptr<MusicModule> module = readModule(path);
        return module && openPlayer(module->bytes) ? module.release() : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;  // no memory for the music: the show goes on without it
    }
}

MusicPlayback playModule(MusicModule* module, bool loop) {
    if (module == nullptr) return 0;
    std::unique_ptr<Playback> playback;
    try {
        playback = std::make_unique<Playback>();
        playback->player = openPlayer(module->bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!playback->player) return 0;
    playback->player->set_repeat_count(loop ? -1 : 0);
    try {
        if (kit.repeatable) playback->player->ctl_set_integer("dither", 0);
    } catch (...) {
        // a library without the setting mixes as it always does
    }
    playback->source = module;
    playback->id = ++kit.lastPlayback;
    MusicPlayback id = playback->id;
    std::unique_ptr<Playback> ended;
    DeviceLock lock;
    ended = std::move(kit.playing);
    kit.playing = std::move(playback);
    return id;
}

void stopPlayback(MusicPlayback playback) {
    if (playback == 0) return;
    endPlaybackIf([playback](const Playback& p) { return p.id == playback; });
}

void freeModule(MusicModule* module) {
    if (module == nullptr) return;
    endPlaybackIf([module](const Playback& p) { return p.source == module; });
    delete module;
}

void closeSoundKit() {
    if (kit.output != nullptr) kit.output->close();  // waits for the audio thread to finish
    kit.deviceOpen = false;
    kit.playing.reset();
}

void setSoundDeviceAllowed(bool allowed) { kit.deviceAllowed = allowed; }

void setRepeatableMix(bool repeatable) { kit.repeatable = repeatable; }

bool soundDeviceOpen() { return kit.deviceOpen && kit.output->opened(); }

std::size_t mixPlayback(MusicPlayback playback, std::int16_t* frames, std::size_t count) {
    if (playback == 0 || frames == nullptr) return 0;
    DeviceLock lock;
    if (!kit.playing || kit.playing->id != playback) return 0;
    return render(*kit.playing, frames, count);
}

double playbackPosition(MusicPlayback playback) {
    DeviceLock lock;
    if (playback == 0 || !kit.playing || kit.playing->id != playback) return -1;
    return kit.playing->player->get_position_seconds();
}
