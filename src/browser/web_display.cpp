#include "browser/web_display.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "browser/web_keyboard.h"
#include "display/pixel_format.h"

// The page's side lives in web/page.js, reached through Module.page. The picture is handed over as a place in
// the program's memory, which the page's canvas reads without a copy of its own.
EM_JS(int, pageOpenScreen, (int width, int height), { return Module.page.openScreen(width, height) ? 1 : 0; });
EM_JS(void, pageShow, (const std::uint32_t* rgba, int width, int height, int left, int top, int right, int bottom,
                       int still),
      { Module.page.show(HEAPU8.buffer, rgba, width, height, left, top, right - left, bottom - top, still != 0); });
EM_JS(void, pageShowUnchanged, (), { Module.page.showUnchanged(); });
EM_JS(void, pageCloseScreen, (), { Module.page.closeScreen(); });
EM_ASYNC_JS(void, pageNextShowFrame, (), { await Module.page.nextShowFrame(); });

namespace {

constexpr double FramePeriodMs = 1000.0 / 60;

// Every RGB565 value as the canvas's RGBA bytes, read as one little-endian word.
const std::array<std::uint32_t, 65536>& rgbaTable() {
    static const auto table = [] {
        auto words = std::make_unique<std::array<std::uint32_t, 65536>>();
        for (unsigned p = 0; p < words->size(); ++p) {
            std::uint8_t rgb[3];
            rgb565ToRgb8(static_cast<Rgb565>(p), rgb);
            (*words)[p] = rgb[0] | rgb[1] << 8 | rgb[2] << 16 | 0xFFu << 24;
        }
        return words;
    }();
    return *table;
}

void expand(const Rgb565* pixels, size_t from, size_t to, std::uint32_t* rgba) {
    const auto& table = rgbaTable();
    for (size_t i = from; i < to; ++i) rgba[i] = table[pixels[i]];
}

// Columns [left, right) of the rows [first, end) whose expanded pixels differ from those in rgba, which is what
// the canvas holds, looked for among the given columns; rgba is brought up to date on the way. Empty
// (left == right) when nothing differs.
struct ColumnSpan {
    int left;
    int right;
};
ColumnSpan expandChanged(const Rgb565* pixels, int width, RowSpan rows, RowSpan columns, std::uint32_t* rgba) {
    const auto& table = rgbaTable();
    ColumnSpan span{width, 0};
    for (int y = rows.first; y < rows.end; ++y) {
        const Rgb565* from = pixels + static_cast<size_t>(y) * width;
        std::uint32_t* to = rgba + static_cast<size_t>(y) * width;
        for (int x = columns.first; x < columns.end; ++x) {
            const std::uint32_t word = table[from[x]];
            if (word == to[x]) continue;
            to[x] = word;
            span.left = std::min(span.left, x);
            span.right = std::max(span.right, x + 1);
        }
    }
    return span.left < span.right ? span : ColumnSpan{0, 0};
}

}  // namespace

void showStill(const Rgb565* pixels, int width, int height) {
    std::vector<std::uint32_t> rgba(static_cast<size_t>(width) * height);
    expand(pixels, 0, rgba.size(), rgba.data());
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

// A frame equal to the one on the canvas is counted, not drawn again; of a changed one, only the rows from its
// first to its last change are expanded (within the columns its drawings touched, when it and the one before
// were filled from the same picture), and only the rectangle of them from the first changed column to the last
// is drawn. The first frame of a screen (or one of a new size) is drawn whole.
void WebDisplay::show(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    if (!onCanvas_.replace(pixels, width, height, record)) {
        pageShowUnchanged();
        return;
    }
    const RowSpan rows = onCanvas_.changedRows();
    const size_t size = static_cast<size_t>(width) * height;
    if (rgba_.size() != size) {
        rgba_.resize(size);
        expand(pixels, 0, size, rgba_.data());
        pageShow(rgba_.data(), width, height, 0, 0, width, height, 0);
        return;
    }
    const ColumnSpan columns = expandChanged(pixels, width, rows, onCanvas_.changedColumns(), rgba_.data());
    pageShow(rgba_.data(), width, height, columns.left, rows.first, columns.right, rows.end, 0);
}

void WebDisplay::close() {
    pageCloseScreen();
    onCanvas_.forget();
    std::vector<std::uint32_t>().swap(rgba_);
}
