// Writes a film of the show: H.264 pictures at 60 frames a second, each 640x480 RGB565 frame scaled up by a whole
// number with sharp pixels, and AAC sound from 48 kHz stereo 16-bit samples, in an MP4 file that starts playing
// before it is all downloaded. The only part of the recorder that knows FFmpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "display/console.h"

class FilmWriter {
public:
    FilmWriter();
    ~FilmWriter();
    FilmWriter(const FilmWriter&) = delete;
    FilmWriter& operator=(const FilmWriter&) = delete;

    // Creates the file (replacing what is there). False with a one-line reason.
    bool open(const std::string& path, int scale);
    // Frame k of the film is shown from k/60 s. A frame that repeats the one before costs no conversion.
    bool addFrame(const Rgb565* picture, bool sameAsBefore);
    // Interleaved stereo frames, sound sample k at k/48000 s.
    bool addSound(const std::int16_t* frames, std::size_t count);
    // Drains both encoders and completes the file.
    bool finish();
    const std::string& error() const;

    static constexpr int Width = 640, Height = 480, FrameRate = 60, SoundRate = 48000;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
