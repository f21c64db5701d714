#include "render/pixels.h"

#include <algorithm>
#include <cstdint>

#include "render/pixel_ops.h"

using namespace pixel_ops;

int fadeLevel = 0;

void putPixel(Console& console, Surface& surface, int x, int y, unsigned colour) {
    if (inside(surface, x, y)) storeAt(console, surface, x, y, colour);
}

void blendPixel(Console& console, Surface& surface, int x, int y, unsigned colour, int alpha) {
    if (inside(surface, x, y)) blendAt(console, surface, x, y, colour, static_cast<unsigned>(alpha));
}

namespace {

// Runs visit(sourcePixel, xx, yy) for every pixel of a width x height transfer to (x, y) that lands inside
// the destination and whose packed source index lies inside the source. Clipping is worked out once per
// row, so the inner loop is a plain run. Wide arithmetic keeps huge sizes and offsets from overflowing.
template <class Visit>
void forEachTransferPixel(Surface& source, const Surface& destination, int x, int y, int width, int height,
                          Visit visit) {
    const auto* pixels = static_cast<const Rgb565*>(source.lock());
    if (pixels == nullptr) return;
    if (width > 0 && height > 0) {
        const std::int64_t count = std::int64_t{source.width()} * source.height();
        const std::int64_t rowBegin = std::max<std::int64_t>(0, -std::int64_t{y});
        const std::int64_t rowEnd = std::min<std::int64_t>(height, std::int64_t{destination.height()} - y);
        const std::int64_t columnBegin = std::max<std::int64_t>(0, -std::int64_t{x});
        const std::int64_t columnEnd = std::min<std::int64_t>(width, std::int64_t{destination.width()} - x);
        for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
            const std::int64_t first = row * width;
            const std::int64_t end = std::min(columnEnd, count - first);
            if (columnBegin >= end) break;  // the source ran out
            const Rgb565* from = pixels + first;
            const int yy = static_cast<int>(y + row);
            for (auto column = static_cast<int>(columnBegin); column < end; ++column)
                visit(from[column], x + column, yy);
        }
    }
    source.unlock();
}

}  // namespace

void blitKeyed(Console& console, Surface& source, Surface& destination, int x, int y, int width, int height,
               unsigned key) {
    const auto k = static_cast<Rgb565>(key);
    forEachTransferPixel(source, destination, x, y, width, height, [&](Rgb565 p, int xx, int yy) {
        if (p != k) storeAt(console, destination, xx, yy, p);
    });
}

void blitAlpha(Console& console, Surface& source, Surface& destination, int x, int y, int width, int height,
               int alpha) {
    const auto a = static_cast<unsigned>(alpha);
    forEachTransferPixel(source, destination, x, y, width, height,
                         [&](Rgb565 p, int xx, int yy) { blendAt(console, destination, xx, yy, p, a); });
}

void blitKeyedAlpha(Console& console, Surface& source, Surface& destination, int x, int y, int width, int height,
                    int alpha, unsigned key) {
    const auto a = static_cast<unsigned>(alpha);
    const auto k = static_cast<Rgb565>(key);
    forEachTransferPixel(source, destination, x, y, width, height, [&](Rgb565 p, int xx, int yy) {
        if (p != k) blendAt(console, destination, xx, yy, p, a);
    });
}

void drawPanelFadeStep(Console& console, Surface& backBuffer, Surface& panel) {
    constexpr int PanelX = 0, PanelY = 454, PanelWidth = 640, PanelHeight = 26;
    if (fadeLevel >= 255) {
        blitKeyed(console, panel, backBuffer, PanelX, PanelY, PanelWidth, PanelHeight, 0);
        return;
    }
    blitKeyedAlpha(console, panel, backBuffer, PanelX, PanelY, PanelWidth, PanelHeight, fadeLevel, 0);
    fadeLevel += 8;
}
