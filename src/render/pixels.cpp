#include "render/pixels.h"

#include <algorithm>
#include <cstdint>

#include "render/pixel_ops.h"

using namespace pixel_ops;

namespace {

Area pixelArea(int x, int y) { return {x, y, std::int64_t{x} + 1, std::int64_t{y} + 1}; }

// A transfer writes only inside its rectangle (less where its source runs out).
Area blitArea(int x, int y, int width, int height) {
    return {x, y, std::int64_t{x} + width, std::int64_t{y} + height};
}

}  // namespace

void putPixel(Surface& surface, int x, int y, unsigned colour) {
    if (!inside(surface, x, y)) return;
    surface.draw({DrawingKind::Pixel, x, y, colour}, nullptr, pixelArea(x, y),
                 [&surface, x, y, colour](Rgb565* pixels, const char*) {
                     withPixel(surface, pixels, x, y,
                               [colour](Rgb565& p) { p = static_cast<Rgb565>(colour); });
                 });
}

void blendPixel(Surface& surface, int x, int y, unsigned colour, int alpha) {
    if (!inside(surface, x, y)) return;
    const auto c = static_cast<Rgb565>(colour);
    const auto a = alphaByte(alpha);
    surface.draw({DrawingKind::BlendedPixel, x, y, colour, alpha}, nullptr, pixelArea(x, y),
                 [&surface, x, y, c, a](Rgb565* pixels, const char*) {
                     withPixel(surface, pixels, x, y, [c, a](Rgb565& p) { p = blend(c, p, a); });
                 });
}

namespace {

// The rows and columns of a width x height transfer to (x, y) that land inside the destination, with
// source pixel number row * width + column kept inside the source. Wide arithmetic keeps huge sizes and
// offsets from overflowing.
struct Transfer {
    std::int64_t rowBegin, rowEnd, columnBegin, columnEnd, width, count;

    Transfer(const Surface& source, const Surface& destination, int x, int y, int w, int h)
        : rowBegin(std::max<std::int64_t>(0, -std::int64_t{y})),
          rowEnd(std::min<std::int64_t>(h, std::int64_t{destination.height()} - y)),
          columnBegin(std::max<std::int64_t>(0, -std::int64_t{x})),
          columnEnd(std::min<std::int64_t>(w, std::int64_t{destination.width()} - x)),
          width(w),
          count(std::int64_t{source.width()} * source.height()) {}

    // Where a row's columns end: at the destination's edge or where the source runs out.
    std::int64_t rowColumnEnd(std::int64_t row) const { return std::min(columnEnd, count - row * width); }
};

// out[i] = pixel(in[i], out[i]) for runs that do not overlap. Blocks of eight let the compiler use
// vector instructions.
template <class Pixel>
void mapDisjointRun(const Rgb565* __restrict in, Rgb565* __restrict out, int n, Pixel pixel) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) out[i + k] = pixel(in[i + k], out[i + k]);
    for (; i < n; ++i) out[i] = pixel(in[i], out[i]);
}

// One row of a transfer, n source pixels from 'from' to (x, y) of the destination's pixels (null when it cannot
// be locked): pixel(p, old) gives the new destination pixel and skip(p) names the source pixels that write
// nothing. A surface blitted onto itself keeps the plain pixel order, so that later pixels read what earlier
// ones wrote.
template <class Skip, class Pixel>
void blitRow(const Surface& destination, Rgb565* to, const Rgb565* from, int x, int y, int n,
             bool sameSurface, Skip skip, Pixel pixel) {
    auto fast = [&](Rgb565* run) {
        if (!sameSurface) {
            mapDisjointRun(from, run, n, pixel);
            return;
        }
        for (int i = 0; i < n; ++i) run[i] = pixel(from[i], run[i]);
    };
    auto slow = [&] {
        for (int i = 0; i < n; ++i)
            if (!skip(from[i]))
                withPixel(destination, to, x + i, y, [&](Rgb565& p) { p = pixel(from[i], p); });
    };
    writeRun(destination, to, x, y, fast, slow);
}

// The source is locked once for the whole transfer and read as one packed array. Nothing is drawn from a
// source that cannot be locked.
template <class Skip, class Pixel>
void blit(const Surface& source, const Surface& destination, Rgb565* to, int x, int y, int width,
          int height, Skip skip, Pixel pixel) {
    const auto* pixels = static_cast<const Rgb565*>(source.lockToRead());
    if (pixels == nullptr) return;
    if (width > 0 && height > 0) {
        const Transfer t(source, destination, x, y, width, height);
        for (std::int64_t row = t.rowBegin; row < t.rowEnd; ++row) {
            const std::int64_t end = t.rowColumnEnd(row);
            if (t.columnBegin >= end) break;  // the source ran out
            blitRow(destination, to, pixels + row * t.width + t.columnBegin,
                    static_cast<int>(x + t.columnBegin), static_cast<int>(y + row),
                    static_cast<int>(end - t.columnBegin), &source == &destination, skip, pixel);
        }
    }
}

}  // namespace

void blitKeyed(Surface& source, Surface& destination, int x, int y, int width, int height,
               unsigned key) {
    const auto k = static_cast<Rgb565>(key);
    destination.draw(
        {DrawingKind::KeyedBlit, static_cast<std::int64_t>(source.version()), x, y, width, height, key}, nullptr,
        blitArea(x, y, width, height),
        [&source, &destination, x, y, width, height, k](Rgb565* to, const char*) {
            blit(source, destination, to, x, y, width, height, [k](Rgb565 p) { return p == k; },
                 [k](Rgb565 p, Rgb565 old) { return p == k ? old : p; });
        });
}

void blitAlpha(Surface& source, Surface& destination, int x, int y, int width, int height,
               int alpha) {
    const auto a = alphaByte(alpha);
    destination.draw(
        {DrawingKind::AlphaBlit, static_cast<std::int64_t>(source.version()), x, y, width, height, alpha}, nullptr,
        blitArea(x, y, width, height),
        [&source, &destination, x, y, width, height, a](Rgb565* to, const char*) {
            blit(source, destination, to, x, y, width, height, [](Rgb565) { return false; },
                 [a](Rgb565 p, Rgb565 old) { return blend(p, old, a); });
        });
}

void blitKeyedAlpha(Surface& source, Surface& destination, int x, int y, int width, int height,
                    int alpha, unsigned key) {
    const auto a = alphaByte(alpha);
    const auto k = static_cast<Rgb565>(key);
    destination.draw(
        {DrawingKind::KeyedAlphaBlit, static_cast<std::int64_t>(source.version()), x, y, width, height, alpha, key},
        nullptr, blitArea(x, y, width, height),
        [&source, &destination, x, y, width, height, a, k](Rgb565* to, const char*) {
            blit(source, destination, to, x, y, width, height, [k](Rgb565 p) { return p == k; },
                 [a, k](Rgb565 p, Rgb565 old) { return p == k ? old : blend(p, old, a); });
        });
}
