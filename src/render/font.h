// The built-in 8x8 bitmap font (Mazovia code page) and the text routines drawn with the pixel primitives.
#pragma once

#include <cstdint>

#include "display/console.h"

namespace BitmapFont {
constexpr int glyphWidth = 8;   // the advance of every glyph when proportional is off
constexpr int glyphHeight = 8;  // rows per glyph and the line advance
constexpr int bytesPerRow = 1;
constexpr int firstCode = 0;
constexpr int lastCode = 255;
constexpr bool proportional = true;
constexpr int dataSize = 2304;  // 256 bitmaps of 8 rows and the width table behind them
// Where the width table starts in fontData(), derived from the parameters above.
constexpr int widthTableOffset = glyphHeight * (lastCode - firstCode + 1) * bytesPerRow;
}  // namespace BitmapFont

constexpr Rgb565 ShadowInk = 0x0000, TextInk = 0xFFFF, NoPaper = 0xFFFF;  // NoPaper as paper: no background

// The font's data block: glyph g's row r is byte g * 8 + r (bit 7 leftmost), then one width byte per glyph.
const std::uint8_t* fontData();

int glyphAdvance(std::uint8_t byte);

// The glyph cell's top-left pixel lands at (x, y); pixels outside the surface are dropped.
void drawGlyph(Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper);
void drawGlyphBlended(Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper,
                      int alpha);

// Zero-terminated byte strings; only the line feed is a control code (back to x, 8 rows down).
void drawText(Surface& surface, int x, int y, const char* text, Rgb565 ink, Rgb565 paper);
void drawTextBlended(Surface& surface, int x, int y, const char* text, Rgb565 ink, Rgb565 paper,
                     int alpha);

// White text over a black shadow 2 pixels left and down; the whole shadow is drawn first.
void drawShadowedText(Surface& surface, int x, int y, const char* text);
void drawShadowedTextBlended(Surface& surface, int x, int y, const char* text, int alpha);
