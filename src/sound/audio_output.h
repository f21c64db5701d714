// What the mixer needs of an audio device: one that pulls 48 kHz stereo 16-bit frames on its own thread. The
// desktop's is SDL's (desktop/sdl_audio.cpp); without one the kit opens no device and mixes only when asked.
#pragma once

#include <cstddef>
#include <cstdint>

using FillFrames = void (*)(std::int16_t* frames, std::size_t count);

struct AudioOutput {
    bool (*start)();                // brings the driver up, once; false without a sound card
    bool (*open)(FillFrames fill);  // opens the device, or starts opening it, to call fill from its thread
    bool (*opened)();               // waits for the opening to end; whether a device is open
    void (*lock)();                 // keeps that thread out of fill until unlock
    void (*unlock)();
    void (*close)();                // closes the device, waiting for its thread, and ends the driver
};

// The output initSoundKit opens; null (the start) for none. Set it while the kit is closed.
void useAudioOutput(const AudioOutput* output);
