// The sound kit: plays one music module in the background on the audio device's own thread. Every failure is
// silent: without a sound device the calls still succeed as far as they can and the program runs without music.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MusicModule;             // a loaded module; opaque
using MusicPlayback = unsigned;  // numbered from 1; 0 means none

// Brings the kit to its starting state (playback numbering from 1). The device permission below is kept.
void startSoundKit();

// Whether an audio driver came up.
bool detectSoundCard();

// Opens the audio device (48 kHz stereo, 16-bit) and starts mixing into it; false when no driver came up. An
// output may open its device beside the show (the desktop's does): whether one opened is known later, at the first
// change of what plays or from soundDeviceOpen.
bool initSoundKit();

// Reads the module file at path (the show resolves its DOS name in DATA); null if it is missing or unreadable.
MusicModule* loadModule(const std::string& path);

// Starts the module from its first song position. With loop, the song goes on from the module's restart position
// at its end, for ever; without, it falls silent. One playback at a time: a new one ends the running one.
MusicPlayback playModule(MusicModule* module, bool loop);

void stopPlayback(MusicPlayback playback);

// Also ends a playback of the module.
void freeModule(MusicModule* module);

// Closes the audio device and ends any playback.
void closeSoundKit();

// false: initSoundKit opens no device (for runs that must stay silent). Takes effect at the next initSoundKit.
void setSoundDeviceAllowed(bool allowed);

// true: playbacks started from now on mix without dither, so the same module gives the same samples on every run
// (for recordings).
void setRepeatableMix(bool repeatable);

// For tests and benchmarks: whether a device is open; mixing a playback without a device, exactly as the device
// would, into interleaved stereo frames (zeros after a song that does not loop has ended); returns the frames the
// song filled, 0 for no such playback.
bool soundDeviceOpen();
std::size_t mixPlayback(MusicPlayback playback, std::int16_t* frames, std::size_t count);

// Seconds into the song of a playback, or -1 for no such playback.
double playbackPosition(MusicPlayback playback);

constexpr int MixRate = 48000;
