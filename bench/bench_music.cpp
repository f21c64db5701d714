/*
 * Loads and starts the module once, outside the timed loop, so the figure holds only the mixing,
 * and allows the sound device again at the end.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "resources/datapath.h"
#include "sound/soundkit.h"

// CPU time to mix one second of the invitation's module, in the device's 1024-frame buffers.
static void BM_MixOneSecond(benchmark::State& state) {
    setSoundDeviceAllowed(false);
    startSoundKit();
    MusicModule* module = loadModule(DataFolder(LANTERN_BUILD_DIR).resolve("DATA\\MUSIC\\LANTERN_.XM"));
    if (module == nullptr) {
        state.SkipWithError("DATA/MUSIC/LANTERN_.XM is missing from the build folder (target lantern-music)");
        return;
    }
    MusicPlayback playback = playModule(module, true);
    std::vector<std::int16_t> buffer(2 * 1024);
    for (auto _ : state) {
        // Only whole buffers are mixed, so the count rounds up: a MixRate of 48000 would take 47
        // calls and 48128 frames.
        for (int done = 0; done < MixRate; done += 1024) mixPlayback(playback, buffer.data(), 1024);
        benchmark::DoNotOptimize(buffer.data());
    }
    freeModule(module);
    closeSoundKit();
    setSoundDeviceAllowed(true);
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);
