// Writes films of the show: 60 frames a second, each 640x480 RGB565 picture scaled up by a whole number with
// sharp pixels and centred on black, with 48 kHz stereo 16-bit sound. MP4 (H.264 and AAC, starts playing
// before it is all downloaded, with chapters), WebM (AV1 and Opus) or a silent looping animated WebP. The
// only part of the recorder that knows FFmpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/console.h"

// Where the picture sits in a film frame.
struct FilmFrame {
    int width = 1280, height = 960, scale = 2, left = 0, top = 0;

    static FilmFrame scaled(int scale);
    // The largest whole scale that fits width x height, centred. False with a one-line reason.
    static bool fit(int width, int height, FilmFrame& out, std::string& error);
};

// The film frame as 8-bit RGB, 3 bytes a pixel, black around the picture.
std::vector<std::uint8_t> composeRgb(const Rgb565* picture, const FilmFrame& frame);

struct Chapter {
    std::int64_t start = 0;  // the first film frame
    std::string title;
};

enum class FilmFormat { Mp4, WebM, AnimatedWebP };

struct FilmSettings {
    FilmFormat format = FilmFormat::Mp4;
    FilmFrame frame;
    bool fullChroma = false;          // 4:4:4 instead of 4:2:0: exact colour edges at odd scales
    std::string encoderOptions;       // "key=value,..." for the picture encoder, over the chosen ones
    std::vector<Chapter> chapters;    // in order; the last runs to the end of the film
    std::int64_t frames = 0;          // the film's length, for the chapters' ends
};

class FilmWriter {
public:
    FilmWriter();
    ~FilmWriter();
    FilmWriter(const FilmWriter&) = delete;
    FilmWriter& operator=(const FilmWriter&) = delete;

    // Creates the file (replacing what is there). False with a one-line reason.
    bool open(const std::string& path, const FilmSettings& settings);
    // Frame k of the film is shown from k/60 s. A frame that repeats the one before costs no conversion, and in
    // the MP4 and the WebM no frame of its own: the picture is held, shown again once a second.
    bool addFrame(const Rgb565* picture, bool sameAsBefore);
    // Interleaved stereo frames, sound sample k at k/48000 s; an animated WebP has no sound and ignores them.
    bool addSound(const std::int16_t* frames, std::size_t count);
    // Drains the encoders and completes the file.
    bool finish();
    const std::string& error() const;

    static constexpr int Width = 640, Height = 480, FrameRate = 60, SoundRate = 48000;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
