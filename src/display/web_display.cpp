#include "display/web_display.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "input/key_events.h"
#include "resources/png_file.h"

// The page's side lives in web/page.js, reached through Module.page.
EM_JS(int, pageOpenScreen, (int width, int height), { return Module.page.openScreen(width, height) ? 1 : 0; });
EM_JS(void, pageSetTitle, (const char* title), { Module.page.setTitle(UTF8ToString(title)); });
EM_JS(void, pageShow, (const std::uint8_t* rgba, int width, int height, int still),
      { Module.page.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, still != 0); });
EM_JS(void, pageCloseScreen, (), { Module.page.closeScreen(); });
EM_ASYNC_JS(void, pageNextShowFrame, (), { await Module.page.nextShowFrame(); });

namespace {

constexpr double FramePeriodMs = 1000.0 / 60;

void expand(const Rgb565* pixels, size_t count, std::vector<std::uint8_t>& rgba) {
    rgba.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        rgb565ToRgb8(pixels[i], &rgba[i * 4]);
        rgba[i * 4 + 3] = 255;
    }
}

}  // namespace

void showStill(const Rgb565* pixels, int width, int height) {
    std::vector<std::uint8_t> rgba;
    expand(pixels, static_cast<size_t>(width) * height, rgba);
    pageShow(rgba.data(), width, height, 1);
}

bool WebDisplay::open(int width, int height) { return pageOpenScreen(width, height) != 0; }

void WebDisplay::setTitle(const char* title) { pageSetTitle(title); }

void WebDisplay::waitForRetrace() {
    pageNextShowFrame();
    deliverKeyEvents();  // after the wait, so the next frame reads the freshest keys
}

// Keys keep coming through the pause, a delivery every frame period and one at its end, so a key pressed in it
// is down in the first frame after it.
void WebDisplay::delay(int milliseconds) {
    double end = emscripten_get_now() + std::max(milliseconds, 0);
    for (;;) {
        deliverKeyEvents();
        double left = end - emscripten_get_now();
        if (left <= 0) return;
        emscripten_sleep(static_cast<unsigned>(std::ceil(std::min(left, FramePeriodMs))));
    }
}

void WebDisplay::present(const Rgb565* pixels, int width, int height) {
    expand(pixels, static_cast<size_t>(width) * height, rgba_);
    pageShow(rgba_.data(), width, height, 0);
}

void WebDisplay::close() {
    pageCloseScreen();
    std::vector<std::uint8_t>().swap(rgba_);
}
