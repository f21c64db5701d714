// The show's own costs on the built DATA: start to the first present, all loads, and the frames of a tour.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "headless/run.h"
#include "app/lantern.h"
#include "headless/headless.h"
#include "resources/datapath.h"
#include "resources/loaders.h"
#include "show_runs.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_StartToFirstPresent(benchmark::State& state) {
    if (!haveData(state)) return;
    QuietStdout quiet;
    for (auto _ : state) {
        CaptureOptions options = builtRun();
        options.frames = 1;
        auto start = Clock::now();
        double seconds = 0;
        options.onFrame = [&](const Show&, int frame, const std::vector<Rgb565>&) {
            if (frame == 1) seconds = std::chrono::duration<double>(Clock::now() - start).count();
        };
        runCapture(options);
        // Only the time up to the first frame is reported; what the run does after it, its closing
        // included, stays out. Were no frame to come, the time would stay 0.
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToFirstPresent)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AllLoads(benchmark::State& state) {
    if (!haveData(state)) return;
    const struct {
        const char* name;
        int width, height;
    } images[] = {{"LTN", 640, 480}, {"LP", 113, 36},    {"LB", 13, 19},   {"MAINPAGE", 640, 480},
                  {"PANEL", 640, 26}, {"LOGOSIK", 115, 22}, {"AR_R", 15, 9}, {"AR_L", 15, 9},
                  {"PHT1", 320, 173}, {"PHT2", 320, 173}, {"PHT3", 320, 173}, {"PHT4", 320, 173},
                  {"PHT5", 320, 173}, {"PHT6", 320, 173}, {"PHT7", 320, 173}, {"PHT8", 320, 173},
                  {"PHT9", 320, 173}};
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    const DataFolder data(LANTERN_BUILD_DIR);
    bool failed = false;
    for (auto _ : state) {
        for (const auto& image : images) {
            Surface s;
            // Each picture needs a fresh surface: a load that succeeds turns it from ARGB1555 into
            // RGB565, so it could not serve the next one as it is. Creating it is therefore part
            // of the time.
            s.create(console, image.width, image.height, PixelFormat::ARGB1555);
            std::string name = std::string("DATA\\GFX\\") + image.name + ".PAK";
            // A true result means failure, and |= still runs every later load after one has
            // failed. The size passed is that of the unpacked picture at two bytes a pixel: 13 *
            // 19 * 2 = 494 for LB.
            failed |= bool(loadPackedImage(data, s, name.c_str(), static_cast<std::size_t>(image.width) * image.height * 2));
        }
        std::unique_ptr<std::uint8_t[]> text;
        failed |= bool(loadInviteText(data, text));
    }
    if (failed) state.SkipWithError("a load failed");
}
BENCHMARK(BM_AllLoads)->Unit(benchmark::kMillisecond);

// The time of each frame of the tour.
void BM_TourFrame(benchmark::State& state) {
    if (!haveData(state)) return;
    QuietStdout quiet;
    std::vector<double> frameTimes;
    for (auto _ : state) {
        CaptureOptions options = tourRun();
        Clock::time_point last;
        options.onFrame = [&](const Show&, int frame, const std::vector<Rgb565>&) {
            auto now = Clock::now();
            // The time from the frame before to this one, with all the run does in between. The
            // frames that timedFrame leaves out still set last, so the first one counted has a
            // start to measure from.
            if (timedFrame(frame)) frameTimes.push_back(std::chrono::duration<double>(now - last).count());
            last = now;
        };
        runCapture(options);
    }
    // Sorted so that the worst time stands at the end; the frames of all three tours are pooled.
    std::sort(frameTimes.begin(), frameTimes.end());
    double sum = 0;
    for (double t : frameTimes) sum += t;
    // Seconds become milliseconds. With no frame counted both figures are 0, which avoids a
    // division by zero here and back() on an empty vector below.
    state.counters["mean_ms"] = frameTimes.empty() ? 0 : 1000 * sum / frameTimes.size();
    state.counters["worst_ms"] = frameTimes.empty() ? 0 : 1000 * frameTimes.back();
    state.counters["frames"] = static_cast<double>(frameTimes.size());
}
BENCHMARK(BM_TourFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
