/*
 * Places the picture in integer arithmetic: a whole scale where one fits, else the tighter side
 * filled and the other derived from it.
 */
#include "display/picture_fit.h"

#include <algorithm>

int largestScale(int roomWidth, int roomHeight, int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    // A room smaller than the picture divides to 0, raised to 1, so the result can exceed the
    // room.
    return std::max(1, std::min(roomWidth / width, roomHeight / height));
}

PictureRect fitPicture(int outWidth, int outHeight, int width, int height) {
    if (outWidth <= 0 || outHeight <= 0 || width <= 0 || height <= 0) return {};
    PictureRect r;
    int scale = std::min(outWidth / width, outHeight / height);
    if (scale >= 1) {
        r.w = width * scale;
        r.h = height * scale;
    } else if (static_cast<long long>(outWidth) * height <= static_cast<long long>(outHeight) * width) {
        r.w = outWidth;  // narrower than the picture's aspect: full width
        // 640x480 in 320x480 gives 320x240, then y = 120.
        r.h = std::max(1, static_cast<int>(static_cast<long long>(outWidth) * height / width));
    } else {
        r.h = outHeight;
        r.w = std::max(1, static_cast<int>(static_cast<long long>(outHeight) * width / height));
    }
    r.x = (outWidth - r.w) / 2;
    r.y = (outHeight - r.h) / 2;
    return r;
}
