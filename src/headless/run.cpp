#include "headless/run.h"

#include <sys/stat.h>
#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/lantern.h"
#include "state/show_state.h"
#include "headless/headless.h"
#include "input/keyboard.h"
#include "render/pixels.h"
#include "resources/datapath.h"
#include "sound/soundkit.h"

namespace {

constexpr long MaxScriptBytes = 16L << 20;

struct KeyName {
    const char* name;
    std::uint8_t make;
    bool extended;
};

constexpr KeyName KeyNames[] = {
    {"Esc", 0x01, false},  {"F1", 0x3B, false},   {"F2", 0x3C, false},   {"F3", 0x3D, false},
    {"Left", 0x4B, true},  {"Right", 0x4D, true}, {"Up", 0x48, true},    {"Down", 0x50, true},
    {"KP4", 0x4B, false},  {"KP6", 0x4D, false},  {"Space", 0x39, false}, {"Enter", 0x1C, false},
};

bool parseNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "a" or "a-b", with 1 <= a <= b.
bool parseRange(const std::string& text, int& first, int& last) {
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parseNumber(text, first)) return false;
        last = first;
    } else if (!parseNumber(text.substr(0, dash), first) || !parseNumber(text.substr(dash + 1), last)) {
        return false;
    }
    return first >= 1 && last >= first;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t cut = text.find(separator, start);
        parts.push_back(text.substr(start, cut - start));
        if (cut == std::string::npos) return parts;
        start = cut + 1;
    }
}

int keyIndex(const std::string& name) {
    for (size_t i = 0; i < std::size(KeyNames); ++i)
        if (name == KeyNames[i].name) return static_cast<int>(i);
    return -1;
}

void sendKey(int key, bool pressed) {
    std::vector<std::uint8_t> bytes;
    keyBytes(KeyNames[key].name, pressed, bytes);
    for (std::uint8_t b : bytes) keyboardInterrupt(b);
}

// The script as presses and releases in frame order, so a long script costs nothing per frame; a key is down
// while any of its holds covers the frame.
class KeyPlayer {
public:
    explicit KeyPlayer(const std::vector<KeyHold>& holds) {
        for (const KeyHold& hold : holds) {
            int key = keyIndex(hold.key);
            if (key < 0) continue;
            changes_.push_back({hold.first, key, +1});
            changes_.push_back({hold.last + 1, key, -1});
        }
        std::stable_sort(changes_.begin(), changes_.end(),
                         [](const Change& a, const Change& b) { return a.frame < b.frame; });
    }

    // Sends the key changes from the frame before to this one.
    void moveTo(int frame, bool escForced) {
        for (; next_ < changes_.size() && changes_[next_].frame <= frame; ++next_)
            holds_[changes_[next_].key] += changes_[next_].delta;
        for (size_t i = 0; i < std::size(KeyNames); ++i) {
            bool want = holds_[i] > 0 || (escForced && i == EscKey);
            if (want != down_[i]) sendKey(static_cast<int>(i), want);
            down_[i] = want;
        }
    }

private:
    static constexpr size_t EscKey = 0;
    struct Change {
        int frame;
        int key;
        int delta;
    };
    std::vector<Change> changes_;
    size_t next_ = 0;
    int holds_[std::size(KeyNames)] = {};
    bool down_[std::size(KeyNames)] = {};
};

void copyWindow(const WindowState& w, int out[4]) {
    out[0] = w.phase;
    out[1] = w.opening;
    out[2] = w.alpha;
    out[3] = w.busy;
}

bool readSmallFile(const std::string& path, long limit, std::vector<char>& bytes, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = "cannot read key script " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read key script " + path + ": not a regular file";
        return false;
    }
    if (st.st_size > limit) {
        error = "key script " + path + " is over " + std::to_string(limit >> 20) + " MB";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    bytes.resize(static_cast<size_t>(st.st_size));
    bool ok = file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr) std::fclose(file);
    if (!ok) error = "cannot read key script " + path;
    return ok;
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

bool keyBytes(const std::string& name, bool pressed, std::vector<std::uint8_t>& bytes) {
    for (const KeyName& k : KeyNames) {
        if (name != k.name) continue;
        if (k.extended) bytes.push_back(0xE0);
        bytes.push_back(pressed ? k.make : static_cast<std::uint8_t>(k.make | 0x80));
        return true;
    }
    return false;
}

bool parseKeyScript(const std::string& script, std::vector<KeyHold>& keys, std::string& error) {
    if (script.empty()) return true;
    for (const std::string& item : split(script, ',')) {
        size_t at = item.find('@');
        KeyHold hold;
        hold.key = item.substr(0, at);
        std::vector<std::uint8_t> bytes;
        if (at == std::string::npos || !keyBytes(hold.key, true, bytes)) {
            error = "bad key in script: '" + item + "' (want NAME@FRAME or NAME@FIRST-LAST)";
            return false;
        }
        if (!parseRange(item.substr(at + 1), hold.first, hold.last)) {
            error = "bad frame range in script: '" + item + "'";
            return false;
        }
        keys.push_back(hold);
    }
    return true;
}

bool loadKeyScript(const std::string& argument, std::string& script, std::string& error) {
    if (argument.empty() || argument[0] != '@') {
        script = argument;
        return true;
    }
    const std::string path = argument.substr(1);
    std::vector<char> bytes;
    if (!readSmallFile(path, MaxScriptBytes, bytes, error)) return false;
    script.clear();
    bool gap = false;
    for (char c : bytes) {
        bool separator = c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!separator) {
            if (gap && !script.empty()) script += ',';
            script += c;
        }
        gap = separator;
    }
    return true;
}

bool parseFrameList(const std::string& list, std::vector<std::pair<int, int>>& ranges, std::string& error) {
    if (list.empty()) return true;
    for (const std::string& item : split(list, ',')) {
        int first = 0, last = 0;
        if (!parseRange(item, first, last)) {
            error = "bad frame list item: '" + item + "'";
            return false;
        }
        ranges.emplace_back(first, last);
    }
    return true;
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

CaptureResult runCapture(const CaptureOptions& options) {
    CaptureResult result;
    HeadlessDisplay display;
    Console console(display);
    const int lastFrame = captureLength(options);
    KeyPlayer keys(options.keys);
    display.onDelay = options.onDelay;
    display.onClose = options.onClose;
    display.onPresent = [&](int frame) {
        if (options.recordFrames) result.frames.push_back(recordFrame(frame, display.frame()));
        if (options.onFrame) options.onFrame(frame, display.frame());
        // The keys of the next frame reach the handler before that frame reads them. Esc stays down from the
        // end on, so the run ends however the script left the show.
        bool stopped = options.stop != nullptr && *options.stop != 0;
        keys.moveTo(frame + 1, frame >= lastFrame || stopped);
    };

    setDataRoot(options.root);
    setSoundDeviceAllowed(false);
    result.exitCode = runLantern(console);
    setSoundDeviceAllowed(true);
    setDataRoot(".");
    return result;
}

namespace {

class ScriptedDisplay : public DisplayBackend {
public:
    ScriptedDisplay(DisplayBackend& display, const std::vector<KeyHold>& keys) : display_(display), keys_(keys) {}
    bool open(int width, int height) override { return display_.open(width, height); }
    void setTitle(const char* title) override { display_.setTitle(title); }
    void waitForRetrace() override { display_.waitForRetrace(); }
    void delay(int milliseconds) override { display_.delay(milliseconds); }
    void present(const Rgb565* pixels, int width, int height) override {
        display_.present(pixels, width, height);
        keys_.moveTo(++presents_ + 1, false);
    }
    void presentDrawn(const Rgb565* pixels, int width, int height, const DrawingRecord& record) override {
        display_.presentDrawn(pixels, width, height, record);
        keys_.moveTo(++presents_ + 1, false);
    }
    void close() override { display_.close(); }

private:
    DisplayBackend& display_;
    KeyPlayer keys_;
    int presents_ = 0;
};

}  // namespace

std::unique_ptr<DisplayBackend> withKeyScript(DisplayBackend& display, const std::vector<KeyHold>& keys) {
    return std::make_unique<ScriptedDisplay>(display, keys);
}

std::vector<KeyHold> keysFromEnvironment() {
    std::vector<KeyHold> keys;
    const char* script = std::getenv("LANTERN_KEYS");
    std::string error;
    if (script != nullptr && !parseKeyScript(script, keys, error)) {
        std::fprintf(stderr, "lantern: LANTERN_KEYS: %s; the show runs without it\n", error.c_str());
        keys.clear();
    }
    return keys;
}

int expectedPresents(const CaptureOptions& options) {
    int end = captureLength(options);
    for (const KeyHold& k : options.keys)
        if (k.key == "Esc" && k.last > LoadingPresents) end = std::min(end, std::max(k.first, LoadingPresents + 1) - 1);
    return std::max(end, LoadingPresents);
}

std::string tourScript(int pages, int photos) {
    constexpr int Fade = 16;       // frames a window takes to open or to change its page or photo
    constexpr int PageFrames = 360, NoticeFrames = 240, PhotoFrames = 240;
    std::string script;
    int frame = LoadingPresents + Fade;  // the text opens by itself
    auto key = [&](const char* name, int after) {
        frame += after;
        if (!script.empty()) script += ',';
        script.append(name).append("@").append(std::to_string(frame));
    };
    for (int page = 2; page <= pages; ++page) key("Right", PageFrames);
    key("F2", PageFrames);
    key("F3", Fade + NoticeFrames);
    for (int photo = 2; photo <= photos; ++photo) key("Right", Fade + PhotoFrames);
    key("Esc", Fade + PhotoFrames);
    return script;
}

std::string framesTsvHeader() {
    return "frame\thash\tscreenMode\ttextPhase\ttextOpening\ttextAlpha\ttextBusy\tnoticePhase\tnoticeOpening\t"
           "noticeAlpha\tnoticeBusy\tphotoPhase\tphotoOpening\tphotoAlpha\tphotoBusy\tpageNumber\tphotoNumber\t"
           "fadeLevel\n";
}

std::string framesTsvRow(const FrameRecord& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%d\t%016" PRIx64 "\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", r.frame, r.hash,
                  r.screenMode, r.text[0], r.text[1], r.text[2], r.text[3], r.notice[0], r.notice[1], r.notice[2],
                  r.notice[3], r.photo[0], r.photo[1], r.photo[2], r.photo[3], r.pageNumber, r.photoNumber,
                  r.fadeLevel);
    return line;
}
