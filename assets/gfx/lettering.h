// A hand-made proportional pixel alphabet (caps 5x7, with Polish letters) for the lettering painted into
// the pictures. Text is UTF-8; a glyph cell has 10 rows: row 0 holds the accents of capitals, rows 1..7
// the capitals, rows 8..9 the descenders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "formats/mazovia.h"

namespace gfx {

// Turns UTF-8 text into pixel coverage and paints it on a canvas. The text is decoded to code
// points, laid out from a fixed glyph table into a grid of font pixels, then sampled at an integer
// scale into a mask of values from 0 to 1. That mask can be blurred for a glow, then blended
// through a shader or added as light. Measuring and drawing share the same layout step, so a width
// matches the drawn text only when scale and spacing are the same in both calls.
struct Glyph {
    char32_t code;
    int top;           // cell row of the first pattern row
    // All rows of a glyph need the same length, because the width is read from the first row
    // alone. The top row plus the number of rows must stay within the 10-row cell.
    const char* rows;  // pattern rows separated by '|', '#' is ink
};

// Built on the first call and kept for the whole run, so the pointers findGlyph hands out stay
// valid.
inline const std::vector<Glyph>& glyphs() {
    static const std::vector<Glyph> table = {
        {U'A', 1, ".###.|#...#|#...#|#####|#...#|#...#|#...#"},
        {U'B', 1, "####.|#...#|#...#|####.|#...#|#...#|####."},
        {U'C', 1, ".###.|#...#|#....|#....|#....|#...#|.###."},
        {U'D', 1, "####.|#...#|#...#|#...#|#...#|#...#|####."},
        {U'E', 1, "#####|#....|#....|####.|#....|#....|#####"},
        {U'F', 1, "#####|#....|#....|####.|#....|#....|#...."},
        {U'G', 1, ".###.|#...#|#....|#.###|#...#|#...#|.####"},
        {U'H', 1, "#...#|#...#|#...#|#####|#...#|#...#|#...#"},
        {U'I', 1, "###|.#.|.#.|.#.|.#.|.#.|###"},
        {U'J', 1, "..###|...#.|...#.|...#.|#..#.|#..#.|.##.."},
        {U'K', 1, "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"},
        {U'L', 1, "#....|#....|#....|#....|#....|#....|#####"},
        {U'Ł', 1, ".#...|.#...|.#.#.|.##..|##...|.#...|.####"},
        {U'M', 1, "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"},
        {U'N', 1, "#...#|##..#|#.#.#|#..##|#...#|#...#|#...#"},
        {U'O', 1, ".###.|#...#|#...#|#...#|#...#|#...#|.###."},
        {U'P', 1, "####.|#...#|#...#|####.|#....|#....|#...."},
        {U'Q', 1, ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"},
        {U'R', 1, "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
        {U'S', 1, ".####|#....|#....|.###.|....#|....#|####."},
        {U'T', 1, "#####|..#..|..#..|..#..|..#..|..#..|..#.."},
        {U'U', 1, "#...#|#...#|#...#|#...#|#...#|#...#|.###."},
        {U'V', 1, "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
        {U'W', 1, "#...#|#...#|#...#|#.#.#|#.#.#|##.##|#...#"},
        {U'X', 1, "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
        {U'Y', 1, "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."},
        {U'Z', 1, "#####|....#|...#.|..#..|.#...|#....|#####"},
        {U'Ą', 1, ".###.|#...#|#...#|#####|#...#|#...#|#...#|...#.|...##"},
        {U'Ę', 1, "#####|#....|#....|####.|#....|#....|#####|...#.|...##"},
        {U'Ć', 0, "...#.|.###.|#...#|#....|#....|#....|#...#|.###."},
        {U'Ń', 0, "...#.|#...#|##..#|#.#.#|#..##|#...#|#...#|#...#"},
        {U'Ó', 0, "...#.|.###.|#...#|#...#|#...#|#...#|#...#|.###."},
        {U'Ś', 0, "...#.|.####|#....|#....|.###.|....#|....#|####."},
        {U'Ź', 0, "...#.|#####|....#|...#.|..#..|.#...|#....|#####"},
        {U'Ż', 0, "..#..|#####|....#|...#.|..#..|.#...|#....|#####"},
        {U'a', 3, ".###.|....#|.####|#...#|.####"},
        {U'b', 1, "#....|#....|####.|#...#|#...#|#...#|####."},
        {U'c', 3, ".###.|#....|#....|#....|.###."},
        {U'd', 1, "....#|....#|.####|#...#|#...#|#...#|.####"},
        {U'e', 3, ".###.|#...#|#####|#....|.###."},
        {U'f', 1, "..##|.#..|###.|.#..|.#..|.#..|.#.."},
        {U'g', 3, ".####|#...#|#...#|#...#|.####|....#|.###."},
        {U'h', 1, "#....|#....|####.|#...#|#...#|#...#|#...#"},
        {U'i', 1, "#|.|#|#|#|#|#"},
        {U'j', 1, "..#|...|.##|..#|..#|..#|..#|#.#|.#."},
        {U'k', 1, "#...|#...|#..#|#.#.|##..|#.#.|#..#"},
        {U'l', 1, "#..|#..|#..|#..|#..|#..|.##"},
        {U'm', 3, "##.#.|#.#.#|#.#.#|#...#|#...#"},
        {U'n', 3, "####.|#...#|#...#|#...#|#...#"},
        {U'o', 3, ".###.|#...#|#...#|#...#|.###."},
        {U'p', 3, "####.|#...#|#...#|#...#|####.|#....|#...."},
        {U'q', 3, ".####|#...#|#...#|#...#|.####|....#|....#"},
        {U'r', 3, "#.##.|##..#|#....|#....|#...."},
        {U's', 3, ".####|#....|.###.|....#|####."},
        {U't', 1, ".#..|.#..|###.|.#..|.#..|.#.#|..#."},
        {U'u', 3, "#...#|#...#|#...#|#..##|.##.#"},
        {U'v', 3, "#...#|#...#|#...#|.#.#.|..#.."},
        {U'w', 3, "#...#|#...#|#.#.#|#.#.#|.#.#."},
        {U'x', 3, "#...#|.#.#.|..#..|.#.#.|#...#"},
        {U'y', 3, "#...#|#...#|#...#|#...#|.####|....#|.###."},
        {U'z', 3, "#####|...#.|..#..|.#...|#####"},
        {U'ą', 3, ".###.|....#|.####|#...#|.####|...#.|...##"},
        {U'ę', 3, ".###.|#...#|#####|#....|.###.|..#..|..##."},
        {U'ć', 1, "...#.|..#..|.###.|#....|#....|#....|.###."},
        {U'ł', 1, ".#..|.#..|.#.#|.##.|##..|.#..|..##"},
        {U'ń', 1, "...#.|..#..|####.|#...#|#...#|#...#|#...#"},
        {U'ó', 1, "...#.|..#..|.###.|#...#|#...#|#...#|.###."},
        {U'ś', 1, "...#.|..#..|.####|#....|.###.|....#|####."},
        {U'ź', 1, "...#.|..#..|#####|...#.|..#..|.#...|#####"},
        {U'ż', 1, "..#..|.....|#####|...#.|..#..|.#...|#####"},
        {U'0', 1, ".###.|#...#|#..##|#.#.#|##..#|#...#|.###."},
        {U'1', 1, "..#..|.##..|..#..|..#..|..#..|..#..|.###."},
        {U'2', 1, ".###.|#...#|....#|...#.|..#..|.#...|#####"},
        {U'3', 1, "####.|....#|....#|.###.|....#|....#|####."},
        {U'4', 1, "...#.|..##.|.#.#.|#..#.|#####|...#.|...#."},
        {U'5', 1, "#####|#....|####.|....#|....#|#...#|.###."},
        {U'6', 1, ".###.|#....|#....|####.|#...#|#...#|.###."},
        {U'7', 1, "#####|....#|...#.|..#..|.#...|.#...|.#..."},
        {U'8', 1, ".###.|#...#|#...#|.###.|#...#|#...#|.###."},
        {U'9', 1, ".###.|#...#|#...#|.####|....#|....#|.###."},
        {U'\'', 1, "#|#"},
        {U'.', 7, "#"},
        {U',', 7, ".#|#."},
        {U':', 3, ".|#|.|.|#"},
        {U'!', 1, "#|#|#|#|#|.|#"},
        {U'?', 1, ".###.|#...#|....#|...#.|..#..|.....|..#.."},
        {U'-', 4, "####"},
        {U'%', 1, "##...|##..#|...#.|..#..|.#...|#..##|...##"},
        {U'/', 1, "....#|...#.|...#.|..#..|.#...|.#...|#...."},
        {U'(', 1, ".#|#.|#.|#.|#.|#.|.#"},
        {U')', 1, "#.|.#|.#|.#|.#|.#|#."},
        {U'>', 1, "#...|.#..|..#.|...#|..#.|.#..|#..."},
        {U'<', 1, "...#|..#.|.#..|#...|.#..|..#.|...#"},
    };
    return table;
}

// Each layout is this high whatever its letters, so texts drawn at the same y and scale share a
// baseline: capitals end on row 7.
constexpr int cellRows = 10;

// Searches the table in order and gives null for a character without a pattern. The space is one
// of these; layoutText turns null into a gap.
inline const Glyph* findGlyph(char32_t code) {
    for (const Glyph& g : glyphs())
        if (g.code == code) return &g;
    return nullptr;
}

// Counts up to the first separator, or to the end of the string for one-row glyphs such as the
// full stop. 'I' gives 3, 'i' gives 1.
inline int glyphWidth(const Glyph& g) {
    int w = 0;
    while (g.rows[w] && g.rows[w] != '|') ++w;
    return w;
}

inline std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    for (std::size_t at = 0; at < s.size();) {
        char32_t c = 0;
        if (nextUtf8Char(s, at, c))
            out.push_back(c);
        else
            ++at;  // the captions are checked by the caption tool; nothing else here is malformed
    }
    return out;
}

// The text as a grid of font pixels: one cell row per entry, 1 where ink.
struct Bits {
    int w = 0, h = cellRows;
    std::vector<unsigned char> ink;
    // Outside the grid there is no ink, so smoothInk can ask for neighbours beyond the edge
    // without checks of its own.
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && ink[y * w + x]; }
};

// Works in two passes: the first adds up the width so the grid can be allocated, the second sets
// the ink. Both must advance by the same amounts, or ink lands in the wrong column or outside the
// grid.
inline Bits layoutText(std::u32string_view text, int spacing = 1) {
    Bits b;
    for (char32_t c : text) {
        const Glyph* g = findGlyph(c);
        b.w += (g ? glyphWidth(*g) : 3) + spacing;
    }
    // The gap after the last letter is dropped: "Hi" is 5 + 1 + 1 + 1 - 1 = 7 wide. For empty text
    // the sum is -1, which max turns into 0.
    b.w = std::max(0, b.w - spacing);
    b.ink.assign(static_cast<size_t>(b.w) * b.h, 0);
    int x = 0;
    for (char32_t c : text) {
        const Glyph* g = findGlyph(c);
        // A character without a glyph leaves three blank columns plus the spacing, just as the
        // first pass counted.
        if (!g) {
            x += 3 + spacing;
            continue;
        }
        int gw = glyphWidth(*g), row = g->top, col = 0;
        for (const char* p = g->rows; *p; ++p) {
            if (*p == '|') {
                ++row, col = 0;
                continue;
            }
            // Nothing checks the index here; it holds because the width was summed from these same
            // glyphs and the patterns fit the cell.
            if (*p == '#') b.ink[row * b.w + x + col] = 1;
            ++col;
        }
        x += gw + spacing;
    }
    return b;
}

inline Bits layoutText(std::string_view utf8, int spacing = 1) { return layoutText(decodeUtf8(utf8), spacing); }

// Ink of the pixel grid seen as smooth strokes: outer corners rounded, lone diagonal steps bridged.
inline bool smoothInk(const Bits& b, float u, float v) {
    // Radius of a rounded corner in font pixels. Being just under half, it leaves a short straight
    // piece in the middle of each pixel side.
    constexpr float r = 0.45f;
    // u and v are in font pixels: the whole part picks the pixel, the fraction tells where inside
    // it the point lies.
    int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    float fu = u - i, fv = v - j;
    if (b.at(i, j)) {
        // Picks the corner nearest the point; only the three neighbours touching that corner
        // decide whether it is rounded.
        int dx = fu < 0.5f ? -1 : 1, dy = fv < 0.5f ? -1 : 1;
        float cu = dx < 0 ? r : 1 - r, cv = dy < 0 ? r : 1 - r;
        bool inCorner = (dx < 0 ? fu < cu : fu > cu) && (dy < 0 ? fv < cv : fv > cv);
        // The diagonal neighbour must be blank too, otherwise rounding would thin a diagonal
        // stroke just where two pixels meet.
        bool open = !b.at(i + dx, j) && !b.at(i, j + dy) && !b.at(i + dx, j + dy);
        // In an open corner only points within r of the arc's centre are ink. For a lone pixel,
        // (0.1, 0.1) is 0.49 from (0.45, 0.45) and stays blank, while (0.2, 0.2) is 0.35 away and
        // is ink.
        return !inCorner || !open || std::hypot(fu - cu, fv - cv) <= r;
    }
    // The point is in a blank pixel, so look for a diagonal pair close enough for its bridge to
    // cover it. Each pair is found from its left pixel, so columns i - 1 and i are enough.
    for (int a = i - 1; a <= i; ++a)
        for (int c = j - 1; c <= j + 1; ++c)
            for (int dy : {-1, 1}) {
                // Only a pair with both other pixels of its 2x2 square blank is bridged; an inked
                // one already joins them by their sides.
                if (!b.at(a, c) || !b.at(a + 1, c + dy) || b.at(a + 1, c) || b.at(a, c + dy)) continue;
                float ax = a + 0.5f, ay = c + 0.5f, px = u - ax, py = v - ay;  // segment (1, dy)
                // Projects the point on the line between the two pixel centres; 2 is the squared
                // length of (1, dy). The clamp keeps the nearest point between the ends.
                float t = std::clamp((px + py * dy) / 2, 0.0f, 1.0f);
                // The bridge is one font pixel thick. With ink at (0, 0) and (1, 1), the point
                // (1.1, 0.9) gives t = 0.5 and a distance of 0.14, so it is filled.
                if (std::hypot(px - t, py - t * dy) <= 0.5f) return true;
            }
    return false;
}

// Coverage mask of text at an integer scale; `smooth` rounds the pixel corners, for large titles.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> a;
    // Reads as zero outside, which lets blurred run its window over the edges.
    float at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? a[y * w + x] : 0.0f; }
};

// Averages 16 samples for each output pixel. Without smoothing all 16 fall in one font pixel, so
// the result is exactly 0 or 1; smoothing gives partial values along curves.
inline Mask textMask(std::string_view utf8, int scale, bool smooth, int spacing = 1) {
    Bits b = layoutText(utf8, spacing);
    Mask m{b.w * scale, b.h * scale, {}};
    m.a.assign(static_cast<size_t>(m.w) * m.h, 0);
    auto sample = [&](float u, float v) {
        // The samples are never negative, so the cast rounds down as floor would.
        return smooth ? smoothInk(b, u, v) : b.at(static_cast<int>(u), static_cast<int>(v));
    };
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float sum = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += sample((x + (sx + 0.5f) / 4) / scale, (y + (sy + 0.5f) / 4) / scale);
            m.a[y * m.w + x] = sum / 16;
        }
    return m;
}

// Box blur repeated three times: close to a gaussian, for glows and soft shadows.
inline Mask blurred(const Mask& src, int radius, int pad) {
    // The result grows by pad on each side, so a caller must place it pad pixels further left and
    // up to keep it aligned with the source. A blur reaches 3 * radius pixels outwards; a smaller
    // pad cuts it off.
    Mask m{src.w + 2 * pad, src.h + 2 * pad, {}};
    m.a.assign(static_cast<size_t>(m.w) * m.h, 0);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) m.a[(y + pad) * m.w + x + pad] = src.at(x, y);
    // Each pass writes to a second buffer, since working in place would feed already blurred
    // values into the next sums.
    std::vector<float> tmp(m.a.size());
    // Six passes alternate across and down, making three full box blurs.
    for (int pass = 0; pass < 6; ++pass) {
        bool horizontal = pass % 2 == 0;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) sum += horizontal ? m.at(x + k, y) : m.at(x, y + k);
                // The divisor stays the full window even at the border, so coverage fades there. A
                // radius of 0 leaves the values as they are.
                tmp[y * m.w + x] = sum / (2 * radius + 1);
            }
        m.a.swap(tmp);
    }
    return m;
}

// The shader gets coordinates within the mask, not on the canvas, so a gradient moves along with
// the lettering.
inline void stampMask(Canvas& c, const Mask& m, int x0, int y0, const Shader& shade, float opacity = 1) {
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float a = m.a[y * m.w + x];
            if (a > 0) c.blend(x0 + x, y0 + y, shade(static_cast<float>(x), static_cast<float>(y)), a * opacity);
        }
}

// Adds light on top of what is there instead of covering it. Sums may pass 1 here; screenStep
// brings them into range when the canvas is quantized.
inline void addMask(Canvas& c, const Mask& m, int x0, int y0, Rgb light, float strength) {
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (c.inside(x0 + x, y0 + y))
                c.at(x0 + x, y0 + y) = c.at(x0 + x, y0 + y) + light * (m.a[y * m.w + x] * strength);
}

inline int textWidth(std::string_view utf8, int scale, int spacing = 1) { return layoutText(utf8, spacing).w * scale; }

// Plain pixel lettering; y is the top of the accent row.
inline void drawText(Canvas& c, int x, int y, std::string_view utf8, int scale, Rgb col, float opacity = 1,
                     int spacing = 1) {
    stampMask(c, textMask(utf8, scale, false, spacing), x, y, flat(col), opacity);
}

// Lettering centred on cx.
inline void drawTextCentred(Canvas& c, int cx, int y, std::string_view utf8, int scale, Rgb col, float opacity = 1,
                            int spacing = 1) {
    // Spacing goes to both the measuring and the drawing, or the text would sit off centre. "Hi"
    // at scale 2 is 14 wide, so with cx = 100 it starts at 93.
    drawText(c, cx - textWidth(utf8, scale, spacing) / 2, y, utf8, scale, col, opacity, spacing);
}

}  // namespace gfx
