#include "render/font.h"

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

// Every pixel of one glyph cell, ink or paper, through write(x, y, colour); NoPaper leaves the background.
// Pixels outside the surface are dropped, so a cell may hang over any edge.
template <class Write>
void drawCell(Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper, Write write) {
    if (glyph < 0 || glyph > lastCode - firstCode) return;
    const std::uint8_t* bitmap = fontData() + glyph * glyphHeight * bytesPerRow;
    const int width = glyphAdvance(static_cast<std::uint8_t>(glyph + firstCode));
    for (int r = 0; r < glyphHeight; ++r) {
        const std::uint8_t* row = bitmap + r * bytesPerRow;
        const std::int64_t py = std::int64_t{y} + r;
        for (int c = 0; c < width; ++c) {
            const bool isInk = row[c >= 8 ? 1 : 0] & (0x80 >> (c % 8));
            if (!isInk && paper == NoPaper) continue;
            const std::int64_t px = std::int64_t{x} + c;
            if (px < 0 || px >= surface.width() || py < 0 || py >= surface.height()) continue;
            write(static_cast<int>(px), static_cast<int>(py), isInk ? ink : paper);
        }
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
    drawCell(surface, x, y, glyph, ink, paper,
             [&](int px, int py, Rgb565 colour) { storeAt(console, surface, px, py, colour); });
}

void drawGlyphBlended(Console& console, Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper,
                      int alpha) {
    const auto a = static_cast<unsigned>(alpha);
    drawCell(surface, x, y, glyph, ink, paper,
             [&](int px, int py, Rgb565 colour) { blendAt(console, surface, px, py, colour, a); });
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
