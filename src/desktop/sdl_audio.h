// The desktop's audio device for the sound kit's mixer: SDL's, 48 kHz stereo 16-bit, converted by SDL to
// whatever the sound card takes.
#pragma once

#include <string>

#include "sound/audio_output.h"

extern const AudioOutput sdlAudio;

// Whether anything SDL's audio drivers reach may be there: a sound card, a sound server's socket, an ALSA
// configuration (which may name any device), or a driver named by SDL_AUDIODRIVER. Where there is none, SDL's
// search would read the ALSA configuration and try the servers' sockets, paging in their libraries, for
// nothing. `root` is put before the system's own paths (tests give a folder of their own).
bool soundOffered(const std::string& root);
