// The tour the show's benchmarks time, and which of its frames they count.
#pragma once

#include "headless/run.h"

// Every window: the text and its pages, the notice, the photos and their cross-fades.
inline constexpr const char* BenchTour = "Right@60-90,F2@100,F3@140,Right@180-330,Left@340-400,F1@420,Esc@480";

// The main loop's frames after its first, which follows the loading screen's pause.
constexpr bool timedFrame(int frame) { return frame > LoadingPresents + 1; }
