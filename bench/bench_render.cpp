// The heaviest drawing of a frame beside a plain back-buffer copy as the yardstick.
#include <benchmark/benchmark.h>

#include <string>

#include "app/panel.h"
#include "display/console.h"
#include "headless/headless.h"
#include "render/font.h"
#include "render/pixels.h"

namespace {

struct Screen {
    Screen() {
        console.open(640, 480, VIRTUAL16);
        make(mainPage, 640, 480, 0x2945);
        make(backBuffer, 640, 480, 0);
        make(panel, 640, 26, 0x8C51);
        make(shownPhoto, 320, 173, 0x6B4D);
        make(incomingPhoto, 320, 173, 0xB5B6);
        make(arrow, 15, 9, 1920);
        auto* a = static_cast<Rgb565*>(arrow.lock());
        for (int i = 0; i < 15 * 9; i += 2) a[i] = 0xFFE0;
        arrow.unlock();
        auto* p = static_cast<Rgb565*>(panel.lock());
        // 640 is 91 * 7 + 3, so the zero pixels shift from row to row: the first row has them at
        // columns 0, 7, 14, the second at 4, 11, 18.
        for (int i = 0; i < 640 * 26; i += 7) p[i] = 0;
        panel.unlock();
    }
    void make(Surface& s, int width, int height, Rgb565 colour) {
        s.create(console, width, height, PixelFormat::RGB565);
        auto* p = static_cast<Rgb565*>(s.lock());
        // Five neighbouring values repeat, 0x2945 to 0x2949 for the main page, so no surface is
        // one flat colour. The single index counts on the rows lying one after another without
        // padding.
        for (int i = 0; i < width * height; ++i) p[i] = static_cast<Rgb565>(colour + i % 5);
        s.unlock();
    }

    // The console is built on the display and the surfaces on the console, so this order matters:
    // members are destroyed in reverse, the surfaces first and the display last.
    HeadlessDisplay display;
    Console console{display};
    Surface mainPage, backBuffer, panel, shownPhoto, incomingPhoto, arrow;
};

// Every benchmark calls this before its loop, so the building is never timed. The one screen is
// shared, and each draws over what the ones before it left in the back buffer.
Screen& screen() {
    static Screen s;
    return s;
}

// 25 lines of 79 characters and a line feed: one 2000-byte page of the invitation text.
std::string textPage() {
    const std::string words = "Zapraszamy na impreze lANtERn'99! W programie: muzyka, grafika, kod i zabawa \x92\x86\x91\xA2\xA7 ";
    std::string page;
    for (int line = 0; line < 25; ++line) {
        // Each line starts 7 characters further into the words than the one above, wrapping at
        // their end, so neighbouring rows differ.
        for (int c = 0; c < 79; ++c) page += words[(line * 7 + c) % words.size()];
        page += '\n';
    }
    return page;
}

void BM_BackBufferCopy(benchmark::State& state) {
    Screen& s = screen();
    for (auto _ : state) {
        // A fill drawn over the same fill waits to see whether the frame repeats; after a lock it is done.
        s.backBuffer.lock();
        s.backBuffer.unlock();
        s.mainPage.copyTo(s.backBuffer, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BackBufferCopy);

// A page being read: opaque shadowed text, drawn every frame.
void BM_TextPage(benchmark::State& state) {
    Screen& s = screen();
    const std::string page = textPage();
    for (auto _ : state) {
        drawShadowedText(s.backBuffer, 6, 80, page.c_str());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextPage);

void BM_TextPageBlended(benchmark::State& state) {
    Screen& s = screen();
    const std::string page = textPage();
    for (auto _ : state) {
        drawShadowedTextBlended(s.backBuffer, 8, 40, page.c_str(), 128);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextPageBlended);

void BM_PhotoCrossFade(benchmark::State& state) {
    Screen& s = screen();
    // The literals are split where an escape is followed by c, a hexadecimal digit that would
    // otherwise be read as part of the escape.
    const char* shownCaption = "Stoj\x86" "c przy wyj\x9E" "ciu (to r\xA2wnie\xA7 jest wej\x9E" "cie:) ) z dworca...";
    const char* incomingCaption = "Idziemy prosto a\xA7 do skrzy\xA4owania, potem skr\x91" "camy w lewo.";
    for (auto _ : state) {
        blitKeyedAlpha(s.arrow, s.backBuffer, 120, 206, 15, 9, 255, 1920);
        blitKeyedAlpha(s.arrow, s.backBuffer, 500, 206, 15, 9, 80, 1920);
        drawShadowedTextBlended(s.backBuffer, 80, 350, shownCaption, 143);
        drawShadowedTextBlended(s.backBuffer, 45, 350, incomingCaption, 112);
        drawShadowedTextBlended(s.backBuffer, 20, 420, "Photo 3 of 9", 255);
        // The two levels add up to 255 (143 + 112), as the captions' do above: one moment of the
        // fade, both photos blended over the same rectangle.
        blitAlpha(s.shownPhoto, s.backBuffer, 160, 120, 320, 173, 143);
        blitAlpha(s.incomingPhoto, s.backBuffer, 160, 120, 320, 173, 112);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PhotoCrossFade);

void BM_PanelFadeStep(benchmark::State& state) {
    Screen& s = screen();
    for (auto _ : state) {
        // Set anew in each iteration, so whatever the step does to the level cannot reach the next
        // one.
        int fadeLevel = 128;
        drawPanelFadeStep(s.backBuffer, s.panel, fadeLevel);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PanelFadeStep);

}  // namespace
