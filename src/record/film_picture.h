// The show's 640x480 RGB565 picture as a film frame in an encoder's pixel format: each pixel a whole number of
// pixels square, the picture centred on black.
#pragma once

#include <vector>

#include "record/film.h"

extern "C" {
#include <libavutil/frame.h>
}

// For every row and column of the film frame, the picture's row or column it shows, or the black one.
struct FrameMap {
    std::vector<int> rows, columns;
    explicit FrameMap(const FilmFrame& frame);
};

// Fills frames of 32-bit RGB, 8-bit BT.709 studio-range YUV 4:4:4, or 4:2:0.
class PictureConverter {
public:
    PictureConverter(const FilmFrame& frame, AVPixelFormat format) : map_(frame), format_(format) {}
    void convert(const Rgb565* in, AVFrame* out);

private:
    FrameMap map_;
    AVPixelFormat format_;
    std::vector<Rgb565> padded_;
};
