// Runs the real show on a console without a window, driven by a key script counted in frames, and records
// every present: the frame capture tool and the show's tests are built on it.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/console.h"

// A key held from frame `first` to frame `last` inclusive; frames are numbered by presents from 1.
struct KeyHold {
    std::string key;
    int first = 0;
    int last = 0;
};

struct FrameRecord {
    int frame = 0;
    std::uint64_t hash = 0;
    int screenMode = 0;
    int text[4] = {};    // phase, opening, alpha, busy
    int notice[4] = {};
    int photo[4] = {};
    int pageNumber = 0;
    int photoNumber = 0;
    int fadeLevel = 0;
};

struct CaptureOptions {
    std::string root = ".";
    std::vector<KeyHold> keys;
    int frames = 0;  // the last frame before Esc is held for good; 0: see captureLength
    bool recordFrames = true;  // keeps a FrameRecord of every present in the result; off, memory stays flat
    // Called at every present with the frame number and the picture (640x480 RGB565).
    std::function<void(int, const std::vector<Rgb565>&)> onFrame;
    // Called for the show's pause at the end of loading, with its length; without it the pause takes no time.
    std::function<void(int)> onDelay;
    // Called when the show closes its console at the end, before it stops its music.
    std::function<void()> onClose;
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

// A script that shows everything once at a reading pace: each text page about 6 s, the notice, each photo
// about 4 s, then Esc.
std::string tourScript(int pages, int photos);

struct CaptureResult {
    int exitCode = 0;
    std::vector<FrameRecord> frames;
};

// The key names a script may use, and the set-1 bytes a PC keyboard sends for them.
bool keyBytes(const std::string& name, bool pressed, std::vector<std::uint8_t>& bytes);

// Parses "F3@40-45,Right@80,Esc@300"; false with a one-line reason on a malformed script.
bool parseKeyScript(const std::string& script, std::vector<KeyHold>& keys, std::string& error);
// A script given on the command line, or "@FILE" for one read from a file, where line breaks and blanks
// separate keys as commas do.
bool loadKeyScript(const std::string& argument, std::string& script, std::string& error);
// Parses "1,50,100-120".
bool parseFrameList(const std::string& list, std::vector<std::pair<int, int>>& ranges, std::string& error);

CaptureResult runCapture(const CaptureOptions& options);

// A platform's display that also plays a key script, counted in presents as in a capture, beside the keys a
// person presses: the desktop program's preview of a page or a photo for the maker.
std::unique_ptr<DisplayBackend> withKeyScript(DisplayBackend& display, const std::vector<KeyHold>& keys);
// The script in LANTERN_KEYS, if any; a malformed one is named on standard error and left out.
std::vector<KeyHold> keysFromEnvironment();

// XXH3-64 over the picture's bytes, little-endian pixels.
std::uint64_t frameHash(const std::vector<Rgb565>& pixels);
// The show's state at this present, with the picture's hash.
FrameRecord recordFrame(int frame, const std::vector<Rgb565>& picture);

std::string framesTsvHeader();
std::string framesTsvRow(const FrameRecord& record);
