#include "display/last_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Where two frames may differ: where either's drawings touched when both were filled from the same picture,
// else everywhere.
Area mayDiffer(const DrawingRecord* record, const DrawingRecord& kept, int width, int height) {
    if (record == nullptr || !record->sameFillAs(kept)) return {0, 0, width, height};
    return record->touched().joined(kept.touched()).clippedTo(width, height);
}

}  // namespace

bool LastFrame::replace(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    const size_t count = static_cast<size_t>(width) * height;
    const bool sameSize = held_ && pixels_.size() == count;
    changed_ = {};
    columns_ = {0, width};
    if (sameSize && record != nullptr && record->sameAs(record_)) return false;
    const Area area = mayDiffer(record, record_, width, height);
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
    if (area.empty()) return false;
    columns_ = {static_cast<int>(area.left), static_cast<int>(area.right)};
    const size_t runBytes = static_cast<size_t>(area.right - area.left) * sizeof(Rgb565);
    auto at = [&](int row) { return static_cast<size_t>(row) * width + static_cast<size_t>(area.left); };
    auto rowDiffers = [&](int row) { return std::memcmp(&pixels_[at(row)], pixels + at(row), runBytes) != 0; };
    int first = static_cast<int>(area.top), end = static_cast<int>(area.bottom);
    while (first < end && !rowDiffers(first)) ++first;
    if (first == end) return false;
    while (!rowDiffers(end - 1)) --end;
    for (int row = first; row < end; ++row) std::memcpy(&pixels_[at(row)], pixels + at(row), runBytes);
    changed_ = {first, end};
    return true;
}
