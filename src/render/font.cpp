#include "render/font.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "render/pixel_ops.h"

using namespace pixel_ops;
using namespace BitmapFont;

int BitmapFont::widthTableOffset = 0;

void initFont() { widthTableOffset = glyphHeight * (lastCode - firstCode + 1) * bytesPerRow; }

int glyphAdvance(std::uint8_t byte) {
    return proportional ? fontData()[widthTableOffset + byte - firstCode] : glyphWidth;
}

namespace {

using Lanes = std::array<Rgb565, 8>;

// Lane k of rowLanes[bits] is all ones where column k of a glyph row byte is set (bit 7 is column 0).
constexpr std::array<Lanes, 256> rowLanes = [] {
    std::array<Lanes, 256> lanes{};
    for (int bits = 0; bits < 256; ++bits)
        for (int k = 0; k < 8; ++k) lanes[bits][k] = bits & (0x80 >> k) ? 0xFFFF : 0;
    return lanes;
}();

// One row of a cell that lies wholly inside the surface: ink where inkBits is set, paper elsewhere, only
// where drawBits is set. Written lane-wise without branches so that it compiles to vector instructions.
template <class Mix>
void mixRow8(Rgb565* __restrict p, const Rgb565* __restrict inkLanes, const Rgb565* __restrict drawLanes, Rgb565 ink,
             Rgb565 paper, Mix mix) {
    for (int k = 0; k < 8; ++k) {
        const auto colour = static_cast<Rgb565>((ink & inkLanes[k]) | (paper & ~inkLanes[k]));
        p[k] = static_cast<Rgb565>((mix(colour, p[k]) & drawLanes[k]) | (p[k] & ~drawLanes[k]));
    }
}

// Every pixel of one glyph cell, mix(colour, old) giving the new pixel; NoPaper leaves the background.
// A cell may hang over any edge: rows and columns are clipped once, the pixels left land in place.
// Column c >= 8 reads the row's second byte; glyphs wider than 16 are not supported.
template <class Mix>
void drawCell(Console& console, Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper, Mix mix) {
    if (glyph < 0 || glyph > lastCode - firstCode) return;
    const std::uint8_t* bitmap = fontData() + glyph * glyphHeight * bytesPerRow;
    const int width = std::min(glyphAdvance(static_cast<std::uint8_t>(glyph + firstCode)), 16);
    const auto rowBegin = static_cast<int>(std::clamp<std::int64_t>(-std::int64_t{y}, 0, glyphHeight));
    const auto rowEnd = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{surface.height()} - y, 0, glyphHeight));
    const auto columnBegin = static_cast<int>(std::clamp<std::int64_t>(-std::int64_t{x}, 0, width));
    const auto columnEnd = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{surface.width()} - x, 0, width));
    if (columnBegin >= columnEnd) return;
    const unsigned span = (0xFFFFu >> columnBegin) & ~(0xFFFFu >> columnEnd);  // bit 15 is column 0
    for (int r = rowBegin; r < rowEnd; ++r) {
        const std::uint8_t* row = bitmap + r * bytesPerRow;
        const unsigned inkBits = (row[0] << 8 | row[1]) & span;
        const unsigned drawBits = paper == NoPaper ? inkBits : span;
        if (drawBits == 0) continue;
        auto colourAt = [&](int c) { return inkBits & (0x8000u >> c) ? ink : paper; };
        auto slow = [&] {
            for (int c = columnBegin; c < columnEnd; ++c)
                if (drawBits & (0x8000u >> c))
                    withLockedPixel(console, surface, x + c, y + r, [&](Rgb565& p) { p = mix(colourAt(c), p); });
        };
        writeRun(
            surface, x + columnBegin, y + r,
            [&](Rgb565* p) {
                if (span == 0xFF00u) {
                    mixRow8(p, rowLanes[inkBits >> 8].data(), rowLanes[drawBits >> 8].data(), ink, paper, mix);
                    return;
                }
                for (int c = columnBegin; c < columnEnd; ++c)
                    if (drawBits & (0x8000u >> c)) p[c - columnBegin] = mix(colourAt(c), p[c - columnBegin]);
            },
            slow);
    }
}

// The pen of a text, wide enough that no text can overflow it; cells outside the int range are off every surface.
template <class DrawGlyph>
void drawLines(std::int64_t x, std::int64_t y, const char* text, DrawGlyph drawGlyphAt) {
    std::int64_t penX = x, penY = y;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto v = static_cast<std::uint8_t>(*p);
        if (v == '\n') {
            penX = x;
            penY += glyphHeight;
            continue;
        }
        if (penX >= INT_MIN && penX <= INT_MAX && penY >= INT_MIN && penY <= INT_MAX)
            drawGlyphAt(static_cast<int>(penX), static_cast<int>(penY), v - firstCode);
        penX += glyphAdvance(v);
    }
}

void textPass(Console& console, Surface& surface, std::int64_t x, std::int64_t y, const char* text, Rgb565 ink,
              Rgb565 paper) {
    drawLines(x, y, text, [&](int px, int py, int glyph) { drawGlyph(console, surface, px, py, glyph, ink, paper); });
}

void blendedTextPass(Console& console, Surface& surface, std::int64_t x, std::int64_t y, const char* text,
                     Rgb565 ink, Rgb565 paper, int alpha) {
    drawLines(x, y, text, [&](int px, int py, int glyph) {
        drawGlyphBlended(console, surface, px, py, glyph, ink, paper, alpha);
    });
}

}  // namespace

void drawGlyph(Console& console, Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper) {
    drawCell(console, surface, x, y, glyph, ink, paper, [](Rgb565 colour, Rgb565) { return colour; });
}

void drawGlyphBlended(Console& console, Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper,
                      int alpha) {
    const auto a = alphaByte(alpha);
    drawCell(console, surface, x, y, glyph, ink, paper, [a](Rgb565 colour, Rgb565 old) { return blend(colour, old, a); });
}

void drawText(Console& console, Surface& surface, int x, int y, const char* text, Rgb565 ink, Rgb565 paper) {
    textPass(console, surface, x, y, text, ink, paper);
}

void drawTextBlended(Console& console, Surface& surface, int x, int y, const char* text, Rgb565 ink, Rgb565 paper,
                     int alpha) {
    blendedTextPass(console, surface, x, y, text, ink, paper, alpha);
}

// The shadow's offset is worked out wide, so that a text at the int range's edge cannot overflow it.
void drawShadowedText(Console& console, Surface& surface, int x, int y, const char* text) {
    textPass(console, surface, std::int64_t{x} - 2, std::int64_t{y} + 2, text, ShadowInk, NoPaper);
    textPass(console, surface, x, y, text, TextInk, NoPaper);
}

void drawShadowedTextBlended(Console& console, Surface& surface, int x, int y, const char* text, int alpha) {
    blendedTextPass(console, surface, std::int64_t{x} - 2, std::int64_t{y} + 2, text, ShadowInk, NoPaper, alpha);
    blendedTextPass(console, surface, x, y, text, TextInk, NoPaper, alpha);
}
