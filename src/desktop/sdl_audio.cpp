#include "desktop/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>

#include "sound/soundkit.h"

namespace {

constexpr Uint16 DeviceFrames = 1024;  // about 21 ms of sound at 48 kHz

bool audioStarted = false;
SDL_AudioDeviceID device = 0;
FillFrames filler = nullptr;

void SDLCALL fillDevice(void*, Uint8* stream, int length) {
    filler(reinterpret_cast<std::int16_t*>(stream), static_cast<size_t>(length) / (2 * sizeof(std::int16_t)));
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the ALSA library prints its own errors to stderr; the kit reports nothing. SDL loads the
// same library, so its error handler set here is the one SDL's calls meet. The library stays loaded.
void silenceAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) return;
    using SetHandler = int (*)(decltype(&ignoreAlsaError));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaError);
}

bool start() {
    silenceAlsa();
    if (!audioStarted) audioStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return audioStarted;
}

bool open(FillFrames fill) {
    SDL_AudioSpec wanted{};
    wanted.freq = MixRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = DeviceFrames;
    wanted.callback = fillDevice;
    filler = fill;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);  // SDL converts to whatever the device takes
    if (device == 0) {
        // No device after all: the driver goes too, or its hotplug thread would keep looking for one.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted = false;
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void lock() {
    if (device != 0) SDL_LockAudioDevice(device);
}

void unlock() {
    if (device != 0) SDL_UnlockAudioDevice(device);
}

void close() {
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
    if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
}

}  // namespace

const AudioOutput sdlAudio{start, open, lock, unlock, close};
