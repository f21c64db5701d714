// From canvas to PNG source: ordered dithering to the 31 steps a channel has on screen (the loader turns
// file steps 0 and 1 into 0 and 31 into 30), written as the screen shows them, so the packer takes each
// pixel back to exactly its step.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace gfx {

// How the packer will key the picture, so that opaque pixels never turn into the key.
enum class Key { Black, Green };

struct Levels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    bool anyClear = false;
};

inline int bayer8(int x, int y) {
    static const int m[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    return m[y & 7][x & 7];
}

// A screen step 0..30 widened to 8 bits as a 16-bit screen shows it: red and blue have five bits,
// green six of which the lowest is always 0.
inline std::uint8_t shownRedBlue(int step) { return static_cast<std::uint8_t>((step << 3) | (step >> 2)); }
inline std::uint8_t shownGreen(int step) { return static_cast<std::uint8_t>((step << 3) | ((2 * step) >> 4)); }

inline int screenStep(float v, float threshold) {
    return std::clamp(static_cast<int>(std::floor(clamp01(v) * 31 + threshold)), 0, 30);
}

// See-through pixels get alpha 0 (pure green for the green key, black otherwise); opaque ones never
// land on the key.
inline Levels quantize(const Canvas& c, Key key) {
    Levels out{c.width, c.height, std::vector<std::uint8_t>(static_cast<size_t>(c.width) * c.height * 4), false};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            size_t i = static_cast<size_t>(y) * c.width + x;
            std::uint8_t* p = &out.rgba[i * 4];
            if (c.alpha[i] < 0.5f) {
                p[0] = 0, p[1] = key == Key::Green ? 255 : 0, p[2] = 0, p[3] = 0;
                out.anyClear = true;
                continue;
            }
            float t = (bayer8(x, y) + 0.5f) / 64;
            Rgb col = c.color[i];
            int r = screenStep(col.r, t), g = screenStep(col.g, t), b = screenStep(col.b, t);
            if (key == Key::Black && r == 0 && g == 0 && b == 0) b = 1;
            if (key == Key::Green && r == 0 && g == 30 && b == 0) b = 1;
            p[0] = shownRedBlue(r), p[1] = shownGreen(g), p[2] = shownRedBlue(b), p[3] = 255;
        }
    return out;
}

// Writes RGBA when the picture has see-through pixels, RGB otherwise.
inline bool writePng(const std::string& path, const Levels& img, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = img.anyClear ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels;
    if (img.anyClear) {
        pixels = img.rgba;
    } else {
        pixels.reserve(img.rgba.size() / 4 * 3);
        for (size_t i = 0; i < img.rgba.size(); i += 4) pixels.insert(pixels.end(), &img.rgba[i], &img.rgba[i + 3]);
    }
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

// The RGB565 value a written pixel becomes on screen.
inline std::uint16_t shownRgb565(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] >> 3) * 2048 + (p[1] >> 2) * 32 + (p[2] >> 3));
}

}  // namespace gfx
