// Runs the real show on a console without a window, driven by a key script counted in frames, and records
// every present: the frame capture tool and the show's tests are built on it.
#pragma once

#include <cstdint>
#include <functional>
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
    int frames = 0;  // 0: until the script's Esc; without one the run ends after DefaultFrames
    bool recordFrames = true;  // off: no FrameRecord (and no hash) per present, for timing the show itself
    // Called at every present with the frame number and the picture (640x480 RGB565).
    std::function<void(int, const std::vector<Rgb565>&)> onFrame;
};

constexpr int DefaultFrames = 600;

struct CaptureResult {
    int exitCode = 0;
    std::vector<FrameRecord> frames;
};

// The key names a script may use, and the set-1 bytes a PC keyboard sends for them.
bool keyBytes(const std::string& name, bool pressed, std::vector<std::uint8_t>& bytes);

// Parses "F3@40-45,Right@80,Esc@300"; false with a one-line reason on a malformed script.
bool parseKeyScript(const std::string& script, std::vector<KeyHold>& keys, std::string& error);
// Parses "1,50,100-120".
bool parseFrameList(const std::string& list, std::vector<std::pair<int, int>>& ranges, std::string& error);

CaptureResult runCapture(const CaptureOptions& options);

// 64-bit FNV-1a over the picture's bytes, little-endian pixels.
std::uint64_t frameHash(const std::vector<Rgb565>& pixels);

std::string framesTsvHeader();
std::string framesTsvRow(const FrameRecord& record);
