#include "display/console.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// The mark of the kit's own drawing, a part copy; every other kind is the drawer's, above it.
constexpr std::int64_t PartCopy = 0;

// A record longer than this is dropped rather than kept growing: a surface drawn on for long without being
// filled whole is compared by its pixels.
constexpr std::size_t MaxRecord = 1 << 16;

// One row of pixels between two surfaces. In the browser, the C library hands a copy of 512 bytes or more to
// JavaScript, a call that costs more than copying a row here, 16 bytes at a time.
void copyRow(Rgb565* __restrict to, const Rgb565* __restrict from, std::size_t count) {
#ifdef __EMSCRIPTEN__
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) __builtin_memcpy_inline(to + i, from + i, 16);
    for (; i < count; ++i) to[i] = from[i];
#else
    std::memcpy(to, from, count * sizeof(Rgb565));
#endif
}

}  // namespace

Area Area::joined(const Area& other) const {
    if (other.empty()) return *this;
    if (empty()) return other;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

Area Area::clippedTo(std::int64_t width, std::int64_t height) const {
    const Area clipped{std::max<std::int64_t>(left, 0), std::max<std::int64_t>(top, 0), std::min(right, width),
                       std::min(bottom, height)};
    return clipped.empty() ? Area{} : clipped;
}

bool Area::meets(const Area& other) const {
    return !empty() && !other.empty() && left < other.right && other.left < right && top < other.bottom &&
           other.top < bottom;
}

void Touched::add(const Area& area) {
    if (area.empty()) return;
    for (std::size_t i = 0; i < count_; ++i) {
        if (areas_[i].meets(area)) {
            areas_[i] = areas_[i].joined(area);
            return;
        }
    }
    if (count_ < areas_.size()) {
        areas_[count_++] = area;
        return;
    }
    areas_[count_ - 1] = areas_[count_ - 1].joined(area);
}

Area Touched::bounds() const {
    Area all;
    for (const Area& area : *this) all = all.joined(area);
    return all;
}

void DrawingRecord::restart(std::uint64_t base) {
    bytes_.clear();
    known_ = true;
    base_ = base;
    touched_.clear();
    add({static_cast<std::int64_t>(base)});
}

void DrawingRecord::lose() {
    bytes_.clear();
    known_ = false;
}

void DrawingRecord::append(const void* data, std::size_t size) {
    if (!known_) return;
    if (bytes_.size() + size > MaxRecord) {
        lose();
        return;
    }
    // resize and copy: g++ 12 sees an overflow that is not there in insert's inlined growth path
    const std::size_t at = bytes_.size();
    try {
        bytes_.resize(at + size);
    } catch (const std::bad_alloc&) {
        lose();
        return;
    }
    std::memcpy(bytes_.data() + at, data, size);
}

bool DrawingRecord::begins(const DrawingRecord& other, std::size_t checked) const {
    return known_ && other.known_ && bytes_.size() <= other.bytes_.size() && checked <= bytes_.size() &&
           std::memcmp(bytes_.data() + checked, other.bytes_.data() + checked, bytes_.size() - checked) == 0;
}

void DrawingRecord::add(std::initializer_list<std::int64_t> values) {
    for (std::int64_t v : values) append(&v, sizeof v);
}

void DrawingRecord::addText(const char* text) {
    const std::size_t length = std::strlen(text);
    add({static_cast<std::int64_t>(length)});
    append(text, length);
}

// A surface outlives its console only destroyed (Surface::destroy forgets the console).
Surface::~Surface() {
    drawOthersDeferred();  // a deferred drawing may read this surface
    if (isDeferring()) stopDeferring();
}

void Surface::drawDeferredOf(const Surface* surface) {
    if (surface->isDeferring()) const_cast<Surface*>(surface)->drawDeferred();
}

void Surface::drawOthersDeferred() const {
    if (console_ == nullptr) return;
    Surface* deferring = console_->deferring_;
    if (deferring != nullptr && deferring != this) deferring->drawDeferred();
}

void Surface::drawDeferred() {
    if (!isDeferring()) return;
    stopDeferring();
    // The pixels hold a frame filled from the same, unchanged source: only what its drawings touched differs.
    const Touched drawn = pixelsRecord_.touched();
    pixelsRecord_.lose();
    std::vector<Deferred> deferred;
    deferred.swap(deferred_);
    const std::size_t count = std::exchange(deferredCount_, 0);
    for (const Area& area : drawn) fillSource_->copyArea(*this, area);
    for (std::size_t i = 0; i < count; ++i) deferred[i].drawing(drawable(), deferred[i].text.c_str());
    deferred.swap(deferred_);  // its room serves the next frame
}

Surface::Deferred& Surface::defer(const char* text) {
    if (deferredCount_ == deferred_.size()) deferred_.emplace_back();
    Deferred& deferred = deferred_[deferredCount_];
    deferred.text.assign(text != nullptr ? text : "");
    ++deferredCount_;
    return deferred;
}

void* Surface::lock() {
    changed();
    Rgb565* pixels = drawable();
    if (pixels != nullptr) ++locks_;  // a failed lock has nothing to end
    return pixels;
}

void Surface::unlock() {
    if (locks_ > 0) --locks_;
    changed();
}

std::uint64_t Surface::version() const { return locks_ > 0 ? freshVersion() : version_; }

void Surface::changed() {
    drawOthersDeferred();
    drawDeferred();
    version_ = freshVersion();
    record_.lose();
}

bool Surface::mayDefer(std::initializer_list<std::int64_t> what, const char* text, const Area& bounds) {
    drawOthersDeferred();
    version_ = freshVersion();
    if (!followed()) record_.lose();
    const std::size_t checked = record_.size();
    record_.add(what);
    if (text != nullptr) record_.addText(text);
    record_.touch(bounds.clippedTo(width_, height_));
    if (!isDeferring()) return false;
    if (record_.begins(pixelsRecord_, checked)) return true;
    drawDeferred();
    return false;
}

// A whole fill from another surface. Where the pixels hold a known frame that began with the same fill, the
// copy waits: the frame being drawn may turn out the same.
void Surface::fillFrom(const Surface& source) {
    drawOthersDeferred();
    if (!isDeferring()) {
        std::swap(pixelsRecord_, record_);  // the record's room serves the next frame
        if (!followed()) pixelsRecord_.lose();
    }
    deferredCount_ = 0;
    version_ = freshVersion();
    record_.restart(source.version());
    if (!followed()) record_.lose();
    if (record_.begins(pixelsRecord_, 0)) {
        console_->deferring_ = this;
        fillSource_ = &source;
        return;
    }
    if (isDeferring()) stopDeferring();
    pixelsRecord_.lose();
    source.copyRows(*this, 0, 0);
}

void Console::open(int width, int height, ConsoleMode) {
    if (open_) return;
    try {
        open_ = backend_.open(width, height);
    } catch (const std::bad_alloc&) {
        // Out of memory is a console that could not be opened; what the backend made is taken down.
        backend_.close();
        open_ = false;
    }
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
    try {
        pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return;  // no pixels: not valid, which the caller reports
    } catch (const std::length_error&) {
        return;  // more pixels than a vector can hold
    }
    width_ = width;
    height_ = height;
    format_ = format;
    console_ = &console;
    locks_ = 0;
    changed();
}

void Surface::copyTo(Surface& destination, int x, int y) const {
    if (!isValid() || !destination.isValid()) return;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + width_, destination.width_), y1 = std::min(y + height_, destination.height_);
    if (x0 >= x1 || y0 >= y1) return;
    drawDeferredOf(this);
    if (x == 0 && y == 0 && width_ == destination.width_ && height_ == destination.height_ && this != &destination) {
        destination.fillFrom(*this);
        return;
    }
    destination.draw({PartCopy, static_cast<std::int64_t>(version()), x, y, width_, height_}, nullptr,
                     Area{x, y, std::int64_t{x} + width_, std::int64_t{y} + height_},
                     [this, &destination, x, y](Rgb565*, const char*) { copyRows(destination, x, y); });
}

// The rows of this surface placed at (x, y) of the destination, clipped to it.
void Surface::copyRows(Surface& destination, int x, int y) const {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + width_, destination.width_), y1 = std::min(y + height_, destination.height_);
    if (x0 >= x1 || y0 >= y1) return;
    const size_t run = static_cast<size_t>(x1 - x0);
    const Rgb565* from = &pixels_[static_cast<size_t>(y0 - y) * width_ + (x0 - x)];
    Rgb565* to = &destination.pixels_[static_cast<size_t>(y0) * destination.width_ + x0];
    if (this != &destination && run == static_cast<size_t>(width_) && width_ == destination.width_) {
        std::memcpy(to, from, run * static_cast<size_t>(y1 - y0) * sizeof(Rgb565));  // whole rows: one block
        return;
    }
    for (int row = y0; row < y1; ++row, from += width_, to += destination.width_) {
        if (this == &destination) {
            std::memmove(to, from, run * sizeof(Rgb565));  // may overlap
        } else {
            copyRow(to, from, run);
        }
    }
}

void Surface::copyArea(Surface& destination, const Area& area) const {
    if (area.empty()) return;
    const size_t run = static_cast<size_t>(area.right - area.left);
    for (std::int64_t row = area.top; row < area.bottom; ++row) {
        const size_t at = static_cast<size_t>(row * width_ + area.left);
        copyRow(&destination.pixels_[at], &pixels_[at], run);
    }
}

void Surface::convertTo(PixelFormat format) {
    if (format_ == format || format != PixelFormat::RGB565) return;
    drawDeferred();
    for (Rgb565& p : pixels_) p = argb1555ToRgb565(p);
    format_ = format;
    changed();
}

void Surface::present() {
    if (!isValid() || console_ == nullptr || !console_->isValid()) return;
    if (isDeferring() && record_.sameAs(pixelsRecord_)) {
        // The very frame the pixels hold: nothing deferred needs doing.
        stopDeferring();
        pixelsRecord_.lose();
        deferredCount_ = 0;
    }
    drawDeferred();
    console_->backend().presentDrawn(pixels_.data(), width_, height_, record_);
}

void Surface::destroy() {
    changed();
    decltype(pixels_)().swap(pixels_);
    width_ = height_ = 0;
    console_ = nullptr;
    locks_ = 0;
    changed();
}

// Only a created surface has pixels to fail on, and it has its console.
void Surface::reportFailure(const char* message) const {
    if (console_ != nullptr) reportKitError(*console_, message);
}

void reportKitError(Console& console, const char* message) {
    console.close();
    std::printf("ptc error: %s\n", message);
    std::fflush(stdout);
}
