// The pixels every surface holds, the formats images come in, and the rules between them.
#pragma once

#include <cstdint>

using Rgb565 = std::uint16_t;

enum class PixelFormat { RGB565, ARGB1555 };

// The ARGB1555 to RGB565 rule that the colour keys rest on.
constexpr Rgb565 argb1555ToRgb565(std::uint16_t p) {
    auto minusOne = [](unsigned c) { return c > 0 ? c - 1 : 0u; };
    unsigned r = minusOne((p >> 10) & 31), g = minusOne((p >> 5) & 31), b = minusOne(p & 31);
    return static_cast<Rgb565>((r << 11) | ((g * 2) << 5) | b);
}

// RGB565 to 8-bit channels by bit replication, so every 16-bit value reads back exactly.
inline void rgb565ToRgb8(Rgb565 p, std::uint8_t out[3]) {
    unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    out[0] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<std::uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
}
