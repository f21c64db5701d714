// The desktop's audio device for the sound kit's mixer: SDL's, 48 kHz stereo 16-bit, converted by SDL to
// whatever the sound card takes.
#pragma once

#include "sound/audio_output.h"

extern const AudioOutput sdlAudio;
