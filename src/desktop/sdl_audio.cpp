#include "desktop/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/environment.h"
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
// same library, so its error handler set here is the one SDL's calls meet. It stays loaded while a device may
// use it, and goes when none opened.
void* alsa = nullptr;

void silenceAlsa() {
    if (alsa != nullptr) return;
    alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) return;
    using SetHandler = int (*)(decltype(&ignoreAlsaError));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaError);
}

// The library's configuration, read while SDL looked for a device, and the library itself, once SDL is done.
void releaseAlsa() {
    if (alsa == nullptr) return;
    using FreeConfig = int (*)();
    if (auto free = reinterpret_cast<FreeConfig>(dlsym(alsa, "snd_config_update_free_global"))) free();
    dlclose(alsa);
    alsa = nullptr;
}

// SDL's audio driver comes up and its device opens on a thread of their own, beside the window and the loading
// screen: the driver reads its configuration and tries the sound servers, which takes longer than the first
// picture. The music is first played at the end of loading; the first lock waits for the opening to be over.
// An SDL thread, so SDL's own per-thread memory (its error text) goes with it.
SDL_Thread* opening = nullptr;

void openDevice() {
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        releaseAlsa();
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = MixRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = DeviceFrames;
    wanted.callback = fillDevice;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);  // SDL converts to whatever the device takes
    if (device == 0) {
        // No device after all: the driver goes too, or its hotplug thread would keep looking for one.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        releaseAlsa();
        return;
    }
    audioStarted = true;
    SDL_PauseAudioDevice(device, 0);
}

bool opened() {
    if (opening != nullptr) SDL_WaitThread(opening, nullptr);
    opening = nullptr;
    return device != 0;
}

// Whether a device can be there is told from the environment; whether it opens is known once it has been
// tried, beside the show.
bool start() { return soundOffered(""); }

bool open(FillFrames fill) {
    opened();
    if (device != 0) return true;
    filler = fill;
    opening = SDL_CreateThread(
        [](void*) {
            openDevice();
            return 0;
        },
        "lantern-sound", nullptr);
    if (opening == nullptr) openDevice();  // no thread to be had: opened here and now
    return true;
}

void lock() {
    opened();
    if (device != 0) SDL_LockAudioDevice(device);
}

void unlock() {
    if (device != 0) SDL_UnlockAudioDevice(device);
}

void close() {
    opened();
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
    if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
    releaseAlsa();
}

// The files of a user's own ALSA configuration, which may name any device.
bool userAlsaConfiguration() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && exists(std::string(home) + "/.asoundrc")) return true;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config != '\0') return exists(std::string(config) + "/alsa/asoundrc");
    return home != nullptr && *home != '\0' && exists(std::string(home) + "/.config/alsa/asoundrc");
}

// A sound server's socket in the user's runtime folder: PulseAudio's or PipeWire's.
bool userSoundServer() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    return exists(std::string(runtime) + "/pulse/native") || exists(std::string(runtime) + "/pipewire-0");
}

}  // namespace

bool soundOffered(const std::string& root) {
    for (const char* variable : {"SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE", "AUDIODEVICE", "ALSA_CONFIG_PATH"})
        if (isSet(variable)) return true;
    for (const char* place : {"/dev/snd", "/dev/dsp", "/etc/asound.conf", "/etc/alsa/conf.d", "/run/pulse/native",
                              "/tmp/sndio"})
        if (exists(root + place)) return true;
    return userAlsaConfiguration() || userSoundServer();
}

const AudioOutput sdlAudio{start, open, opened, lock, unlock, close};
