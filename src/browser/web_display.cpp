#include "browser/web_display.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "browser/web_keyboard.h"

// The page's side lives in web/page.js, reached through Module.page. The picture is handed over as a place in
// the program's memory, which the page's canvas reads without a copy of its own.
EM_JS(int, pageOpenScreen, (int width, int height), { return Module.page.openScreen(width, height) ? 1 : 0; });
EM_JS(void, pageShow, (const std::uint32_t* rgba, int width, int height, int left, int top, int right, int bottom,
                       int still),
      { Module.page.show(HEAPU8.buffer, rgba, width, height, left, top, right - left, bottom - top, still != 0); });
EM_JS(void, pageShowUnchanged, (), { Module.page.showUnchanged(); });
EM_JS(void, pageCloseScreen, (), { Module.page.closeScreen(); });
// The page calls back when the next show frame is due; the show sleeps until then (the build unwinds it here).
EM_JS(void, pageNextShowFrame, (), { Asyncify.handleSleep(wakeUp => Module.page.nextShowFrame(wakeUp)); });

namespace {

constexpr double FramePeriodMs = 1000.0 / 60;

// An RGB565 pixel as the canvas's RGBA bytes, read as one little-endian word: each channel by bit replication,
// as rgb565ToRgb8 gives it. Worked out rather than looked up, so that a run of them takes vector instructions.
std::uint32_t rgbaOf(Rgb565 p) {
    const std::uint32_t r = p >> 11, g = p >> 5 & 63, b = p & 31;
    return (r << 3 | r >> 2) | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2) << 16 | 0xFFu << 24;
}

void expand(const Rgb565* __restrict pixels, size_t count, std::uint32_t* __restrict rgba) {
    for (size_t i = 0; i < count; ++i) rgba[i] = rgbaOf(pixels[i]);
}

// Whether any pixel of a block differs from what rgba holds; a block is compared with vector instructions.
constexpr int Block = 8;
bool blockDiffers(const Rgb565* pixels, const std::uint32_t* rgba) {
    std::uint32_t bits = 0;
    for (int i = 0; i < Block; ++i) bits |= rgbaOf(pixels[i]) ^ rgba[i];
    return bits != 0;
}

// The first of columns [left, right) of a row whose pixel differs from rgba's, or right.
std::int64_t firstChange(const Rgb565* from, const std::uint32_t* to, std::int64_t left, std::int64_t right) {
    while (right - left >= Block && !blockDiffers(from + left, to + left)) left += Block;
    while (left < right && rgbaOf(from[left]) == to[left]) ++left;
    return left;
}

// One past the last of columns [left, right) whose pixel differs, given that one does.
std::int64_t lastChange(const Rgb565* from, const std::uint32_t* to, std::int64_t left, std::int64_t right) {
    while (right - left >= Block && !blockDiffers(from + right - Block, to + right - Block)) right -= Block;
    while (rgbaOf(from[right - 1]) == to[right - 1]) --right;
    return right;
}

// Brings rgba, what the canvas holds, up to the frame's pixels within area, and gives the rectangle that changed
// (empty when nothing did). Each row is expanded from its first changed pixel to its last.
Area expandChanged(const Rgb565* pixels, int width, const Area& area, std::uint32_t* rgba) {
    Area changed;
    for (std::int64_t y = area.top; y < area.bottom; ++y) {
        const Rgb565* from = pixels + y * width;
        std::uint32_t* to = rgba + y * width;
        const std::int64_t left = firstChange(from, to, area.left, area.right);
        if (left == area.right) continue;
        const std::int64_t right = lastChange(from, to, left, area.right);
        expand(from + left, static_cast<size_t>(right - left), to + left);
        changed = changed.joined({left, y, right, y + 1});
    }
    return changed;
}

}  // namespace

void showStill(const Rgb565* pixels, int width, int height) {
    std::vector<std::uint32_t> rgba(static_cast<size_t>(width) * height);
    expand(pixels, rgba.size(), rgba.data());
    pageShow(rgba.data(), width, height, 0, 0, width, height, 1);
}

WebDisplay::WebDisplay(KeyEvents& keys) : keys_(keys) { sendPageKeysTo(&keys); }

WebDisplay::~WebDisplay() { sendPageKeysTo(nullptr); }

bool WebDisplay::open(int width, int height) { return pageOpenScreen(width, height) != 0; }

// The tab keeps the site's own title (the invitation's, from SITE.TXT) rather than the show's window title.
void WebDisplay::setTitle(const char*) {}

void WebDisplay::waitForRetrace() {
    pageNextShowFrame();
    keys_.deliver();  // after the wait, so the next frame reads the freshest keys
}

// Keys keep coming through the pause, a delivery every frame period and one at its end, so a key pressed in it
// is down in the first frame after it.
void WebDisplay::delay(int milliseconds) {
    double end = emscripten_get_now() + std::max(milliseconds, 0);
    for (;;) {
        keys_.deliver();
        double left = end - emscripten_get_now();
        if (left <= 0) return;
        emscripten_sleep(static_cast<unsigned>(std::ceil(std::min(left, FramePeriodMs))));
    }
}

void WebDisplay::present(const Rgb565* pixels, int width, int height) { show(pixels, width, height, nullptr); }

void WebDisplay::presentDrawn(const Rgb565* pixels, int width, int height, const DrawingRecord& record) {
    show(pixels, width, height, &record);
}

// A frame equal to the one on the canvas is counted, not drawn again. Of a changed one, only where it can differ
// from the one before is looked at (where either one's drawings touched, when both were filled from the same
// picture), and only the rectangle from its first change to its last is drawn. The first frame of a screen (or
// one of a new size) is drawn whole.
void WebDisplay::show(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    const FrameChange change = onCanvas_.next(record, width, height);
    const size_t size = static_cast<size_t>(width) * height;
    if (rgba_.size() != size) {
        rgba_.resize(size);
        expand(pixels, size, rgba_.data());
        pageShow(rgba_.data(), width, height, 0, 0, width, height, 0);
        return;
    }
    Area changed;
    if (!change.none) {
        for (const Area& area : change) changed = changed.joined(expandChanged(pixels, width, area, rgba_.data()));
    }
    if (changed.empty()) {
        pageShowUnchanged();
        return;
    }
    pageShow(rgba_.data(), width, height, static_cast<int>(changed.left), static_cast<int>(changed.top),
             static_cast<int>(changed.right), static_cast<int>(changed.bottom), 0);
}

void WebDisplay::close() {
    pageCloseScreen();
    onCanvas_.forget();
    std::vector<std::uint32_t>().swap(rgba_);
}
