#include "headless/run.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>

#include "app/lantern.h"
#include "app/music.h"
#include "headless/headless.h"
#include "input/key_events.h"
#include "render/pixels.h"
#include "resources/datapath.h"
#include "resources/loaders.h"
#include "sound/soundkit.h"
#include "state/show_state.h"

namespace {

void copyWindow(const WindowState& w, int out[4]) {
    out[0] = w.phase;
    out[1] = w.opening;
    out[2] = w.alpha;
    out[3] = w.busy;
}

}  // namespace

FrameRecord recordFrame(int frame, const std::vector<Rgb565>& picture) {
    FrameRecord r;
    r.frame = frame;
    r.hash = frameHash(picture);
    r.screenMode = screenMode;
    copyWindow(textWindow, r.text);
    copyWindow(noticeWindow, r.notice);
    copyWindow(photoWindow, r.photo);
    r.pageNumber = pageNumber;
    r.photoNumber = photoNumber;
    r.fadeLevel = fadeLevel;
    return r;
}

std::uint64_t frameHash(const std::vector<Rgb565>& pixels) {
    static_assert(std::endian::native == std::endian::little, "the hash reads the pixels' bytes in memory order");
    return XXH3_64bits(pixels.data(), pixels.size() * sizeof(Rgb565));
}

int captureLength(const CaptureOptions& options) {
    if (options.frames > 0) return options.frames;
    int lastKey = 0;
    for (const KeyHold& k : options.keys) lastKey = std::max(lastKey, k.last);
    return std::max(DefaultFrames, lastKey + DefaultFrames);
}

int expectedPresents(const CaptureOptions& options) {
    int end = captureLength(options);
    for (const KeyHold& k : options.keys)
        if (k.key == "Esc" && k.last > LoadingPresents) end = std::min(end, std::max(k.first, LoadingPresents + 1) - 1);
    return std::max(end, LoadingPresents);
}

CaptureResult runCapture(const CaptureOptions& options) {
    CaptureResult result;
    HeadlessDisplay display;
    const int lastFrame = captureLength(options);
    // Esc stays down from the end on, so the run ends however the script left the show.
    auto scripted = withKeyScript(display, options.keys, [&](int frame) {
        return frame > lastFrame || (options.stop != nullptr && *options.stop != 0);
    });
    Console console(*scripted);
    display.onDelay = options.onDelay;
    display.onClose = options.onClose;
    display.onPresent = [&](int frame) {
        if (options.recordFrames) result.frames.push_back(recordFrame(frame, display.frame()));
        if (options.onFrame) options.onFrame(frame, display.frame());
    };

    resetKeyEvents();
    setDataRoot(options.root);
    setSoundDeviceAllowed(false);
    result.exitCode = runLantern(console);
    setSoundDeviceAllowed(true);
    setDataRoot(".");
    return result;
}

bool mixShowMusic(std::int16_t* frames, std::size_t count) {
    return musicPlayback != 0 && mixPlayback(musicPlayback, frames, count) != 0;
}

std::vector<std::string> showCredits() { return creditLines; }
