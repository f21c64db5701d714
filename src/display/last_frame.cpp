#include "display/last_frame.h"

#include <algorithm>
#include <cstring>

bool LastFrame::replace(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    const size_t count = static_cast<size_t>(width) * height;
    const bool sameSize = held_ && pixels_.size() == count;
    changed_ = {};
    if (sameSize && record != nullptr && record->sameAs(record_)) return false;
    if (record != nullptr)
        record_ = *record;
    else
        record_.lose();
    if (!sameSize) {
        pixels_.assign(pixels, pixels + count);
        held_ = true;
        changed_ = {0, height};
        return true;
    }
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(Rgb565);
    auto rowDiffers = [&](int row) {
        const size_t at = static_cast<size_t>(row) * width;
        return std::memcmp(&pixels_[at], pixels + at, rowBytes) != 0;
    };
    int first = 0, end = height;
    while (first < end && !rowDiffers(first)) ++first;
    if (first == end) return false;
    while (!rowDiffers(end - 1)) --end;
    std::copy(pixels + static_cast<size_t>(first) * width, pixels + static_cast<size_t>(end) * width,
              pixels_.begin() + static_cast<std::ptrdiff_t>(first) * width);
    changed_ = {first, end};
    return true;
}
