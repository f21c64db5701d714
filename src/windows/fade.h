// The fade steps that every window takes after drawing itself at its alpha: 16 levels a frame.
#pragma once

#include "state/show.h"

// Fading out: when alpha reaches 0 the window is closed and all its state is back to 0.
inline void fadeOutStep(WindowState& window) {
    if (window.alpha <= 0) return;
    window.alpha -= 16;
    if (window.alpha <= 0) window = WindowState{};
}

// Fading in: when alpha reaches 255 the window is open as `mode`. True in that frame.
inline bool fadeInStep(int& screenMode, WindowState& window, int mode) {
    if (window.alpha >= 255) return false;
    window.alpha += 16;
    if (window.alpha < 255) return false;
    window.alpha = 255;
    screenMode = mode;
    window.busy = 0;
    return true;
}

// The first frame after the window's key: it starts from alpha 0 and draws nothing yet.
inline void startFadeIn(WindowState& window) {
    window.phase = PhaseIdle;
    window.alpha = 0;
    window.busy = FadeOrChangeRunning;
    window.opening = true;
}
