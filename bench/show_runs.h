// What the benchmarks of whole show runs share: the built DATA they need, standard output kept out of the
// figures, and the tour they time with the frames they count.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "headless/run.h"
#include "resources/datapath.h"

// False, with the benchmark skipped, when the build folder holds no DATA.
inline bool haveData(benchmark::State& state) {
    bool ok = !DataFolder(LANTERN_BUILD_DIR).resolve("DATA\\GFX\\LTN.PAK").empty();
    if (!ok) state.SkipWithError("no DATA in the build folder");
    return ok;
}

// The credits go to standard output at every run; keep them out of the figures.
struct QuietStdout {
    int saved;
    QuietStdout() : saved(dup(1)) {
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
};

// A run on the built DATA, without the drawing record.
inline CaptureOptions builtRun() {
    CaptureOptions options;
    options.root = LANTERN_BUILD_DIR;
    options.recordFrames = false;
    return options;
}

// The same with the tour of every window: the text and its pages, the notice, the photos and their cross-fades.
inline CaptureOptions tourRun() {
    CaptureOptions options = builtRun();
    std::string error;
    parseKeyScript("Right@60-90,F2@100,F3@140,Right@180-330,Left@340-400,F1@420,Esc@480", options.keys, error);
    return options;
}

// The main loop's frames after its first, which follows the loading screen's pause.
constexpr bool timedFrame(int frame) { return frame > LoadingPresents + 1; }
