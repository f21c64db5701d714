#include "display/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void Console::open(int width, int height, ConsoleMode) {
    if (open_) return;
    open_ = backend_.open(width, height);
    if (open_) {
        width_ = width;
        height_ = height;
    }
}

void Console::setTitle(const char* title) {
    if (open_) backend_.setTitle(title);
}

void Console::waitForRetrace() {
    if (open_) backend_.waitForRetrace();
}

void Console::close() {
    if (!open_) return;
    open_ = false;
    backend_.close();
}

void Surface::create(Console& console, int width, int height, PixelFormat format) {
    destroy();
    if (!console.isValid() || width <= 0 || height <= 0) return;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    width_ = width;
    height_ = height;
    format_ = format;
    console_ = &console;
}

void Surface::copyTo(Surface& destination, int x, int y) const {
    if (!isValid() || !destination.isValid()) return;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + width_, destination.width_), y1 = std::min(y + height_, destination.height_);
    if (x0 >= x1 || y0 >= y1) return;
    size_t run = static_cast<size_t>(x1 - x0) * sizeof(Rgb565);
    for (int row = y0; row < y1; ++row) {
        const Rgb565* from = &pixels_[static_cast<size_t>(row - y) * width_ + (x0 - x)];
        Rgb565* to = &destination.pixels_[static_cast<size_t>(row) * destination.width_ + x0];
        std::memmove(to, from, run);
    }
}

void Surface::convertTo(PixelFormat format) {
    if (format_ == format || format != PixelFormat::RGB565) return;
    for (Rgb565& p : pixels_) p = argb1555ToRgb565(p);
    format_ = format;
}

void Surface::present() {
    if (!isValid() || console_ == nullptr || !console_->isValid()) return;
    console_->backend().present(pixels_.data(), width_, height_);
}

void Surface::destroy() {
    std::vector<Rgb565>().swap(pixels_);
    width_ = height_ = 0;
    console_ = nullptr;
}

void reportKitError(Console& console, const char* message) {
    console.close();
    std::printf("ptc error: %s\n", message);
    std::fflush(stdout);
}
