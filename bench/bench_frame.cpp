// A whole frame of a text page, drawn and handed to a screen that keeps the last frame, as the desktop's and the
// browser's displays do: once told by the drawing record, once by the pixel comparison alone. An idle frame is the
// page being read (drawn as the one before); a changed one is the page fading (its level moves every frame).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "app/panel.h"
#include "display/console.h"
#include "display/last_frame.h"
#include "render/font.h"
#include "render/pixels.h"

// Every allocation of the program is counted, so the frames can say how many they make.
std::atomic<long> allocations{0};

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // GCC takes this new's malloc for the real new's
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

enum Test { ByRecord, ByComparison };

// The screen: what it keeps and how many frames it found changed.
class KeptFrameDisplay : public DisplayBackend {
public:
    explicit KeptFrameDisplay(Test test) : test(test) {}
    bool open(int, int) override { return true; }
    void setTitle(const char*) override {}
    void waitForRetrace() override {}
    void delay(int) override {}
    void present(const Rgb565* pixels, int width, int height) override {
        changed += shown_.replace(pixels, width, height) ? 1 : 0;
    }
    void presentDrawn(const Rgb565* pixels, int width, int height, const DrawingRecord& record) override {
        if (test == ByComparison) return present(pixels, width, height);
        changed += shown_.replace(pixels, width, height, &record) ? 1 : 0;
    }
    void close() override {}
    const Test test;
    int changed = 0;

private:
    LastFrame shown_;
};

std::string textPage() {
    std::string page;
    for (int line = 0; line < 25; ++line) {
        for (int c = 0; c < 79; ++c) page += static_cast<char>('a' + (line * 7 + c) % 26);
        page += '\n';
    }
    return page;
}

struct TextPageFrame {
    explicit TextPageFrame(Test test) : display(test) {
        console.open(640, 480, VIRTUAL16);
        make(mainPage, 640, 480, 0x2945);
        make(panel, 640, 26, 0x8C51);
        backBuffer.create(console, 640, 480, PixelFormat::RGB565);
    }
    void make(Surface& s, int width, int height, Rgb565 colour) {
        s.create(console, width, height, PixelFormat::RGB565);
        auto* p = static_cast<Rgb565*>(s.lock());
        for (int i = 0; i < width * height; ++i) p[i] = static_cast<Rgb565>(colour + i % 5);
        s.unlock();
    }
    // The main loop's frame with the text window open (alpha 255) or fading.
    void draw(int alpha) {
        // Without the record every frame is drawn whole: a lock, which the record cannot follow, makes it forget.
        if (display.test == ByComparison) {
            backBuffer.lock();
            backBuffer.unlock();
        }
        mainPage.copyTo(backBuffer, 0, 0);
        int fadeLevel = 255;
        drawPanelFadeStep(backBuffer, panel, fadeLevel);
        if (alpha == 255) {
            drawShadowedText(backBuffer, 20, 420, "Strona 3 z 12");
            drawShadowedText(backBuffer, 6, 80, page.c_str());
        } else {
            drawShadowedTextBlended(backBuffer, 20, 420, "Strona 3 z 12", alpha);
            drawShadowedTextBlended(backBuffer, 6, 80, page.c_str(), alpha);
        }
        backBuffer.present();
    }

    KeptFrameDisplay display;
    Console console{display};
    Surface mainPage, panel, backBuffer;
    std::string page = textPage();
};

void BM_Frame(benchmark::State& state, Test test, bool idle) {
    TextPageFrame frame(test);
    int alpha = 16;
    frame.draw(255);
    frame.draw(255);  // the kept drawings' room grown to a frame's
    frame.display.changed = 0;
    long before = 0;
    for (auto _ : state) {
        alpha = alpha == 240 ? 16 : alpha + 16;
        before -= allocations.load(std::memory_order_relaxed);
        frame.draw(idle ? 255 : alpha);
        before += allocations.load(std::memory_order_relaxed);
        benchmark::ClobberMemory();
    }
    state.counters["changed"] = benchmark::Counter(frame.display.changed, benchmark::Counter::kAvgIterations);
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(before), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_Frame, idle_by_record, ByRecord, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, idle_by_comparison, ByComparison, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, changed_by_record, ByRecord, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, changed_by_comparison, ByComparison, false)->Unit(benchmark::kMicrosecond);

}  // namespace
