/*
 * Runs the show from start to end on a HeadlessDisplay and reports each present through callbacks
 * and FrameRecords. runCapture wires the key script, the console and the caller's hooks around one
 * Show; captureLength sets the frame after which Esc is held, and expectedPresents works out the
 * resulting number of presents beforehand.
 */
#include "headless/run.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>

#include <memory>

#include "app/lantern.h"
#include "headless/headless.h"
#include "input/key_events.h"
#include "sound/soundkit.h"

FrameRecord recordFrame(const Show& show, int frame, const std::vector<Rgb565>& picture) {
    FrameRecord r;
    r.frame = frame;
    r.hash = frameHash(picture);
    r.screenMode = show.screenMode;
    r.text = show.textWindow;
    r.notice = show.noticeWindow;
    r.photo = show.photoWindow;
    r.pageNumber = show.pageNumber;
    r.photoNumber = show.photoNumber;
    r.fadeLevel = show.fadeLevel;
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
    // A script whose last key is held until frame 300 runs to frame 900; one without keys runs to
    // 600.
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
    forgetCloseRequest();
    auto show = std::make_unique<Show>(DataFolder(options.root));
    // The hooks below hold references to the show, the display and the result, so all of these
    // must live until runLantern returns.
    HeadlessDisplay display(&show->keyEvents);
    const int lastFrame = captureLength(options);
    // Esc stays down from the end on, so the run ends however the script left the show.
    auto scripted = withKeyScript(display, show->keyEvents, options.keys, [&](int frame) {
        return frame > lastFrame || (options.stop != nullptr && *options.stop != 0);
    });
    Console console(*scripted);
    console.followDrawings(options.followDrawings);
    if (options.onDelay) display.onDelay = [&](int milliseconds) { options.onDelay(*show, milliseconds); };
    if (options.onClose) display.onClose = [&] { options.onClose(*show); };
    display.onPresent = [&](int frame) {
        if (options.recordFrames) result.frames.push_back(recordFrame(*show, frame, display.frame()));
        if (options.onFrame) options.onFrame(*show, frame, display.frame());
    };

    // This setting outlives the run, so it is switched back on afterwards.
    setSoundDeviceAllowed(false);
    result.exitCode = runLantern(*show, console);
    setSoundDeviceAllowed(true);
    return result;
}

bool mixShowMusic(const Show& show, std::int16_t* frames, std::size_t count) {
    // The zero test comes first, so mixPlayback is not called before there is a playback.
    return show.musicPlayback != 0 && mixPlayback(show.musicPlayback, frames, count) != 0;
}
