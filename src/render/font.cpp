#include "render/font.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "render/pixel_ops.h"

using namespace pixel_ops;
using namespace BitmapFont;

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
void drawCellRow(const Surface& surface, Rgb565* pixels, int x, int y, const CellClip& clip,
                 unsigned inkBits, unsigned drawBits, Rgb565 ink, Rgb565 paper, Mix mix) {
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
                withPixel(surface, pixels, x + c, y, [&](Rgb565& p) { p = mix(colourAt(c), p); });
    };
    writeRun(surface, pixels, x + clip.columnBegin, y, fast, slow);
}

// Every pixel of one glyph cell; NoPaper leaves the background. A cell may hang over any edge: the
// pixels left inside land in place. Column c >= 8 of a row reads the row's second byte.
template <class Mix>
void drawCell(const Surface& surface, Rgb565* pixels, int x, int y, int glyph, Rgb565 ink,
              Rgb565 paper, Mix mix) {
    if (glyph < 0 || glyph > lastCode - firstCode) return;
    const std::uint8_t* bitmap = fontData() + glyph * glyphHeight * bytesPerRow;
    const CellClip clip(surface, x, y, glyphAdvance(static_cast<std::uint8_t>(glyph + firstCode)));
    for (int r = clip.rowBegin; r < clip.rowEnd; ++r) {
        const std::uint8_t* row = bitmap + r * bytesPerRow;
        const unsigned inkBits = (row[0] << 8 | row[1]) & clip.span;
        const unsigned drawBits = paper == NoPaper ? inkBits : clip.span;
        if (drawBits != 0) drawCellRow(surface, pixels, x, y + r, clip, inkBits, drawBits, ink, paper, mix);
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

void glyphCell(const Surface& surface, Rgb565* pixels, int x, int y, int glyph, Rgb565 ink,
               Rgb565 paper) {
    drawCell(surface, pixels, x, y, glyph, ink, paper, [](Rgb565 colour, Rgb565) { return colour; });
}

void blendedGlyphCell(const Surface& surface, Rgb565* pixels, int x, int y, int glyph, Rgb565 ink,
                      Rgb565 paper, int alpha) {
    const auto a = alphaByte(alpha);
    drawCell(surface, pixels, x, y, glyph, ink, paper,
             [a](Rgb565 colour, Rgb565 old) { return blend(colour, old, a); });
}

// The glyph cell's pixels: its advance wide (at most 16), 8 rows tall; none for a glyph the font lacks.
Area cellArea(std::int64_t x, std::int64_t y, int glyph) {
    if (glyph < 0 || glyph > lastCode - firstCode) return {};
    return {x, y, x + std::min(glyphAdvance(static_cast<std::uint8_t>(glyph + firstCode)), 16), y + glyphHeight};
}

// A text's lines from (x, y): as wide as its widest line's advances (no cell reaches past its pen's next place).
// Worked out for every text drawn, deferred or not, so it is one plain pass over the bytes.
Area textArea(std::int64_t x, std::int64_t y, const char* text) {
    const std::uint8_t* widths = fontData() + widthTableOffset - firstCode;
    std::int64_t widest = 0, line = 0, lines = 1;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        line += proportional ? widths[static_cast<std::uint8_t>(*p)] : glyphWidth;
    }
    widest = std::max(widest, line);
    return {x, y, x + widest, y + lines * glyphHeight};
}

// Both passes of a shadowed text on a surface: the shadow's 2 left and down, then the text's, each clipped first
// so that a pass wholly off the surface adds nothing.
Area shadowedTextArea(const Surface& surface, std::int64_t x, std::int64_t y, const char* text) {
    const int width = surface.width(), height = surface.height();
    const Area inked = textArea(x, y, text);
    const Area shadow{inked.left - 2, inked.top + 2, inked.right - 2, inked.bottom + 2};
    return shadow.clippedTo(width, height).joined(inked.clippedTo(width, height));
}

void textPass(const Surface& surface, Rgb565* pixels, std::int64_t x, std::int64_t y,
              const char* text, Rgb565 ink, Rgb565 paper) {
    drawLines(x, y, text,
              [&](int px, int py, int glyph) { glyphCell(surface, pixels, px, py, glyph, ink, paper); });
}

void blendedTextPass(const Surface& surface, Rgb565* pixels, std::int64_t x, std::int64_t y,
                     const char* text, Rgb565 ink, Rgb565 paper, int alpha) {
    drawLines(x, y, text, [&](int px, int py, int glyph) {
        blendedGlyphCell(surface, pixels, px, py, glyph, ink, paper, alpha);
    });
}

}  // namespace

void drawGlyph(Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper) {
    surface.draw({DrawingKind::Glyph, x, y, glyph, ink, paper}, nullptr, cellArea(x, y, glyph),
                 [&surface, x, y, glyph, ink, paper](Rgb565* pixels, const char*) {
                     glyphCell(surface, pixels, x, y, glyph, ink, paper);
                 });
}

void drawGlyphBlended(Surface& surface, int x, int y, int glyph, Rgb565 ink, Rgb565 paper,
                      int alpha) {
    surface.draw({DrawingKind::BlendedGlyph, x, y, glyph, ink, paper, alpha}, nullptr, cellArea(x, y, glyph),
                 [&surface, x, y, glyph, ink, paper, alpha](Rgb565* pixels, const char*) {
                     blendedGlyphCell(surface, pixels, x, y, glyph, ink, paper, alpha);
                 });
}

void drawText(Surface& surface, int x, int y, const char* text, Rgb565 ink, Rgb565 paper) {
    surface.draw({DrawingKind::Text, x, y, ink, paper}, text, textArea(x, y, text),
                 [&surface, x, y, ink, paper](Rgb565* pixels, const char* drawn) {
                     textPass(surface, pixels, x, y, drawn, ink, paper);
                 });
}

void drawTextBlended(Surface& surface, int x, int y, const char* text, Rgb565 ink, Rgb565 paper,
                     int alpha) {
    surface.draw({DrawingKind::BlendedText, x, y, ink, paper, alpha}, text, textArea(x, y, text),
                 [&surface, x, y, ink, paper, alpha](Rgb565* pixels, const char* drawn) {
                     blendedTextPass(surface, pixels, x, y, drawn, ink, paper, alpha);
                 });
}

namespace {

// Which pixels of a band of surface rows a text inks, one bit a pixel, 64 to a word (bit 63 leftmost), with a
// word of margin left of column 0 so that a cell hanging over the left edge needs no special case.
class InkMask {
public:
    InkMask(std::vector<std::uint64_t>& words, int firstRow, int rows, int width)
        : words_(words), firstRow_(firstRow), rows_(rows), width_(width), rowWords_(rowWords(width)) {
        words_.assign(static_cast<std::size_t>(rows) * rowWords_, 0);
    }

    // Every cell of a text pass, in the order the pen visits them; cells off the band or the surface are dropped.
    template <class ForEachCell>
    void addText(ForEachCell forEachCell) {
        std::vector<Cell> cells_;
        const std::uint8_t* font = fontData();
        forEachCell([&](int x, int y, int glyph) {
            const std::int64_t band = std::int64_t{y} - firstRow_;
            if (x <= -16 || x >= width_ || band <= -glyphHeight || band >= rows_) return;
            const int width = std::min(glyphAdvance(static_cast<std::uint8_t>(glyph + firstCode)), 16);
            cells_.push_back({x, y, font + glyph * glyphHeight * bytesPerRow, ~(0xFFFFu >> width) & 0xFFFFu});
        });
        // A line's cells go left to right, so each row of a line is gathered in a register, word by word.
        for (std::size_t begin = 0; begin < cells_.size();) {
            std::size_t end = begin;
            while (end < cells_.size() && cells_[end].y == cells_[begin].y) ++end;
            for (int r = 0; r < glyphHeight; ++r) {
                const std::int64_t band = std::int64_t{cells_[begin].y} + r - firstRow_;
                if (band >= 0 && band < rows_) addRow(&words_[static_cast<std::size_t>(band) * rowWords_], cells_.data() + begin, cells_.data() + end, r);
            }
            begin = end;
        }
    }

    // Words a band row takes: the margin, the surface's width, and room for a cell over the right edge.
    static int rowWords(int width) { return width / 64 + 3; }

private:
    struct Cell {
        int x, y;
        const std::uint8_t* bitmap;
        unsigned span;  // the glyph's columns, bit 15 for column 0
    };

    static void addRow(std::uint64_t* __restrict row, const Cell* __restrict cell, const Cell* end, int r) {
        std::uint64_t held = 0;
        int heldWord = 0;
        for (; cell != end; ++cell) {
            const std::uint8_t* bits = cell->bitmap + r * bytesPerRow;
            const unsigned ink = (bits[0] << 8 | bits[1]) & cell->span;
            if (ink == 0) continue;
            const int column = cell->x + 64, word = column / 64, shift = column % 64;
            if (word != heldWord) {
                row[heldWord] |= held;
                held = 0;
                heldWord = word;
            }
            const std::uint64_t placed = std::uint64_t{ink} << 48;
            held |= placed >> shift;
            if (shift > 48) row[word + 1] |= placed << (64 - shift);
        }
        row[heldWord] |= held;
    }

    std::vector<std::uint64_t>& words_;
    int firstRow_, rows_, width_, rowWords_;
};

// The rows of a text from (x, y): its lines, 8 rows each.
std::int64_t textRows(const char* text) {
    std::int64_t lines = 1;
    for (const char* p = text; *p != '\0'; ++p) lines += *p == '\n';
    return lines * glyphHeight;
}

// The ink of both passes of a shadowed text on a surface of a given size. A text being read is drawn the same
// every frame, so the masks of the last few texts are kept with the surface, each with everything it depends on.
struct ShadowedTextMasks {
    std::string text;
    std::int64_t x = 0, y = 0;
    int width = -1, height = -1;
    int first = 0, rows = 0;
    std::vector<std::uint64_t> textWords, shadowWords;

    bool holds(std::int64_t atX, std::int64_t atY, const char* of, int surfaceWidth, int surfaceHeight) const {
        return x == atX && y == atY && width == surfaceWidth && height == surfaceHeight && text == of;
    }

    void build(std::int64_t atX, std::int64_t atY, const char* of, int surfaceWidth, int surfaceHeight) {
        text = of;
        x = atX;
        y = atY;
        width = surfaceWidth;
        height = surfaceHeight;
        const std::int64_t from = std::max<std::int64_t>(y, 0);
        const std::int64_t end = std::min<std::int64_t>(y + 2 + textRows(of), height);
        first = static_cast<int>(std::min<std::int64_t>(from, height));
        rows = static_cast<int>(std::max<std::int64_t>(end - from, 0));
        InkMask textMask(textWords, first, rows, width);
        InkMask shadowMask(shadowWords, first, rows, width);
        shadowMask.addText([&](auto cell) { drawLines(x - 2, y + 2, of, cell); });
        textMask.addText([&](auto cell) { drawLines(x, y, of, cell); });
    }
};

struct KeptMasks {
    std::array<ShadowedTextMasks, 4> kept;
    std::size_t replaced = 0;
};

const ShadowedTextMasks& masksFor(std::int64_t x, std::int64_t y, const char* text, const Surface& surface) {
    KeptMasks& memo = surface.memo<KeptMasks>();
    for (const ShadowedTextMasks& masks : memo.kept)
        if (masks.holds(x, y, text, surface.width(), surface.height())) return masks;
    ShadowedTextMasks& masks = memo.kept[memo.replaced++ % memo.kept.size()];
    masks.build(x, y, text, surface.width(), surface.height());
    return masks;
}

// Both passes of a shadowed text at once: the text's ink lies over the shadow's, so each pixel becomes
// TextInk where the text inks it, else ShadowInk where the shadow does, else stays.
void drawShadowedTextMasked(const Surface& surface, Rgb565* pixels, std::int64_t x, std::int64_t y, const char* text) {
    const ShadowedTextMasks& masks = masksFor(x, y, text, surface);
    const int width = surface.width(), rowWords = InkMask::rowWords(width);
    for (int band = 0; band < masks.rows; ++band) {
        Rgb565* row = pixels + (masks.first + band) * std::int64_t{width};
        const std::uint64_t* textRow = &masks.textWords[static_cast<std::size_t>(band) * rowWords + 1];
        const std::uint64_t* shadowRow = &masks.shadowWords[static_cast<std::size_t>(band) * rowWords + 1];
        for (int word = 0; word * 64 < width; ++word) {
            const std::uint64_t text64 = textRow[word], shadow64 = shadowRow[word];
            if ((text64 | shadow64) == 0) continue;
            for (int group = 0; group < 8; ++group) {
                const int column = word * 64 + group * 8;
                const auto text8 = static_cast<std::uint8_t>(text64 >> (56 - 8 * group));
                const auto shadow8 = static_cast<std::uint8_t>(shadow64 >> (56 - 8 * group));
                if ((text8 | shadow8) == 0) continue;
                Rgb565* p = row + column;
                if (column + 8 <= width) {
                    const Rgb565* textLanes = rowLanes[text8].data();
                    const Rgb565* shadowLanes = rowLanes[shadow8].data();
                    for (int k = 0; k < 8; ++k)
                        p[k] = static_cast<Rgb565>((p[k] & ~(textLanes[k] | shadowLanes[k])) |
                                                   (TextInk & textLanes[k]) | (ShadowInk & shadowLanes[k] & ~textLanes[k]));
                    continue;
                }
                for (int k = 0; column + k < width; ++k) {
                    if (text8 & (0x80u >> k))
                        p[k] = TextInk;
                    else if (shadow8 & (0x80u >> k))
                        p[k] = ShadowInk;
                }
            }
        }
    }
}

}  // namespace

// The shadow's offset is worked out wide, so that a text at the int range's edge cannot overflow it. A surface
// that cannot be locked goes pass by pass, so that every pixel to be drawn is reported.
void drawShadowedText(Surface& surface, int x, int y, const char* text) {
    surface.draw({DrawingKind::ShadowedText, x, y}, text, shadowedTextArea(surface, x, y, text),
                 [&surface, x, y](Rgb565* pixels, const char* drawn) {
                     if (pixels != nullptr) {
                         drawShadowedTextMasked(surface, pixels, x, y, drawn);
                         return;
                     }
                     textPass(surface, pixels, std::int64_t{x} - 2, std::int64_t{y} + 2, drawn, ShadowInk,
                              NoPaper);
                     textPass(surface, pixels, x, y, drawn, TextInk, NoPaper);
                 });
}

void drawShadowedTextBlended(Surface& surface, int x, int y, const char* text, int alpha) {
    surface.draw({DrawingKind::BlendedShadowedText, x, y, alpha}, text, shadowedTextArea(surface, x, y, text),
                 [&surface, x, y, alpha](Rgb565* pixels, const char* drawn) {
                     blendedTextPass(surface, pixels, std::int64_t{x} - 2, std::int64_t{y} + 2, drawn,
                                     ShadowInk, NoPaper, alpha);
                     blendedTextPass(surface, pixels, x, y, drawn, TextInk, NoPaper, alpha);
                 });
}
