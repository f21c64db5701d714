// Runs the real show on a console without a window, driven by a key script counted in frames, and hands over
// every present: the capture tool, the recorder and the show's tests are built on it.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/console.h"
#include "input/key_script.h"
#include "state/show.h"

// The show's state at one present, with the picture's hash.
struct FrameRecord {
    int frame = 0;
    std::uint64_t hash = 0;
    int screenMode = 0;
    WindowState text;
    WindowState notice;
    WindowState photo;
    int pageNumber = 0;
    int photoNumber = 0;
    int fadeLevel = 0;
    bool operator==(const FrameRecord&) const = default;
};

struct CaptureOptions {
    std::string root = ".";
    std::vector<KeyHold> keys;
    int frames = 0;  // the last frame before Esc is held for good; 0: see captureLength
    bool recordFrames = true;  // keeps a FrameRecord of every present in the result; off, memory stays flat
    // Called at every present with the running show, the frame number and the picture (640x480 RGB565).
    std::function<void(const Show&, int, const std::vector<Rgb565>&)> onFrame;
    // Called for the show's pause at the end of loading, with its length; without it the pause takes no time.
    std::function<void(const Show&, int)> onDelay;
    // Called when the show closes its console at the end, before it stops its music.
    std::function<void(const Show&)> onClose;
    // Off: the show's drawings are done at once and every frame is told by its pixels (the same frames result).
    bool followDrawings = true;
    // Once this reads non-zero (a signal handler sets it), Esc is held for good from the next frame.
    const volatile std::sig_atomic_t* stop = nullptr;
};

// Without Esc the loading frames never see (the show reads keys only in the main loop), a script could run
// for ever: every run ends at options.frames, else DefaultFrames after the script's last key, at least at frame
// DefaultFrames.
constexpr int DefaultFrames = 600;
int captureLength(const CaptureOptions& options);
// The presents a run of these options makes when the show starts: the loading screen, then the main loop until
// the first Esc it reads or captureLength.
int expectedPresents(const CaptureOptions& options);

constexpr int LoadingPresents = 32;  // 26 frames of the fade, 6 progress steps

struct CaptureResult {
    int exitCode = 0;
    std::vector<FrameRecord> frames;
};

CaptureResult runCapture(const CaptureOptions& options);

// XXH3-64 over the picture's bytes, little-endian pixels.
std::uint64_t frameHash(const std::vector<Rgb565>& pixels);
FrameRecord recordFrame(const Show& show, int frame, const std::vector<Rgb565>& picture);

// During a run: the show's music as it plays now, mixed into count stereo frames, as the sound device would
// take it; false (and nothing mixed) until the show starts its music, or without one.
bool mixShowMusic(const Show& show, std::int16_t* frames, std::size_t count);
