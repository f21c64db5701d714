// The per-pixel steps shared by the primitives and the font, inline so that the lock around every
// written pixel costs no more than a test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/console.h"

namespace pixel_ops {

inline constexpr const char* LockFailure = "Could not lock surface.";

inline bool inside(const Surface& surface, int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(surface.width()) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(surface.height());
}

inline Rgb565 blend(unsigned colour, unsigned old, unsigned alpha) {
    unsigned a = alpha & 255, rest = 256 - a;
    unsigned r = ((colour >> 11 & 31) * a + (old >> 11) * rest) >> 8;
    unsigned g = ((colour >> 5 & 63) * a + (old >> 5 & 63) * rest) >> 8;
    unsigned b = ((colour & 31) * a + (old & 31) * rest) >> 8;
    return static_cast<Rgb565>(r << 11 | g << 5 | b);
}

// Locks the surface for one pixel inside it, lets write change that pixel, unlocks. A failed lock is
// reported and the pixel skipped.
template <class Write>
inline void withLockedPixel(Console& console, Surface& surface, int x, int y, Write write) {
    std::ptrdiff_t pitch = surface.pitch();
    auto* base = static_cast<std::uint8_t*>(surface.lock());
    if (base == nullptr) {
        reportKitError(console, LockFailure);
        return;
    }
    write(*reinterpret_cast<Rgb565*>(base + y * pitch + std::ptrdiff_t{2} * x));
    surface.unlock();
}

inline void storeAt(Console& console, Surface& surface, int x, int y, unsigned colour) {
    withLockedPixel(console, surface, x, y, [colour](Rgb565& p) { p = static_cast<Rgb565>(colour); });
}

inline void blendAt(Console& console, Surface& surface, int x, int y, unsigned colour, unsigned alpha) {
    withLockedPixel(console, surface, x, y, [colour, alpha](Rgb565& p) { p = blend(colour, p, alpha); });
}

}  // namespace pixel_ops
