// From canvas to PNG source: ordered dithering to the 31 steps a channel has on screen (the loader turns
// file steps 0 and 1 into 0 and 31 into 30), written as the screen shows them, so the packer takes each
// pixel back to exactly its step.
#pragma once

#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas.h"
#include "files/file_io.h"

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

// PNG bytes of 8-bit rows in libpng's simplified format (PNG_FORMAT_RGB or PNG_FORMAT_RGBA).
inline bool encodeRows(int width, int height, png_uint_32 format, const std::vector<std::uint8_t>& pixels,
                       std::vector<std::uint8_t>& out, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        out.resize(size);
        if (png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return true;
    }
    error = std::string("PNG: ") + image.message;
    return false;
}

// The PNG bytes of a picture: RGBA when it has see-through pixels, RGB otherwise.
inline bool encodePng(const Levels& img, std::vector<std::uint8_t>& out, std::string& error) {
    if (img.anyClear) return encodeRows(img.width, img.height, PNG_FORMAT_RGBA, img.rgba, out, error);
    std::vector<std::uint8_t> pixels;
    pixels.reserve(img.rgba.size() / 4 * 3);
    for (size_t i = 0; i < img.rgba.size(); i += 4) pixels.insert(pixels.end(), &img.rgba[i], &img.rgba[i + 3]);
    return encodeRows(img.width, img.height, PNG_FORMAT_RGB, pixels, out, error);
}

// The painter's mark: a tEXt chunk "lantern-paint" holding a hash of the file's other bytes, so that a picture
// changed since it was painted (by an editor, even one that keeps every pixel) can be told apart.
constexpr char MarkKeyword[] = "lantern-paint";

inline std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

inline std::uint32_t crc32(const std::uint8_t* p, size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

inline std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Splits a PNG into its bytes without the mark and the mark's hash (0 when there is none). False when the bytes
// are not a well-formed chunk sequence.
inline bool splitMark(const std::vector<std::uint8_t>& png, std::vector<std::uint8_t>& rest, std::uint64_t& mark) {
    mark = 0;
    if (png.size() < 8) return false;
    rest.assign(png.begin(), png.begin() + 8);
    for (size_t at = 8; at < png.size();) {
        if (png.size() - at < 12) return false;
        const std::uint32_t length = get32(&png[at]);
        if (length > png.size() - at - 12) return false;
        const size_t end = at + 12 + length;
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const std::string data(png.begin() + at + 8, png.begin() + at + 8 + length);
        if (type == "tEXt" && data.compare(0, sizeof MarkKeyword, std::string(MarkKeyword, sizeof MarkKeyword)) == 0)
            mark = std::strtoull(data.c_str() + sizeof MarkKeyword, nullptr, 16);
        else
            rest.insert(rest.end(), png.begin() + at, png.begin() + end);
        at = end;
    }
    return true;
}

// The PNG with its mark put just before IEND.
inline std::vector<std::uint8_t> withMark(const std::vector<std::uint8_t>& png) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(png)));
    std::vector<std::uint8_t> chunk = {'t', 'E', 'X', 't'};
    chunk.insert(chunk.end(), MarkKeyword, MarkKeyword + sizeof MarkKeyword);  // keyword and its zero
    chunk.insert(chunk.end(), hex, hex + 16);
    std::vector<std::uint8_t> out(png.begin(), png.end() - 12);
    put32(out, static_cast<std::uint32_t>(chunk.size() - 4));
    out.insert(out.end(), chunk.begin(), chunk.end());
    put32(out, crc32(chunk.data(), chunk.size()));
    out.insert(out.end(), png.end() - 12, png.end());
    return out;
}

enum class Existing { None, AsPainted, Edited };

// What stands at path now: nothing, a picture as this painter left it (or the very painting about to be
// written), or one edited since.
inline Existing existingPicture(const std::string& path, const std::vector<std::uint8_t>& painting) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return Existing::None;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!readWholeFile(path, bytes, LargestInputFile, error)) return Existing::Edited;  // not the painter's to replace
    std::vector<std::uint8_t> rest;
    std::uint64_t mark = 0;
    if (!splitMark(bytes, rest, mark)) return Existing::Edited;
    if (rest == painting) return Existing::AsPainted;
    return mark != 0 && mark == fnv1a(rest) ? Existing::AsPainted : Existing::Edited;
}

// The RGB565 value a written pixel becomes on screen.
inline std::uint16_t shownRgb565(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] >> 3) * 2048 + (p[1] >> 2) * 32 + (p[2] >> 3));
}

}  // namespace gfx
