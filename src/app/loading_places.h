// Where the loading screen's pictures stand on the 640x480 screen. The show draws them there; the painter
// composes its preview of the loading screen and places the plate's marks by the same numbers.
#pragma once

struct ScreenPlace {
    int x, y;
};

// The loading picture (LP), faded in over the logo.
inline constexpr ScreenPlace LoadingPlate{500, 445};

// The progress bar: one block (LB) after each group of loads, left to right, the blocks touching.
inline constexpr int ProgressBlocks = 6;
constexpr ScreenPlace progressBlockPlace(int block) { return {517 + 13 * block, 454}; }
