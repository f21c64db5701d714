/*
 * Checks the drawing primitives pixel by pixel against expectations worked out separately, on
 * surfaces small enough to compare whole. A fixture opens a headless 640x480 console for each test
 * and supplies surfaces filled with one colour or with a pattern of distinct pixels. The first
 * tests fix the blend and copy rules, the middle ones the record a surface keeps of its drawing
 * and the frames left undone because of it, and the last ones lock failures, clipping and extreme
 * coordinates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/panel.h"
#include "display/console.h"
#include "headless/headless.h"
#include "render/font.h"
#include "render/pixels.h"

// Found by gtest beside Area.
void PrintTo(const Area& a, std::ostream* out) {
    *out << "[" << a.left << "," << a.right << ") x [" << a.top << "," << a.bottom << ")";
}

namespace {

// The blend rule worked per channel, written out independently of the primitives.
Rgb565 expectedBlend(unsigned s, unsigned d, unsigned alpha) {
    // Only the low 8 bits of alpha count, so 256 acts as 0 and 128 + 512 as 128.
    const unsigned a = alpha & 255;
    auto channel = [&](int shift, unsigned mask) {
        // The weights add up to 256, but the source gets 255 at most. White over black at 255
        // gives 31 * 255 >> 8 = 30 in red and blue and 63 * 255 >> 8 = 62 in green, which is
        // 0xF7DE and not full white.
        return ((((s >> shift) & mask) * a + ((d >> shift) & mask) * (256 - a)) >> 8) << shift;
    };
    return static_cast<Rgb565>(channel(11, 31) | channel(5, 63) | channel(0, 31));
}

class PixelPrimitives : public ::testing::Test {
protected:
    // Surfaces are created against an open console, so it is opened before each test body runs.
    void SetUp() override { console.open(640, 480, VIRTUAL16); }

    // The pixels are written as one run of width * height, without gaps between the rows. The lock
    // must be given back before drawing, since a surface that stays locked changes what its record
    // can tell.
    void make(Surface& s, int width, int height, Rgb565 fillWith = 0) {
        s.create(console, width, height, PixelFormat::RGB565);
        auto* p = static_cast<Rgb565*>(s.lock());
        for (int i = 0; i < width * height; ++i) p[i] = fillWith;
        s.unlock();
    }
    // A source whose every pixel differs, so that misplaced reads show.
    void makePattern(Surface& s, int width, int height) {
        // The step of 37 is odd, so the 16-bit values do not repeat within 65536 pixels even where
        // they wrap. The first pixel is 0x1000, and several tests use that as the key.
        make(s, width, height);
        auto* p = static_cast<Rgb565*>(s.lock());
        for (int i = 0; i < width * height; ++i) p[i] = static_cast<Rgb565>(0x1000 + i * 37);
        s.unlock();
    }
    // Takes a running index, not a position: row * width + column. It goes through the lock, so
    // the surface learns that its pixels changed.
    static void set(Surface& s, int i, unsigned colour) {
        static_cast<Rgb565*>(s.lock())[i] = static_cast<Rgb565>(colour);
        s.unlock();
    }
    // Does no bounds check; x and y must lie on the surface.
    static Rgb565 at(const Surface& s, int x, int y) { return s.pixels()[y * s.width() + x]; }

    // The console is built on the display, so the display must be declared first: members are
    // constructed in this order and destroyed in reverse.
    HeadlessDisplay display;
    Console console{display};
};

TEST_F(PixelPrimitives, BlendPixelValues) {
    struct Case { unsigned colour; Rgb565 old; int alpha; Rgb565 expected; };
    const Case cases[] = {
        {0xFFFF, 0x0000, 255, 0xF7DE}, {0xFFFF, 0x0000, 128, 0x7BEF}, {0xFFFF, 0x0000, 0, 0x0000},
        {0xFFFF, 0x0000, 256, 0x0000}, {0x0000, 0xFFFF, 8, 0xF7BE},    {0x1FFFF, 0x0000, 255, 0xF7DE},
        {0xFFFF, 0x0000, 128 + 512, 0x7BEF},
    };
    Surface s;
    make(s, 4, 4);
    for (const Case& c : cases) {
        set(s, 2 * 4 + 1, c.old);
        blendPixel(s, 1, 2, c.colour, c.alpha);
        EXPECT_EQ(at(s, 1, 2), c.expected) << std::hex << c.colour << " over " << c.old << " at " << std::dec << c.alpha;
    }
    for (Rgb565 colour : {Rgb565{0x0000}, Rgb565{0x1234}, Rgb565{0xF81F}, Rgb565{0xFFFF}}) {
        set(s, 0, colour);
        // All the blends fall on the same pixel, so a loss of even one step at a single alpha
        // would stay and show at the end.
        for (int alpha = 0; alpha < 256; ++alpha) blendPixel(s, 0, 0, colour, alpha);
        EXPECT_EQ(at(s, 0, 0), colour) << "a colour blended over itself stays";
    }
}

TEST_F(PixelPrimitives, PutPixelWritesOnlyItsPixelAndTheLow16Bits) {
    Surface s;
    make(s, 5, 3, 0x1111);
    // The bottom right corner, so a write that runs on would leave the surface. Of the colour
    // 0x3ABCD only 0xABCD may arrive.
    putPixel(s, 4, 2, 0x3ABCD);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(s, x, y), x == 4 && y == 2 ? 0xABCD : 0x1111) << x << "," << y;
}

// Keyed copy and keyed blend over a 15x9 source holding both keys: the index runs over skipped pixels,
// so every drawn pixel must be its own source pixel.
TEST_F(PixelPrimitives, KeyedTransfersSkipKeyPixelsAndKeepTheIndex) {
    constexpr int W = 15, H = 9, X = 7, Y = 5;
    constexpr Rgb565 Background = 0x4208;
    struct Case { unsigned key; int alpha; bool blended; };
    const Case cases[] = {{0, 0, false}, {1920, 0, false}, {0, 200, true}, {1920, 200, true}, {1920, 0, true}};
    for (const Case& c : cases) {
        Surface source, destination;
        makePattern(source, W, H);
        for (int i = 0; i < W * H; i += 4) set(source, i, 0);
        // Both kinds of key pixel are in every source. With key 0 the 1920 pixels must be drawn
        // like any other, and the other way round. At index 16 both loops meet and 1920 stays.
        for (int i = 1; i < W * H; i += 5) set(source, i, 1920);
        make(destination, 40, 30, Background);
        if (c.blended)
            blitKeyedAlpha(source, destination, X, Y, W, H, c.alpha, c.key);
        else
            blitKeyed(source, destination, X, Y, W, H, c.key);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // With alpha 0 the blend gives back the background, so in that case the whole
                // destination must stay as it was.
                Rgb565 expected = Background;
                if (x >= X && x < X + W && y >= Y && y < Y + H) {
                    const Rgb565 p = source.pixels()[(y - Y) * W + (x - X)];
                    if (p != c.key) expected = c.blended ? expectedBlend(p, Background, c.alpha) : p;
                }
                ASSERT_EQ(at(destination, x, y), expected) << "key " << c.key << " at " << x << "," << y;
            }
    }
}

TEST_F(PixelPrimitives, BlitAlphaBlendsEveryPixel) {
    Surface source, destination;
    makePattern(source, 6, 4);
    make(destination, 10, 10, 0x8410);
    blitAlpha(source, destination, 2, 3, 6, 4, 77);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(at(destination, 2 + i % 6, 3 + i / 6), expectedBlend(source.pixels()[i], 0x8410, 77)) << i;
    // Two neighbours of the drawn area, which spans columns 2 to 7 and rows 3 to 6: one to the
    // left of its first row, one to the right of its last.
    EXPECT_EQ(at(destination, 1, 3), 0x8410);
    EXPECT_EQ(at(destination, 8, 6), 0x8410);
}

// The source is one packed array: a transfer narrower or wider than the source re-wraps its pixels,
// and reading stops at the source's last pixel.
TEST_F(PixelPrimitives, SourceIsReadAsOnePackedArray) {
    struct Case { int width, height; };
    const Case cases[] = {{4, 5}, {8, 3}, {8, 6}, {5, 40}, {24, 1}, {30, 2}};
    for (const Case& c : cases) {
        Surface source, destination;
        makePattern(source, 6, 4);  // 24 pixels
        make(destination, 32, 48, 0x0001);
        blitKeyed(source, destination, 1, 2, c.width, c.height, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 32; ++x) {
                // At 5x40 the 24 source pixels fill four rows and four pixels of the fifth: index
                // 23 lands in row 4, column 3. Column 4 of that row and the 35 rows below keep
                // their colour.
                const int r = y - 2, col = x - 1, i = r * c.width + col;
                const bool drawn = r >= 0 && r < c.height && col >= 0 && col < c.width && i < 24;
                ASSERT_EQ(at(destination, x, y), drawn ? source.pixels()[i] : 0x0001)
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
    }
}

// A surface blitted onto itself reads each source pixel after the writes before it, as one pixel at a time would.
TEST_F(PixelPrimitives, BlitOntoItselfKeepsPixelOrder) {
    Surface s;
    make(s, 20, 1);
    for (int i = 0; i < 20; ++i) set(s, i, static_cast<Rgb565>(i + 1));
    // The first write copies pixel 0 to pixel 1, the next reads that copy, and so on, so the 1
    // spreads over the row. A copy that read the source in blocks, or as if it were set aside
    // first, would leave 1, 1, 2, 3 and so on.
    blitKeyed(s, s, 1, 0, 19, 1, 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s.pixels()[i], 1) << i;
}

TEST_F(PixelPrimitives, EmptyTransfersDrawNothing) {
    struct Case { int width, height; };
    // Two negative sizes have a positive product, and INT_MIN times itself does not fit in an int,
    // so each size has to be tested by itself before they are multiplied.
    const Case cases[] = {{0, 4}, {6, 0}, {0, 0}, {-3, 4}, {6, -1}, {INT_MIN, INT_MIN}};
    for (const Case& c : cases) {
        Surface source, destination;
        makePattern(source, 6, 4);
        make(destination, 10, 10, 0x2222);
        blitKeyed(source, destination, 1, 1, c.width, c.height, 0);
        blitAlpha(source, destination, 1, 1, c.width, c.height, 128);
        blitKeyedAlpha(source, destination, 1, 1, c.width, c.height, 128, 0);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(destination.pixels()[i], 0x2222) << c.width << "x" << c.height;
    }
}

// Frame n blends with alpha 8 * n: 0 in the first frame, 248 in frame 31. After that the level is
// 256, which as an alpha would count as 0, so from frame 32 on the panel is copied instead. The
// panel is 26 rows high and starts at row 480 - 26 = 454.
TEST_F(PixelPrimitives, PanelFadesInOver32FramesThenIsCopiedOpaque) {
    constexpr Rgb565 Page = 0x39E7, PanelInk = 0xFD20;
    Surface mainPage, backBuffer, panel;
    make(mainPage, 640, 480, Page);
    make(backBuffer, 640, 480);
    make(panel, 640, 26, PanelInk);
    // Panel row 10 lands on screen row 464, where the check at x = 3 looks at one of these pixels.
    for (int x = 0; x < 640; x += 3) set(panel, 10 * 640 + x, 0);  // key pixels in panel row 10
    int fadeLevel = 0;
    for (int frame = 0; frame < 34; ++frame) {
        // The page is copied afresh for each frame; otherwise each blend would build on the one
        // before and the expected values would not hold.
        mainPage.copyTo(backBuffer, 0, 0);
        drawPanelFadeStep(backBuffer, panel, fadeLevel);
        const Rgb565 expected = frame < 32 ? expectedBlend(PanelInk, Page, frame * 8) : PanelInk;
        EXPECT_EQ(at(backBuffer, 1, 454), expected) << "frame " << frame;
        EXPECT_EQ(at(backBuffer, 639, 479), expected) << "frame " << frame;
        EXPECT_EQ(at(backBuffer, 3, 464), Page) << "key pixels stay, frame " << frame;
        EXPECT_EQ(at(backBuffer, 639, 453), Page) << "above the panel, frame " << frame;
        EXPECT_EQ(fadeLevel, std::min(8 * (frame + 1), 256)) << "frame " << frame;
    }
}

// Every pixel that would be written costs one report when the destination cannot be locked;
// a source that cannot be locked draws nothing and reports nothing.
// Two frames drawn alike from the same sources have equal known records, and equal records mean equal pixels;
// anything that can make the pixels differ, or that the record does not follow, tells them apart: a write
// through a lock held over the frame (destination) or over both frames (source) too.
TEST_F(PixelPrimitives, DrawingRecordsTellFramesDrawnAlike) {
    Surface page, panel, photo, first, second;
    makePattern(page, 64, 48);
    makePattern(panel, 64, 10);
    makePattern(photo, 20, 12);
    make(first, 64, 48);
    make(second, 64, 48);
    enum Change {
        None, Text, Place, Alpha, PanelWritten, PhotoCopiedAgain, LockedAfter, NoWholeFill, LockFails, HeldLocked,
        PanelHeldLocked,
    };
    Rgb565* held = nullptr;
    // The first surface always gets the unchanged frame, the second the frame with one change. A
    // lock taken in here for a change is left open and is given back at the end of the loop body.
    auto frame = [&](Surface& to, Change change) {
        if (change == HeldLocked) held = static_cast<Rgb565*>(to.lock());
        if (change != NoWholeFill) page.copyTo(to, 0, 0);
        if (change == LockFails) to.setLockFailure(true);
        blitKeyed(panel, to, 0, 38, 64, 10, 0x1000);
        blitAlpha(photo, to, change == Place ? 11 : 10, 5, 20, 12, change == Alpha ? 100 : 99);
        drawShadowedText(to, 3, 20, change == Text ? "Ab" : "Aa");
        drawShadowedTextBlended(to, 3, 30, "Zo", 180);
        putPixel(to, 1, 1, 0xF800);
        if (change == LockFails) to.setLockFailure(false);
        if (change == LockedAfter) static_cast<Rgb565*>(to.lock())[0] = 0;
        // Written through the pointer taken before the drawing began, with no further call on the
        // surface. The record can account for this only by treating a held lock as a reason not to
        // be equal.
        if (change == HeldLocked) held[5] ^= 1;
    };
    const struct { Change change; bool same; } cases[] = {
        {None, true}, {Text, false}, {Place, false}, {Alpha, false}, {PanelWritten, false},
        {PhotoCopiedAgain, false}, {LockedAfter, false}, {NoWholeFill, false}, {LockFails, false},
        {HeldLocked, false}, {PanelHeldLocked, false},
    };
    for (const auto& c : cases) {
        // Locked before the first frame and held through the second, so that the write between
        // them passes without any call that could report it.
        if (c.change == PanelHeldLocked) held = static_cast<Rgb565*>(panel.lock());
        frame(first, None);
        if (c.change == PanelWritten) set(panel, 0, panel.pixels()[0] ^ 1);
        if (c.change == PanelHeldLocked) held[0] ^= 1;
        // Copying the photo onto itself leaves its pixels alone, yet the records must differ. They
        // may call equal frames different, but not different frames equal.
        if (c.change == PhotoCopiedAgain) photo.copyTo(photo, 0, 0);
        frame(second, c.change);
        EXPECT_TRUE(first.record().known()) << c.change;
        EXPECT_EQ(second.record().sameAs(first.record()), c.same) << c.change;
        // Pixels are compared only where the records claim equality; different records promise
        // nothing about the pixels.
        if (c.same) {
            for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(first.pixels()[i], second.pixels()[i]) << c.change;
        }
        if (c.change == HeldLocked) second.unlock();
        if (c.change == PanelHeldLocked) panel.unlock();
        if (c.change == LockedAfter) second.unlock();
    }
}

// A frame drawn over the very frame a surface holds is left undone while it repeats it. Whatever it turns out to
// be (the same, another at any step, shorter, longer, filled twice, its sources changed or its pixels read on
// the way), what is read or presented is exactly the frame drawn afresh.
TEST_F(PixelPrimitives, AFrameDrawnAgainEndsAsDrawnAfresh) {
    // `again` gets the plain frame, is presented, and then gets the changed frame on top; `afresh`
    // gets only the changed frame. The sources are made anew for each change, so no case sees the
    // writes of an earlier one.
    Surface page, panel, photo, again, afresh;
    enum Change { None, FirstBlit, LastText, Shorter, Longer, FilledTwice, SourceWritten, ReadOnTheWay, PartCopy };
    Rgb565 read[2] = {};
    auto frame = [&](Surface& to, Change change) {
        page.copyTo(to, 0, 0);
        // The panel's first pixel is 0x1000, so it is skipped under the usual key and drawn under
        // 0x1001.
        blitKeyed(panel, to, 0, 38, 64, 10, change == FirstBlit ? 0x1001 : 0x1000);
        if (change == FilledTwice) page.copyTo(to, 0, 0);
        blitAlpha(photo, to, 10, 5, 20, 12, 99);
        // The text that follows differs from the first frame's, and by then the photo has changed.
        // The blit above must still show the pixels the photo had when it was called.
        if (change == SourceWritten) set(photo, 3, photo.pixels()[3] ^ 0x0F0F);  // after the blit that read it
        // The index is 0 for `again` and 1 for `afresh`. The pixel lies in the panel's area, and
        // the text and putPixel are still to come, so the read must see the frame as drawn so far.
        if (change == ReadOnTheWay) read[&to == &afresh] = to.pixels()[40 * 64 + 7];
        if (change == PartCopy) photo.copyTo(to, 30, 30);
        drawShadowedText(to, 3, 20, change == LastText || change == SourceWritten ? "Ab" : "Aa");
        if (change != Shorter) putPixel(to, 1, 1, 0xF800);
        if (change == Longer) putPixel(to, 2, 1, 0x07E0);
    };
    for (Change change : {None, FirstBlit, LastText, Shorter, Longer, FilledTwice, SourceWritten, ReadOnTheWay,
                          PartCopy}) {
        makePattern(page, 64, 48);
        makePattern(panel, 64, 10);
        makePattern(photo, 20, 12);
        make(again, 64, 48);
        frame(again, None);
        again.present();
        frame(again, change);
        again.present();
        // The frame flips these bits in the photo, and flipping them again restores it. Without
        // this the fresh drawing would start from a different photo than the one it is compared
        // with.
        if (change == SourceWritten) set(photo, 3, photo.pixels()[3] ^ 0x0F0F);  // as it was when the frame began
        make(afresh, 64, 48);
        frame(afresh, change);
        afresh.present();
        for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(again.pixels()[i], afresh.pixels()[i]) << change << " at " << i;
        EXPECT_EQ(read[0], read[1]) << change;
    }
}

// The record's rectangle of every kind of drawing, over every edge and off the surface, against the pixels it
// changed on a page of one colour: it holds every change, and is no larger than the change of a drawing that paints
// its whole rectangle. A blended drawing touches what its plain sibling does; a shadowed text, its two passes.
TEST_F(PixelPrimitives, TheRecordBoundsWhatEachDrawingChanges) {
    // None of the colours painted below equals Page, so a painted pixel shows as a change. The
    // photo holds no pixel of 0x0001, the key used in the keyed blits, so those skip nothing.
    constexpr int W = 24, H = 16;
    constexpr Rgb565 Page = 0x7777, Ink = 0x001F, Paper = 0x07E0;
    const char* text = "Ab\ncd";
    Surface page, photo, frame;
    make(page, W, H, Page);
    makePattern(photo, 6, 5);
    enum Kind {
        Pixel, BlendedPixel, KeyedBlit, AlphaBlit, KeyedAlphaBlit, PartCopy, Glyph, BlendedGlyph, Text, BlendedText,
        ShadowedText, BlendedShadowedText, Kinds
    };
    auto draw = [&](Kind kind, int x, int y) {
        switch (kind) {
        case Pixel: putPixel(frame, x, y, 0xF800); break;
        case BlendedPixel: blendPixel(frame, x, y, 0xF800, 128); break;
        case KeyedBlit: blitKeyed(photo, frame, x, y, 6, 5, 0x0001); break;
        case AlphaBlit: blitAlpha(photo, frame, x, y, 6, 5, 128); break;
        case KeyedAlphaBlit: blitKeyedAlpha(photo, frame, x, y, 6, 5, 128, 0x0001); break;
        case PartCopy: photo.copyTo(frame, x, y); break;
        case Glyph: drawGlyph(frame, x, y, 'A', Ink, Paper); break;
        case BlendedGlyph: drawGlyphBlended(frame, x, y, 'A', Ink, Paper, 128); break;
        case Text: drawText(frame, x, y, text, Ink, Paper); break;
        case BlendedText: drawTextBlended(frame, x, y, text, Ink, Paper, 128); break;
        case ShadowedText: drawShadowedText(frame, x, y, text); break;
        case BlendedShadowedText: drawShadowedTextBlended(frame, x, y, text, 128); break;
        case Kinds: break;
        }
    };
    // The rectangle the record gives one drawing after a whole fill, and the one around the pixels it changed.
    auto touchedAndChanged = [&](auto drawing) {
        // The surface is made again for each drawing, so the record holds the page fill and that
        // one drawing, nothing from the kind before.
        make(frame, W, H);
        page.copyTo(frame, 0, 0);
        drawing();
        Area changed;
        // The area starts empty and grows by one pixel square at a time, with right and bottom
        // edges exclusive. For a drawing wholly off the surface it stays empty, and the record's
        // rectangle must then equal that.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (at(frame, x, y) != Page) changed = changed.joined({x, y, x + 1, y + 1});
        EXPECT_TRUE(frame.record().known());
        return std::pair{frame.record().touched().bounds(), changed};
    };
    const struct { int x, y; } places[] = {
        {5, 4}, {-3, 4}, {20, 4}, {5, -5}, {5, 12}, {-4, -6}, {22, 14}, {30, 4}, {5, -20},
    };
    for (const auto& place : places) {
        Area touchedBy[Kinds];
        for (int k = 0; k < Kinds; ++k) {
            const auto kind = static_cast<Kind>(k);
            const auto [touched, changed] = touchedAndChanged([&] { draw(kind, place.x, place.y); });
            touchedBy[k] = touched;
            // Joining the changes to the rectangle must not enlarge it, which means that it
            // contains them all.
            EXPECT_EQ(changed.joined(touched), touched) << "kind " << k << " at " << place.x << "," << place.y;
            const bool paintsItsRectangle = kind == Pixel || kind == KeyedBlit || kind == PartCopy || kind == Glyph ||
                                            kind == Text;
            if (paintsItsRectangle) {
                EXPECT_EQ(touched, changed) << "kind " << k << " at " << place.x << "," << place.y;
            }
        }
        // A blend can leave a pixel at its old value, so the changed pixels are no exact measure
        // for the blended kinds. Their rectangle is compared with that of the plain drawing at the
        // same place instead.
        const std::pair<Kind, Kind> siblings[] = {
            {BlendedPixel, Pixel}, {AlphaBlit, KeyedBlit},   {KeyedAlphaBlit, KeyedBlit},
            {BlendedGlyph, Glyph}, {BlendedText, Text}, {BlendedShadowedText, ShadowedText},
        };
        for (auto [blended, plain] : siblings)
            EXPECT_EQ(touchedBy[blended], touchedBy[plain])
                << "kind " << blended << " at " << place.x << "," << place.y;
        // The shadow lies 2 to the left and 2 down. Only the rectangles count here, so the colours
        // of the two passes need not be those of a shadowed text.
        const Area passes = touchedAndChanged([&] {
                                drawText(frame, place.x - 2, place.y + 2, text, Ink, Paper);
                                drawText(frame, place.x, place.y, text, Ink, Paper);
                            }).first;
        EXPECT_EQ(touchedBy[ShadowedText], passes) << "at " << place.x << "," << place.y;
    }
}

// The source has 6 pixels, one of them the key 1920, so the keyed calls report 5 times and
// blitAlpha 6. In the clipped case only 2 columns and 1 row fall on the 8x8 surface, hence 2
// reports.
TEST_F(PixelPrimitives, LockFailureIsReportedOncePerPixel) {
    Surface source, destination;
    makePattern(source, 3, 2);
    set(source, 4, 1920);
    make(destination, 8, 8);
    const std::string report = "ptc error: Could not lock surface.\n";
    struct Case { const char* name; int reports; void (*draw)(Surface&, Surface&); };
    const Case cases[] = {
        {"putPixel", 1, [](Surface&, Surface& d) { putPixel(d, 1, 1, 5); }},
        {"blendPixel", 1, [](Surface&, Surface& d) { blendPixel(d, 1, 1, 5, 9); }},
        {"outside", 0, [](Surface&, Surface& d) { putPixel(d, 8, 1, 5); }},
        {"blitKeyed", 5, [](Surface& s, Surface& d) { blitKeyed(s, d, 0, 0, 3, 2, 1920); }},
        {"blitAlpha", 6, [](Surface& s, Surface& d) { blitAlpha(s, d, 0, 0, 3, 2, 99); }},
        {"blitKeyedAlpha", 5, [](Surface& s, Surface& d) { blitKeyedAlpha(s, d, 0, 0, 3, 2, 99, 1920); }},
        {"clipped", 2, [](Surface& s, Surface& d) { blitAlpha(s, d, 6, 7, 3, 2, 99); }},
    };
    destination.setLockFailure(true);
    for (const Case& c : cases) {
        // A report closes the console, so it is opened again for each case; otherwise the check
        // that this case closed it would pass because of the one before.
        console.open(640, 480, VIRTUAL16);
        testing::internal::CaptureStdout();
        c.draw(source, destination);
        std::string out = testing::internal::GetCapturedStdout();
        std::string expected;
        for (int i = 0; i < c.reports; ++i) expected += report;
        EXPECT_EQ(out, expected) << c.name;
        if (c.reports > 0) {
            EXPECT_FALSE(console.isValid()) << c.name << ": the report closes the console";
        }
    }
    destination.setLockFailure(false);
    // Now the other side fails: the destination could be written, but there is nothing to read.
    // The zeros checked at the end also show that none of the failed draws above left a pixel.
    source.setLockFailure(true);
    testing::internal::CaptureStdout();
    blitKeyed(source, destination, 0, 0, 3, 2, 1920);
    blitAlpha(source, destination, 0, 0, 3, 2, 99);
    blitKeyedAlpha(source, destination, 0, 0, 3, 2, 99, 1920);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (int i = 0; i < 64; ++i) ASSERT_EQ(destination.pixels()[i], 0);
}

// Drawing into a small surface must give exactly the window of the same drawing into a large one
// (offset by its margin), and write nothing outside it (AddressSanitizer watches the rest).
TEST_F(PixelPrimitives, ClippingAtEveryEdgeKeepsPixelsInPlace) {
    // The margin is as large as the farthest offset, so in the large surface every case fits whole
    // and nothing is clipped: -20 becomes 0, and the widest blit spans columns 13 to 42 of 52.
    constexpr int W = 12, H = 9, Margin = 20;
    struct Case { int x, y, width, height; };
    const Case cases[] = {
        {-4, 2, 6, 4},  {9, 2, 6, 4},   {3, -3, 6, 4},  {3, 7, 6, 4},     {-5, -3, 8, 5},  {10, 6, 6, 4},
        {-7, 1, 30, 2}, {-20, -20, 6, 4}, {12, 0, 6, 4}, {0, 9, 6, 4},    {-2, -1, 20, 20},
    };
    // It is the sixth source pixel. If clipping moved the read position, the hole it leaves would
    // appear in the wrong place.
    const unsigned key = 0x1000 + 5 * 37;  // one pattern pixel is the key
    for (const Case& c : cases) {
        for (int op = 0; op < 4; ++op) {
            Surface source, small, large;
            makePattern(source, 6, 4);
            make(small, W, H, 0x7777);
            make(large, W + 2 * Margin, H + 2 * Margin, 0x7777);
            auto draw = [&](Surface& d, int x, int y) {
                switch (op) {
                case 0: blitKeyed(source, d, x, y, c.width, c.height, key); break;
                case 1: blitAlpha(source, d, x, y, c.width, c.height, 140); break;
                case 2: blitKeyedAlpha(source, d, x, y, c.width, c.height, 140, key); break;
                default:
                    for (int i = 0; i < c.width; ++i) {
                        putPixel(d, x + i, y, 0xF000 + i);
                        blendPixel(d, x + i, y + c.height - 1, 0xFFFF, 100 + i);
                    }
                }
            };
            // For the first case only source columns 4 and 5 are visible, in columns 0 and 1 of
            // the small surface. A clip that cut the width without also skipping source pixels
            // would show columns 0 and 1 of the source there.
            draw(small, c.x, c.y);
            draw(large, c.x + Margin, c.y + Margin);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(at(small, x, y), at(large, x + Margin, y + Margin))
                        << "op " << op << " at " << c.x << "," << c.y << " pixel " << x << "," << y;
        }
    }
}

TEST_F(PixelPrimitives, ExtremeCoordinatesWriteNothing) {
    struct Case { int x, y, width, height; };
    // In the first two cases the far edge, position plus size, does not fit in an int. In the
    // third it comes to -1, and in the last to 0, which is exclusive, so that area ends just
    // outside the corner pixel.
    const Case cases[] = {
        {INT_MAX, 0, INT_MAX, 2}, {0, INT_MAX, 3, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MIN, 0, 5, 5},       {-1, -1, 1, 1},
    };
    Surface source, destination;
    makePattern(source, 6, 4);
    make(destination, 10, 10, 0x3333);
    for (const Case& c : cases) {
        blitKeyed(source, destination, c.x, c.y, c.width, c.height, 0);
        blitAlpha(source, destination, c.x, c.y, c.width, c.height, 50);
        putPixel(destination, c.x, c.y, 0);
        blendPixel(destination, c.x, c.y, 0, 50);
    }
    for (int i = 0; i < 100; ++i) ASSERT_EQ(destination.pixels()[i], 0x3333) << i;
}

}  // namespace
