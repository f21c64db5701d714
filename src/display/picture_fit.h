// Where the picture goes on a screen or in a window: whole-number scales only, so every source pixel is the
// same square of screen pixels; smaller than the picture, it is shrunk to fit with its aspect kept.
#pragma once

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PictureRect&) const = default;
};

// The picture (width x height) centred in an output of outWidth x outHeight, black around it.
PictureRect fitPicture(int outWidth, int outHeight, int width, int height);

// The largest whole-number scale at which the picture fits in the given room; at least 1.
int largestScale(int roomWidth, int roomHeight, int width, int height);
