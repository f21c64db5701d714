/*
 * Drives surfaces and consoles over a headless display, then checks picture placement as plain
 * arithmetic. The surface tests build a display, a console on it and then a surface, in that
 * order, so the surface is destroyed first. A console has to be open before a surface can be
 * created on it. Pixels go in between lock and unlock and are read back through pixels().
 */
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <vector>

#include "display/console.h"
#include "headless/headless.h"
#include "display/picture_fit.h"

TEST(Conversion, Argb1555ToRgb565Table) {
    struct Case { std::uint16_t file; Rgb565 screen; };
    // In every row a nonzero channel drops by one, green is then doubled to fill its sixth bit,
    // and the alpha bit is ignored. So 0x03C0 has green 30, which becomes 29, then 58, giving
    // 0x0740.
    const Case cases[] = {
        {0x0000, 0x0000}, {0x0421, 0x0000}, {0x8000, 0x0000}, {0x03E0, 0x0780}, {0x83E0, 0x0780},
        {0x7FFF, 0xF79E}, {0x7C00, 0xF000}, {0x001F, 0x001E}, {0x0842, 0x0841}, {0x03C0, 0x0740},
    };
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    Surface s;
    s.create(console, 10, 1, PixelFormat::ARGB1555);
    auto* p = static_cast<std::uint16_t*>(s.lock());
    for (int i = 0; i < 10; ++i) p[i] = cases[i].file;
    s.unlock();
    s.convertTo(PixelFormat::RGB565);
    s.convertTo(PixelFormat::RGB565);  // a second call changes nothing
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.pixels()[i], cases[i].screen) << std::hex << cases[i].file;
}

TEST(Surfaces, CopyToClipsToTheDestination) {
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    Surface source, destination;
    source.create(console, 3, 2, PixelFormat::RGB565);
    auto* s = static_cast<Rgb565*>(source.lock());
    for (int i = 0; i < 6; ++i) s[i] = static_cast<Rgb565>(i + 1);
    source.unlock();
    struct Case {
        int x, y;
        std::vector<Rgb565> expected;  // the 4x3 destination afterwards
    };
    // Source pixels are numbered 1 to 6 by row, so each value tells where it came from. At (-2,
    // -1) only the source's last column and row remain, so 6 lands in the corner. The last three
    // cases miss the destination entirely.
    const Case cases[] = {
        {0, 0, {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0}},
        {2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
        {-2, -1, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, -1, {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {4, 0, std::vector<Rgb565>(12, 0)},
        {-3, 0, std::vector<Rgb565>(12, 0)},
        {0, 3, std::vector<Rgb565>(12, 0)},
    };
    for (const Case& c : cases) {
        // Created afresh so nothing carries over from the case before; the expected zeros rely on
        // a new surface starting out zeroed.
        destination.create(console, 4, 3, PixelFormat::RGB565);
        source.copyTo(destination, c.x, c.y);
        EXPECT_EQ(std::vector<Rgb565>(destination.pixels(), destination.pixels() + 12), c.expected)
            << c.x << "," << c.y;
    }
}

TEST(Surfaces, LiveOnlyWhileTheConsoleIsOpen) {
    HeadlessDisplay display;
    Console console(display);
    Surface early;
    early.create(console, 8, 8, PixelFormat::RGB565);
    EXPECT_FALSE(early.isValid());
    EXPECT_EQ(early.lock(), nullptr);
    console.open(640, 480, VIRTUAL16);
    Surface s;
    s.create(console, 8, 4, PixelFormat::RGB565);
    ASSERT_TRUE(s.isValid());
    // Pitch is in bytes: 8 pixels of 2 bytes each.
    EXPECT_EQ(s.pitch(), 16);
    console.close();
    console.close();  // harmless twice
    s.present();      // nothing shown on a closed console
    EXPECT_EQ(display.presents(), 0);
    s.destroy();      // allowed after the close
    EXPECT_FALSE(s.isValid());
}

// Out of memory is a console that did not open and a surface that is not valid, for the show to report.
TEST(Surfaces, NoMemoryIsAFailureNotAnAbort) {
    struct Starved : HeadlessDisplay {
        bool open(int, int) override { throw std::bad_alloc(); }
        void close() override { ++closes; }
        int closes = 0;
    } starved;
    Console failing(starved);
    failing.open(640, 480, VIRTUAL16);
    EXPECT_FALSE(failing.isValid());
    // Counted while the console still exists, so the close comes from the failed open and not from
    // a destructor.
    EXPECT_EQ(starved.closes, 1);

#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer ends the run at a request this large instead of failing it";
#endif
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    Surface huge;
    // The request is just under 2^63 bytes, and its pixel count already overflows an int, so the
    // size has to be worked out in a wider type.
    huge.create(console, INT_MAX, INT_MAX, PixelFormat::RGB565);
    EXPECT_FALSE(huge.isValid());
    EXPECT_EQ(huge.lock(), nullptr);
}

TEST(Surfaces, ReportKitErrorClosesFirst) {
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    testing::internal::CaptureStdout();
    reportKitError(console, "Could not lock surface.");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ptc error: Could not lock surface.\n");
    EXPECT_FALSE(console.isValid());
    EXPECT_FALSE(display.isOpen());
}
// Whole-number scales, centred; only an output smaller than the picture shrinks it, aspect kept.
TEST(PictureFit, ScaleAndPlace) {
    struct Case { int outW, outH; PictureRect want; };
    // At 1920x1080 the width allows 3 and the height 2, so the scale is 2 and the margins are 320
    // and 60. Odd margins round down: 1279 leaves 639, giving 319. Shrinking 639 wide gives a
    // height of 479.25, cut to 479, while 1x1 keeps one row although the aspect would give none.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},      {1920, 1080, {320, 60, 1280, 960}}, {800, 600, {80, 60, 640, 480}},
        {1280, 1024, {0, 32, 1280, 960}},  {1920, 1200, {320, 120, 1280, 960}}, {2560, 1440, {320, 0, 1920, 1440}},
        {3840, 2160, {640, 120, 2560, 1920}}, {1279, 959, {319, 239, 640, 480}},  {320, 480, {0, 120, 320, 240}},
        {640, 240, {160, 0, 320, 240}},    {639, 480, {0, 0, 639, 479}},       {1, 1, {0, 0, 1, 1}},
        {0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitPicture(c.outW, c.outH, 640, 480), c.want) << c.outW << "x" << c.outH;
    EXPECT_EQ(largestScale(1920, 1050, 640, 480), 2);
    EXPECT_EQ(largestScale(1366, 738, 640, 480), 1);
    // The result stays at 1 even where the picture does not fit; shrinking is left to fitPicture.
    EXPECT_EQ(largestScale(600, 400, 640, 480), 1);
    EXPECT_EQ(largestScale(3840, 2110, 640, 480), 4);
}
