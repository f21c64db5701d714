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

// The part of a glyph cell at (x, y) that lies inside the surface, worked out once per cell. In span,
// bit 15 stands for column 0; glyphs wider than 16 are not supported.
struct CellClip {
    int rowBegin, rowEnd, columnBegin, columnEnd;
    unsigned span;

    CellClip(const Surface& surface, int x, int y, int width)
        : rowBegin(clampTo(-std::int64_t{y}, glyphHeight)),
          rowEnd(clampTo(std::int64_t{surface.height()} - y, glyphHeight)),
          columnBegin(clampTo(-std::int64_t{x}, std::min(width, 16))),
          columnEnd(clampTo(std::int64_t{surface.width()} - x, std::min(width, 16))),
          span((0xFFFFu >> columnBegin) & ~(0xFFFFu >> columnEnd)) {}

    static int clampTo(std::int64_t v, int limit) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit)); }
};

// One row of a cell: ink where inkBits is set, paper elsewhere, only where drawBits is set; mix(colour, old)
// gives the new pixel. A whole row inside the surface goes through the vector kernel.
template <class Mix>
void drawCellRow(Console& console, Surface& surface, int x, int y, const CellClip& clip, unsigned inkBits,
                 unsigned drawBits, Rgb565 ink, Rgb565 paper, Mix mix) {
    auto colourAt = [&](int c) { return inkBits & (0x8000u >> c) ? ink : paper; };
    auto fast = [&](Rgb565* p) {
        if (clip.span == 0xFF00u) {
            mixRow8(p, rowLanes[inkBits >> 8].data(), rowLanes[drawBits >> 8].data(), ink, paper, mix);
            return;
        }
        for (int c = clip.columnBegin; c < clip.columnEnd; ++c)
            if (drawBits & (0x8000u >> c)) p[c - clip.columnBegin] = mix(colourAt(c), p[c - clip.columnBegin]);
    };
    auto slow = [&] {
        for (int c = clip.columnBegin; c < clip.columnEnd; ++c)
            if (drawBits & (0x8000u >> c))
                withLockedPixel(console, surface, x + c, y, [&](Rgb565& p) { p = mix(colourAt(c), p); });
    };
    writeRun(surface, x + clip.columnBegin, y, fast, slow);
}

// Every pixel of one glyph cell; NoPaper leaves the background. A cell may hang over any edge: the
// pixels left inside land in place. Column c >= 8 of a row reads the row's second byte.
template <class Mix>
void drawCell(Console& console, Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper, Mix mix) {
    if (glyph < 0 || glyph > lastCode - firstCode) return;
    const std::uint8_t* bitmap = fontData() + glyph * glyphHeight * bytesPerRow;
    const CellClip clip(surface, x, y, glyphAdvance(static_cast<std::uint8_t>(glyph + firstCode)));
    for (int r = clip.rowBegin; r < clip.rowEnd; ++r) {
        const std::uint8_t* row = bitmap + r * bytesPerRow;
        const unsigned inkBits = (row[0] << 8 | row[1]) & clip.span;
        const unsigned drawBits = paper == NoPaper ? inkBits : clip.span;
        if (drawBits != 0) drawCellRow(console, surface, x, y + r, clip, inkBits, drawBits, ink, paper, mix);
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
