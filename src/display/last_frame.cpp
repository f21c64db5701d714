#include "display/last_frame.h"

#include <cstring>

bool LastFrame::replace(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    size_t count = static_cast<size_t>(width) * height;
    bool sameSize = held_ && pixels_.size() == count;
    if (sameSize && record != nullptr && record->sameAs(record_)) return false;
    if (record != nullptr)
        record_ = *record;
    else
        record_.lose();
    if (sameSize && std::memcmp(pixels_.data(), pixels, count * sizeof(Rgb565)) == 0) return false;
    pixels_.assign(pixels, pixels + count);
    held_ = true;
    return true;
}
