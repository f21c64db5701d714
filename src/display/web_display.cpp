#include "display/web_display.h"

#include <emscripten.h>

#include <algorithm>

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

constexpr int FrameMilliseconds = 1000 / 60;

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

bool WebDisplay::open(int width, int height) {
    if (pageOpenScreen(width, height) == 0) return false;
    return true;
}

void WebDisplay::setTitle(const char* title) { pageSetTitle(title); }

void WebDisplay::waitForRetrace() {
    pageNextShowFrame();
    deliverKeyEvents();  // after the wait, so the next frame reads the freshest keys
}

// Keys are still taken once a frame period while the show pauses.
void WebDisplay::delay(int milliseconds) {
    double end = emscripten_get_now() + milliseconds;
    for (double left = milliseconds; left > 0; left = end - emscripten_get_now()) {
        emscripten_sleep(static_cast<unsigned>(std::min<double>(left, FrameMilliseconds)));
        deliverKeyEvents();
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
