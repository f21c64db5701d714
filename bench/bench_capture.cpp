// A captured frame (the show's drawing, then the record with its hash) against the show's own frame, measured
// in the same run of a tour through every window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "headless/run.h"
#include "show_runs.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_CapturedFrame(benchmark::State& state) {
    if (!haveData(state)) return;
    QuietStdout quiet;
    double show = 0, hash = 0;
    long frames = 0;
    std::uint64_t sink = 0;
    for (auto _ : state) {
        CaptureOptions options = tourRun();
        Clock::time_point shown;
        options.onFrame = [&](const Show& running, int frame, const std::vector<Rgb565>& picture) {
            auto drawn = Clock::now();
            sink += recordFrame(running, frame, picture).hash;
            auto recorded = Clock::now();
            if (timedFrame(frame)) {
                show += std::chrono::duration<double>(drawn - shown).count();
                hash += std::chrono::duration<double>(recorded - drawn).count();
                ++frames;
            }
            shown = recorded;
        };
        runCapture(options);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["show_ms"] = frames ? 1000 * show / frames : 0;
    state.counters["capture_ms"] = frames ? 1000 * (show + hash) / frames : 0;
    state.counters["capture_per_show"] = show > 0 ? (show + hash) / show : 0;
}
BENCHMARK(BM_CapturedFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
