#include <gtest/gtest.h>

#include "display/console.h"
#include "display/headless.h"

TEST(Conversion, Argb1555ToRgb565Table) {
    struct Case { std::uint16_t file; Rgb565 screen; };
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
