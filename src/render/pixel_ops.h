// The per-pixel steps shared by the primitives and the font, inline so that they compile to plain loops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/console.h"

namespace pixel_ops {

inline constexpr const char* LockFailure = "Could not lock surface.";

// The mark each kind of drawing starts its record entry with (Surface::draw); every kind always adds the same
// number of values.
struct DrawingKind {
    enum : std::int64_t {
        Pixel = 1, BlendedPixel, KeyedBlit, AlphaBlit, KeyedAlphaBlit, Glyph, BlendedGlyph, Text, BlendedText,
        ShadowedText, BlendedShadowedText,
    };
};

inline bool inside(const Surface& surface, int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(surface.width()) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(surface.height());
}

// Per channel (colour * a + old * (256 - a)) >> 8. Every sum fits in 16 bits (at most 63 * 256), so the
// arithmetic is kept 16 bits wide, which lets the compiler blend eight pixels at once.
inline Rgb565 blend(Rgb565 colour, Rgb565 old, std::uint16_t a) {
    using U = std::uint16_t;
    const U rest = static_cast<U>(256 - a);
    const U r = static_cast<U>(static_cast<U>((colour >> 11) * a) + static_cast<U>((old >> 11) * rest)) >> 8;
    const U g = static_cast<U>(static_cast<U>((colour >> 5 & 63) * a) + static_cast<U>((old >> 5 & 63) * rest)) >> 8;
    const U b = static_cast<U>(static_cast<U>((colour & 31) * a) + static_cast<U>((old & 31) * rest)) >> 8;
    return static_cast<Rgb565>(r << 11 | g << 5 | b);
}

inline std::uint16_t alphaByte(int alpha) { return static_cast<std::uint16_t>(alpha & 255); }

// Pixel (x, y) of a surface's pixels (as Surface::draw hands them), addressed through its pitch.
inline Rgb565& pixelAt(Rgb565* base, std::ptrdiff_t pitch, int x, int y) {
    return *reinterpret_cast<Rgb565*>(reinterpret_cast<std::uint8_t*>(base) + y * pitch + std::ptrdiff_t{2} * x);
}

// Lets write change pixel (x, y) inside the surface. Without pixels (the lock failed) the failure is reported
// and the pixel skipped.
template <class Write>
inline void withPixel(const Surface& surface, Rgb565* pixels, int x, int y, Write write) {
    if (pixels == nullptr) {
        surface.reportFailure(LockFailure);
        return;
    }
    write(pixelAt(pixels, surface.pitch(), x, y));
}

// A run of pixels of row y starting at column x. A surface's lock cannot change while its own pixels are
// written, so with pixels fast(row + x) writes the whole run; without, slow() goes pixel by pixel through
// withPixel, so that every pixel to be written is reported.
template <class Fast, class Slow>
inline void writeRun(const Surface& surface, Rgb565* pixels, int x, int y, Fast fast, Slow slow) {
    if (pixels == nullptr) {
        slow();
        return;
    }
    fast(&pixelAt(pixels, surface.pitch(), x, y));
}

}  // namespace pixel_ops
