// Pixel writes, alpha blends and colour-keyed block transfers on RGB565 surfaces.
// Every operation clips to its surfaces; pixels that remain land where they would unclipped.
#pragma once

#include "display/console.h"

void putPixel(Surface& surface, int x, int y, unsigned colour);
// Per channel (colour * a + old * (256 - a)) >> 8 with a = alpha & 255.
void blendPixel(Surface& surface, int x, int y, unsigned colour, int alpha);

// The block transfers read the source as one packed array of width * height pixels from its pixel (0,0),
// its top-left pixel landing at (x, y) of the destination. The source is locked once per transfer;
// when it cannot be locked nothing is drawn.
void blitKeyed(Surface& source, Surface& destination, int x, int y, int width, int height,
               unsigned key);
void blitAlpha(Surface& source, Surface& destination, int x, int y, int width, int height,
               int alpha);
void blitKeyedAlpha(Surface& source, Surface& destination, int x, int y, int width, int height,
                    int alpha, unsigned key);
