// The film's encoders, set up as measured for the show's pictures and music: x264 for MP4, libaom's AV1 for
// WebM, libwebp for the animated preview; AAC and Opus for the sound. Each is started so that what it says comes
// back as one line.
#pragma once

#include <string>

#include "record/film.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// "what: FFmpeg's reason".
std::string avError(const char* what, int code);

// From now on FFmpeg's log reaches no terminal: an encoder's start collects what it says.
void collectEncoderLog();

// libx264, libaom-av1 or libwebp_anim.
const char* pictureEncoderName(FilmFormat format);
// The pixel format, colours, threads and options chosen for the format, then the settings' own "key=value,..."
// over them; a key the encoder does not know is an error. False with a one-line reason.
bool configurePictureEncoder(AVCodecContext* video, const FilmSettings& settings, std::string& error);

// Libopus for WebM, FFmpeg's AAC encoder for MP4; null with a one-line reason when this FFmpeg has none.
const AVCodec* findSoundEncoder(FilmFormat format, std::string& error);
// 48 kHz stereo at the chosen rate. False with a one-line reason.
bool configureSoundEncoder(AVCodecContext* sound, FilmFormat format, std::string& error);

// Opens an encoder; false with the encoder's own reason. x264 takes a faulty option with no more than a logged
// error, and writes some faults to standard error itself.
bool startEncoder(AVCodecContext* codec, const AVCodec* kind, std::string& reason);
