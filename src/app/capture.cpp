/*
 * Runs the whole show inside one call and steers it from its own present callback. Key scripts are
 * parsed into holds; at each present runCapture records the show's state, calls the caller's hook,
 * then sends the key changes for the coming frame to the keyboard handler as scan codes. The state
 * is read from the show's globals, and the data root, sound and pause settings are process-wide
 * too, so runs must not overlap. The TSV functions turn the records into a table.
 */
#include "app/capture.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "app/lantern.h"
#include "app/state.h"
#include "display/headless.h"
#include "input/keyboard.h"
#include "render/pixels.h"
#include "resources/datapath.h"
#include "sound/soundkit.h"

namespace {

struct KeyName {
    const char* name;
    std::uint8_t make;
    bool extended;
};

// Left and KP4 share the code 0x4B, and Right and KP6 share 0x4D; only the extended flag tells
// them apart. Names match exactly, including case.
constexpr KeyName KeyNames[] = {
    {"Esc", 0x01, false},  {"F1", 0x3B, false},   {"F2", 0x3C, false},   {"F3", 0x3D, false},
    {"Left", 0x4B, true},  {"Right", 0x4D, true}, {"Up", 0x48, true},    {"Down", 0x50, true},
    {"KP4", 0x4B, false},  {"KP6", 0x4D, false},  {"Space", 0x39, false}, {"Enter", 0x1C, false},
};

bool parseNumber(const std::string& text, int& value) {
    // Nine digits at most keep the value within a 32-bit int (999999999). Signs and spaces are
    // refused; after a refusal `value` may hold the digits read so far.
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
    // Cut at the first dash: "40-45" gives 40 and 45, while "-5" fails on its empty first half.
    // "5-3" and "0" parse but fail the last check.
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
        // Without a further separator the count is huge and substr stops at the end of the text.
        // Empty parts are kept: "a,,b" gives three, and an empty text gives one, which is why the
        // parsers test for empty first.
        parts.push_back(text.substr(start, cut - start));
        if (cut == std::string::npos) return parts;
        start = cut + 1;
    }
}

bool held(const std::vector<KeyHold>& keys, const std::string& key, int frame) {
    // Overlapping holds of one key merge: F3@5-10 with F3@8-12 is a single hold from 5 to 12.
    for (const KeyHold& k : keys)
        if (k.key == key && frame >= k.first && frame <= k.last) return true;
    return false;
}

void sendKey(const std::string& key, bool pressed) {
    std::vector<std::uint8_t> bytes;
    keyBytes(key, pressed, bytes);
    for (std::uint8_t b : bytes) keyboardInterrupt(b);
}

void copyWindow(const WindowState& w, int out[4]) {
    out[0] = w.phase;
    out[1] = w.opening;
    out[2] = w.alpha;
    out[3] = w.busy;
}

FrameRecord record(int frame, const std::vector<Rgb565>& picture) {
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

}  // namespace

bool keyBytes(const std::string& name, bool pressed, std::vector<std::uint8_t>& bytes) {
    for (const KeyName& k : KeyNames) {
        if (name != k.name) continue;
        if (k.extended) bytes.push_back(0xE0);
        // A release is the make code with the top bit set, after the same prefix: Right sends E0
        // 4D when pressed and E0 CD when released.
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
        // keyBytes serves only to check the name here; its bytes are thrown away. The missing '@'
        // is ruled out first, so at + 1 below is a real position.
        if (at == std::string::npos || !keyBytes(hold.key, true, bytes)) {
            error = "bad key in script: '" + item + "' (want NAME@FRAME or NAME@FIRST-LAST)";
            return false;
        }
        if (!parseRange(item.substr(at + 1), hold.first, hold.last)) {
            error = "bad frame range in script: '" + item + "'";
            return false;
        }
        // Holds are appended, so after a failure `keys` still contains the items before the bad
        // one.
        keys.push_back(hold);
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
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (Rgb565 p : pixels) {
        // The low byte is split off by arithmetic and goes first, so the hash is the same on any
        // host byte order: 0x1234 feeds 0x34, then 0x12.
        for (std::uint8_t byte : {static_cast<std::uint8_t>(p & 0xFF), static_cast<std::uint8_t>(p >> 8)}) {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

CaptureResult runCapture(const CaptureOptions& options) {
    CaptureResult result;
    HeadlessDisplay display;
    Console console(display);
    int lastFrame = options.frames;
    bool scriptEnds = false;
    for (const KeyHold& k : options.keys) scriptEnds = scriptEnds || k.key == "Esc";
    // A limit given by the caller stands even beside a scripted Esc: frames = 200 with Esc@300
    // ends at 200.
    if (lastFrame == 0 && !scriptEnds) lastFrame = DefaultFrames;

    // What the handler was last told for each key, by its index in KeyNames, so that only changes
    // are sent. Right@60-90 is pressed at present 59 and released at present 90.
    bool down[std::size(KeyNames)] = {};
    display.onPresent = [&](int frame) {
        if (options.recordFrames) result.frames.push_back(record(frame, display.frame()));
        if (options.onFrame) options.onFrame(frame, display.frame());
        // The keys of the next frame reach the handler before that frame reads them.
        bool ending = lastFrame > 0 && frame >= lastFrame;
        for (size_t i = 0; i < std::size(KeyNames); ++i) {
            const std::string name = KeyNames[i].name;
            // From the last frame on, Esc is held whatever the script says, so the show leaves by
            // its normal way out.
            bool want = held(options.keys, name, frame + 1) || (ending && name == "Esc");
            if (want != down[i]) sendKey(name, want);
            down[i] = want;
        }
    };

    // All three settings must be in place before runLantern, which starts the sound kit and loads
    // the data. Afterwards they go back to fixed defaults, not to what the caller had.
    setDataRoot(options.root);
    setSoundDeviceAllowed(false);
    setPausesSkipped(true);
    result.exitCode = runLantern(console);
    setPausesSkipped(false);
    setSoundDeviceAllowed(true);
    setDataRoot(".");
    return result;
}

std::string framesTsvHeader() {
    // The columns must keep the order of the arguments in framesTsvRow.
    return "frame\thash\tscreenMode\ttextPhase\ttextOpening\ttextAlpha\ttextBusy\tnoticePhase\tnoticeOpening\t"
           "noticeAlpha\tnoticeBusy\tphotoPhase\tphotoOpening\tphotoAlpha\tphotoBusy\tpageNumber\tphotoNumber\t"
           "fadeLevel\n";
}

std::string framesTsvRow(const FrameRecord& r) {
    // Large enough for the longest row: 17 ints of up to 11 characters, 16 hash digits, 17 tabs
    // and the line feed make 221.
    char line[256];
    std::snprintf(line, sizeof line,
                  "%d\t%016" PRIx64 "\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", r.frame, r.hash,
                  r.screenMode, r.text[0], r.text[1], r.text[2], r.text[3], r.notice[0], r.notice[1], r.notice[2],
                  r.notice[3], r.photo[0], r.photo[1], r.photo[2], r.photo[3], r.pageNumber, r.photoNumber,
                  r.fadeLevel);
    return line;
}
