/*
 * Checks the bitmap font in two stages. The FontData tests pin the table itself: sample rows,
 * which codes have ink, the widths, and that no two glyphs look alike. The FontText tests then
 * draw on a small surface filled with one dark colour and compare its pixels with what the same
 * table predicts through inkAt, or with a second drawing made in a simpler way. The drawing tests
 * therefore rely on the table being right, which the first stage establishes.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "display/console.h"
#include "headless/headless.h"
#include "render/font.h"
#include "render/pixels.h"

namespace {

// Differs from the inks and papers passed in these tests, black 0x0000 included, so a cell painted
// black still counts as changed.
constexpr Rgb565 Dark = 0x1082;

// A glyph takes eight bytes, one for each row from the top, with the leftmost pixel in the highest
// bit. Row 1 of 'A' (65) is byte 65 * 8 + 1 = 521; its value 0x3F has ink in columns 2 to 7. The
// arguments are not checked, so c and r must lie in 0..7.
bool inkAt(int glyph, int c, int r) { return fontData()[glyph * 8 + r] & (0x80 >> c); }

class FontText : public ::testing::Test {
protected:
    void SetUp() override {
        console.open(640, 480, VIRTUAL16);
        surface.create(console, 160, 100, PixelFormat::RGB565);
        clear(Dark);
    }
    // Writes the pixels as one run, which relies on rows of exactly 160 pixels with no gap between
    // them.
    void clear(Rgb565 colour) {
        auto* p = static_cast<Rgb565*>(surface.lock());
        for (int i = 0; i < 160 * 100; ++i) p[i] = colour;
        surface.unlock();
    }
    Rgb565 at(int x, int y) const { return surface.pixels()[y * 160 + x]; }
    // Counts by colour, so a pixel that was drawn over with Dark itself goes unnoticed.
    int changedPixels() const {
        int n = 0;
        for (int i = 0; i < 160 * 100; ++i) n += surface.pixels()[i] != Dark;
        return n;
    }
    // The cell of glyph g at (x, y) shows ink where the bitmap is set and otherwise 'paper'.
    void expectCell(int x, int y, int glyph, Rgb565 ink, Rgb565 paper) const {
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                ASSERT_EQ(at(x + c, y + r), inkAt(glyph, c, r) ? ink : paper) << "glyph " << glyph << " " << c << "," << r;
    }

    // The order matters: the console is built on the display and the surface is created from the
    // console, and members are destroyed in reverse, so each goes before the one it was made from.
    HeadlessDisplay display;
    Console console{display};
    Surface surface;
};

TEST(FontData, GivenGlyphRowsAreExact) {
    struct Case { std::uint8_t code; std::array<std::uint8_t, 8> rows; };
    const Case cases[] = {
        {0x21, {0x00, 0x3F, 0x3E, 0x3C, 0x38, 0x00, 0x38, 0x00}}, {0x2F, {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x80}},
        {0x30, {0x00, 0x3F, 0x33, 0x37, 0x3B, 0x33, 0x3F, 0x00}}, {0x41, {0x00, 0x3F, 0x33, 0x3F, 0x33, 0x33, 0x03, 0x03}},
        {0x61, {0x00, 0x00, 0x7F, 0x03, 0x3F, 0x33, 0x3F, 0x00}}, {0x67, {0x00, 0x00, 0x3F, 0x33, 0x33, 0x3F, 0x03, 0x3F}},
        {0x86, {0x00, 0x00, 0x7F, 0x03, 0x3F, 0x33, 0x3F, 0x03}}, {0x92, {0x06, 0x06, 0x06, 0x07, 0x0E, 0x06, 0x06, 0x06}},
        {0xA2, {0x18, 0x0C, 0x3F, 0x33, 0x33, 0x33, 0x3F, 0x00}}, {0xA7, {0x0C, 0x00, 0x3F, 0x26, 0x0C, 0x19, 0x3F, 0x00}},
    };
    for (const Case& c : cases)
        for (int r = 0; r < 8; ++r) EXPECT_EQ(fontData()[c.code * 8 + r], c.rows[r]) << std::hex << int(c.code) << " row " << r;
}

// Exactly ASCII 33..122 and the fourteen Polish letters have ink; every width is 8.
TEST(FontData, CoverageAndWidthTable) {
    // 256 glyphs of 8 bytes fill the first 2048 bytes, and the width table, one byte for each
    // code, follows directly.
    EXPECT_EQ(BitmapFont::widthTableOffset, 2048);
    const std::set<int> polish = {0x86, 0x8D, 0x8F, 0x90, 0x91, 0x92, 0x98, 0x9C, 0x9E, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7};
    for (int code = 0; code < 256; ++code) {
        int ink = 0;
        // Gathers the set bits of all eight rows, so the result is zero only for a glyph that is
        // entirely blank.
        for (int r = 0; r < 8; ++r) ink |= fontData()[code * 8 + r];
        const bool covered = (code >= 33 && code <= 122) || polish.count(code) == 1;
        EXPECT_EQ(ink != 0, covered) << "code " << code;
        EXPECT_EQ(fontData()[2048 + code], 8) << "width of " << code;
        EXPECT_EQ(glyphAdvance(static_cast<std::uint8_t>(code)), 8);
    }
}

// No two covered glyphs share a bitmap, so no letter can be mistaken for another.
TEST(FontData, CoveredGlyphsAreDistinct) {
    std::set<std::uint64_t> seen;
    int covered = 0;
    for (int code = 0; code < 256; ++code) {
        std::uint64_t bits = 0;
        // Packs the eight rows into one 64-bit key with the top row in the highest byte, so two
        // keys are equal exactly when the bitmaps are.
        for (int r = 0; r < 8; ++r) bits = bits << 8 | fontData()[code * 8 + r];
        // Blank glyphs all share the key 0 and would be reported as repeats.
        if (bits == 0) continue;
        ++covered;
        EXPECT_TRUE(seen.insert(bits).second) << "code " << code << " repeats another glyph";
    }
    // Codes 33 to 122 are 90 glyphs, and the Polish letters add 14.
    EXPECT_EQ(covered, 90 + 14);
}

TEST_F(FontText, LineFeedReturnsToTheStartOneCellDown) {
    drawText(surface, 10, 20, "A\nB", 0xFFFF, 0x0000);
    expectCell(10, 20, 'A', 0xFFFF, 0x0000);
    expectCell(10, 28, 'B', 0xFFFF, 0x0000);
    // Two full cells of 64 pixels: with a paper given, the pixels without ink are painted too, and
    // the line feed itself paints nothing.
    EXPECT_EQ(changedPixels(), 128);
}

TEST_F(FontText, TextsThatDrawNothing) {
    const char* texts[] = {"", "\n", "\n\n\n", " ", "\x95\r\t  "};
    for (const char* text : texts) {
        // Without paper a blank cell leaves the surface as it was. The surface is not cleared
        // between texts, so a stray pixel would also show up in the cases after it.
        drawText(surface, 10, 20, text, 0xFFFF, NoPaper);
        drawTextBlended(surface, 10, 20, text, 0xFFFF, NoPaper, 200);
        drawShadowedText(surface, 10, 20, text);
        drawShadowedTextBlended(surface, 10, 20, text, 200);
        EXPECT_EQ(changedPixels(), 0) << '"' << text << '"';
    }
}

// Blank cells (space, 0x95, CR, tab and each byte of a UTF-8 sequence) advance the pen by 8 and fill with paper.
TEST_F(FontText, BlankCellsAdvanceAndTakePaper) {
    struct Case { const char* text; int blanks; };
    // The literals are split before the A because a hex escape takes in as many hex digits as
    // follow, and A is one of them.
    const Case cases[] = {{" A", 1}, {"\x95" "A", 1}, {"\r\tA", 2}, {"\xC4\x85" "A", 2}};
    for (const Case& c : cases) {
        clear(Dark);
        drawText(surface, 4, 30, c.text, 0xFFFF, NoPaper);
        // The first pass draws without paper, so the background must show through around the
        // letter; the second fills the blank cells and the letter's cell with paper.
        expectCell(4 + 8 * c.blanks, 30, 'A', 0xFFFF, Dark);
        clear(Dark);
        drawText(surface, 4, 30, c.text, 0xFFFF, 0x001F);
        for (int i = 0; i < c.blanks; ++i) expectCell(4 + 8 * i, 30, ' ', 0xFFFF, 0x001F);
        expectCell(4 + 8 * c.blanks, 30, 'A', 0xFFFF, 0x001F);
        EXPECT_EQ(changedPixels(), 64 * (c.blanks + 1)) << c.text;
    }
}

TEST_F(FontText, PolishBytesDrawTheirLetters) {
    drawText(surface, 0, 0, "\x86\x92", 0xFFFF, 0x0000);
    expectCell(0, 0, 0x86, 0xFFFF, 0x0000);
    expectCell(8, 0, 0x92, 0xFFFF, 0x0000);
}

// The shadow goes 2 left and 2 down and is drawn whole before the text, so overlaps end white.
TEST_F(FontText, ShadowUnderTextOfExclamationMark) {
    // The text cell covers x 100 to 107 and y 50 to 57, its shadow x 98 to 105 and y 52 to 59. The
    // loops below go two pixels beyond both, to catch ink that strays.
    drawShadowedText(surface, 100, 50, "!");
    int black = 0;
    for (int y = 48; y < 62; ++y)
        for (int x = 96; x < 110; ++x) {
            const int tc = x - 100, tr = y - 50, sc = x - 98, sr = y - 52;
            const bool text = tc >= 0 && tc < 8 && tr >= 0 && tr < 8 && inkAt('!', tc, tr);
            const bool shadow = sc >= 0 && sc < 8 && sr >= 0 && sr < 8 && inkAt('!', sc, sr);
            // Counts shadow pixels that the text does not cover. If there were none, the
            // comparison would say nothing about the shadow, hence the check after the loops.
            black += shadow && !text;
            ASSERT_EQ(at(x, y), text ? TextInk : shadow ? ShadowInk : Dark) << x << "," << y;
        }
    EXPECT_GT(black, 0);
}

TEST_F(FontText, BlendedTextUsesTheBlendRule) {
    drawShadowedTextBlended(surface, 20, 20, "Ag\x91", 0);
    EXPECT_EQ(changedPixels(), 0) << "alpha 0 changes nothing";
    drawTextBlended(surface, 20, 20, "A", 0xFFFF, 0xF800, 255);
    // Even at alpha 255 a full channel ends one step short: white goes from 31, 63, 31 to 30, 62,
    // 30, which is 0xF7DE, and the red paper becomes 0xF000. The term with Dark works out as
    // 0x0082 >> 8 = 0, so the background adds nothing.
    expectCell(20, 20, 'A', 0xF7DE, 0xF000 | (Dark & 0x07FF) >> 8);
}

// Glyph cells over any edge keep their visible pixels in place and write nothing outside.
TEST_F(FontText, TextIsClippedAtEveryEdge) {
    // Wider than a cell and its shadow offset together (8 + 2), so a glyph that only partly shows
    // on the small surface lies whole on the large one.
    constexpr int Margin = 16;
    struct Case { int x, y; };
    const Case cases[] = {{-5, 10}, {155, 10}, {40, -6}, {40, 95}, {-7, -7}, {157, 97}, {-300, 3}, {3, 500}};
    const char* text = "Zo\xA7\n!g\x86";
    for (const Case& c : cases) {
        Surface large;
        large.create(console, 160 + 2 * Margin, 100 + 2 * Margin, PixelFormat::RGB565);
        auto* p = static_cast<Rgb565*>(large.lock());
        for (int i = 0; i < large.width() * large.height(); ++i) p[i] = Dark;
        large.unlock();
        clear(Dark);
        // The same drawing is made on both surfaces, moved by the margin on the large one. The
        // small surface must equal the window cut from its middle; a write past a side edge would
        // land in a neighbouring row and differ.
        drawShadowedTextBlended(surface, c.x, c.y, text, 180);
        drawText(surface, c.x, c.y + 20, text, 0x07E0, 0x001F);
        drawShadowedTextBlended(large, c.x + Margin, c.y + Margin, text, 180);
        drawText(large, c.x + Margin, c.y + 20 + Margin, text, 0x07E0, 0x001F);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ(at(x, y), large.pixels()[(y + Margin) * large.width() + x + Margin])
                    << "text at " << c.x << "," << c.y << " pixel " << x << "," << y;
    }
    // Positions where adding a cell or the shadow offset would overflow an int, and glyph numbers
    // just outside 0..255. Nothing is compared afterwards; the calls only have to return.
    drawText(surface, INT_MAX - 3, INT_MAX - 3, "AAAA\nAAAA", 0, 0);
    drawShadowedText(surface, INT_MIN, INT_MIN, "AA");
    drawGlyph(surface, 0, 0, 256, 0, 0);
    drawGlyph(surface, 0, 0, -1, 0, 0);
}

// The shadowed text is the shadow pass and then the text pass, wherever it lands, every time it is drawn and on
// surfaces of any size (it is worked out once for a text and a place, and kept).
TEST_F(FontText, ShadowedTextIsItsTwoPasses) {
    // Starts at 1 because a zero byte would end the C string.
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);  // the line feed among them
    const std::string texts[] = {"Zo\xA7\n!g\x86\n\nW", every, every.substr(0, 120)};
    struct Case { int x, y, width, height; };
    // Several cases repeat a place on surfaces of other sizes, so a result kept from one size is
    // put to use on another.
    const Case cases[] = {{10, 20, 160, 100}, {10, 20, 67, 100}, {10, 20, 67, 203}, {10, 20, 640, 480}, {10, 90, 67, 100}, {10, 90, 67, 203}, {-5, -3, 160, 100},
                          {150, 95, 160, 100}, {-300, 40, 160, 100}, {3, -60, 160, 100}, {30, 30, 161, 37},
                          {-1, 7, 67, 203}, {0, 0, 5, 3}};
    auto noisy = [&](Surface& s, int width, int height, int seed) {
        s.create(console, width, height, PixelFormat::RGB565);
        auto* p = static_cast<Rgb565*>(s.lock());
        // The unsigned product wraps and its middle bits become the colour, giving a varied
        // background on which a missing or extra pixel is likely to show. The seed shifts the
        // pattern from round to round.
        for (int i = 0; i < width * height; ++i) p[i] = static_cast<Rgb565>((i + seed) * 2654435761u >> 7);
        s.unlock();
    };
    for (const std::string& text : texts)
        for (const Case& c : cases)
            for (int round = 0; round < 2; ++round) {
                Surface drawn, passes;
                noisy(drawn, c.width, c.height, round);
                noisy(passes, c.width, c.height, round);
                drawShadowedText(drawn, c.x, c.y, text.c_str());
                // The shadow has to come first, since the text must win where the two overlap.
                drawText(passes, c.x - 2, c.y + 2, text.c_str(), ShadowInk, NoPaper);
                drawText(passes, c.x, c.y, text.c_str(), TextInk, NoPaper);
                for (int i = 0; i < c.width * c.height; ++i)
                    ASSERT_EQ(drawn.pixels()[i], passes.pixels()[i])
                        << "text of " << text.size() << " at " << c.x << "," << c.y << " on " << c.width << "x"
                        << c.height << " round " << round << " pixel " << i % c.width << "," << i / c.width;
            }
}

TEST_F(FontText, LockFailureReportsEachInkPixel) {
    // By the rows pinned above, '!' has 6 + 5 + 4 + 3 + 3 = 21 ink pixels, so 21 messages are
    // expected.
    int inkPixels = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) inkPixels += inkAt('!', c, r);
    surface.setLockFailure(true);
    testing::internal::CaptureStdout();
    // Without paper only ink pixels are written, and the surface is locked for each one
    // separately, so each failure prints its own line.
    drawGlyph(surface, 10, 10, '!', TextInk, NoPaper);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    for (int i = 0; i < inkPixels; ++i) expected += "ptc error: Could not lock surface.\n";
    EXPECT_EQ(out, expected);
    surface.setLockFailure(false);
}

}  // namespace
