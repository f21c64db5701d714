#include "display/last_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

bool LastFrame::replace(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    const size_t count = static_cast<size_t>(width) * height;
    const bool sameSize = held_ && pixels_.size() == count;
    changed_ = {};
    columns_ = {0, width};
    if (sameSize && record != nullptr && record->sameAs(record_)) return false;
    // Frames filled from the same picture can differ only where either one's drawings touched.
    const bool sameFill = record != nullptr && record->sameFillAs(record_);
    const Touched before = record_.touched();
    record_.lose();
    if (record != nullptr) {
        try {
            record_ = *record;
        } catch (const std::bad_alloc&) {
            record_.lose();  // compared by the pixels next time
        }
    }
    if (!sameSize) {
        changed_ = {0, height};
        try {
            pixels_.assign(pixels, pixels + count);
            held_ = true;
        } catch (const std::bad_alloc&) {
            forget();  // out of memory: nothing kept to compare with, every frame is shown
        }
        return true;
    }
    Area found;
    auto look = [&](const Area& area) {
        const Area in = area.clippedTo(width, height);
        if (in.empty()) return;
        const size_t runBytes = static_cast<size_t>(in.right - in.left) * sizeof(Rgb565);
        auto at = [&](std::int64_t row) { return static_cast<size_t>(row * width + in.left); };
        auto rowDiffers = [&](std::int64_t row) {
            return std::memcmp(&pixels_[at(row)], pixels + at(row), runBytes) != 0;
        };
        std::int64_t first = in.top, end = in.bottom;
        while (first < end && !rowDiffers(first)) ++first;
        if (first == end) return;
        while (!rowDiffers(end - 1)) --end;
        for (std::int64_t row = first; row < end; ++row) std::memcpy(&pixels_[at(row)], pixels + at(row), runBytes);
        found = found.joined({in.left, first, in.right, end});
    };
    if (sameFill) {
        for (const Area& area : record->touched()) look(area);
        for (const Area& area : before) look(area);
    } else {
        look({0, 0, width, height});
    }
    if (found.empty()) return false;
    changed_ = {static_cast<int>(found.top), static_cast<int>(found.bottom)};
    columns_ = {static_cast<int>(found.left), static_cast<int>(found.right)};
    return true;
}
