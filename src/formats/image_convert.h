// Pictures between 8-bit RGBA (what a maker draws) and the ARGB1555 words of a packed image file, chosen
// against the loader's conversion: every file channel loses one step and green is doubled, so the file
// value is picked for the screen colour it becomes, not for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/pixel_format.h"
#include "formats/pictures.h"
#include "formats/png_file.h"

// The file word that becomes each key on screen: 0x0000 for key 0, pure green 0x03E0 for key 1920.
constexpr std::uint16_t keyFileWord(ColourKey key) { return key == ColourKey::Green ? 0x03E0 : 0x0000; }
constexpr Rgb565 keyScreenValue(ColourKey key) { return argb1555ToRgb565(keyFileWord(key)); }

struct ImageWords {
    std::vector<std::uint8_t> bytes;  // little-endian ARGB1555 words, rows top-down
    std::size_t movedOffKey = 0;      // opaque pixels that would have shown as the key
    std::size_t transparent = 0;      // pixels with alpha 0
    std::size_t partlyTransparent = 0;  // alpha 1 to 254: drawn opaque
};

// The file word whose screen colour is nearest to an opaque 8-bit colour, stepped off the key when there is
// one and it would land on it (the step that strays least from the colour).
std::uint16_t fileWordFor(const std::uint8_t rgb[3], std::optional<ColourKey> key, bool& moved);

// Alpha 0 becomes the key, or black without one; every other pixel is taken as opaque.
ImageWords convertImage(const RgbaImage& image, std::optional<ColourKey> key);

// What the loader makes of file bytes: RGB565 pixels, as the screen shows them.
std::vector<Rgb565> screenPixels(const std::uint8_t* bytes, std::size_t pixelCount);
