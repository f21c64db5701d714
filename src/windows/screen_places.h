// Where the show's pictures and lines stand on its 640x480 screen. The loading screen, the panel and the windows
// draw them there; the painter composes its previews of the screens, and places the loading plate's marks, by the
// same numbers.
#pragma once

struct ScreenPlace {
    int x, y;
};

// The loading picture (LP), faded in over the logo.
inline constexpr ScreenPlace LoadingPlate{500, 445};
// The progress bar: one block (LB) after each group of loads, left to right, the blocks touching.
inline constexpr int ProgressBlocks = 6;
constexpr ScreenPlace progressBlockPlace(int block) { return {517 + 13 * block, 454}; }

// The panel along the bottom, under every window.
inline constexpr ScreenPlace PanelPlace{0, 454};
// The text window's "Page n of N" and the photo window's "Photo n of N".
inline constexpr ScreenPlace StatusLine{20, 420};
// The photo window's photo, and its arrows to the photo before and the one after.
inline constexpr ScreenPlace PhotoPlace{160, 120};
inline constexpr ScreenPlace PrevArrowPlace{120, 206}, NextArrowPlace{500, 206};
