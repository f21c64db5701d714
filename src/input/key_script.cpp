/*
 * Turns key script text into holds and plays them as queued key events while a display runs.
 * Parsing yields named frame ranges; the player turns these into sorted changes and keeps a count
 * of holds per key. The display wrapper forwards its calls to the real display, counts presents
 * and moves the player on before each retrace wait or delay. Playback therefore relies on frames
 * that do not run backwards.
 */
#include "input/key_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "display/console.h"
#include "input/key_events.h"

namespace {

struct ScriptKey {
    const char* name;
    HidUsage usage;
};

// Only the SCRIPT_KEY entries of keys.def become rows; KEY expands to nothing here.
constexpr ScriptKey ScriptKeys[] = {
#define SCRIPT_KEY(usage, code, name) {name, usage},
#define KEY(usage, code)
#include "input/keys.def"
#undef SCRIPT_KEY
#undef KEY
};
// moveTo finds Esc by this index, so Esc must stay the first SCRIPT_KEY in keys.def; the assertion
// stops the build otherwise.
constexpr int EscKey = 0;
static_assert(ScriptKeys[EscKey].usage == 0x29);

// "a" or "a-b", with 1 <= a <= b.
bool parseRange(const std::string& text, int& first, int& last) {
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parseFrameNumber(text, first)) return false;
        // A second dash lands in the last number and fails there: "1-2-3" leaves "2-3", which is
        // not all digits.
        last = first;
    } else if (!parseFrameNumber(text.substr(0, dash), first) || !parseFrameNumber(text.substr(dash + 1), last)) {
        return false;
    }
    return first >= 1 && last >= first;
}

// Empty parts are kept, so "a,,b" gives three and a trailing separator gives an empty last one,
// which the parsers then reject.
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
    for (size_t i = 0; i < std::size(ScriptKeys); ++i)
        if (name == ScriptKeys[i].name) return static_cast<int>(i);
    return -1;
}

}  // namespace

bool parseFrameNumber(const std::string& text, int& value) {
    // The largest value, 999999999, also leaves room for the last + 1 that the player computes.
    if (text.empty() || text.size() > 9) return false;  // nine digits cannot overflow
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Holds are appended as they are read, so after a failure keys still has those before the bad
// item.
bool parseKeyScript(const std::string& script, std::vector<KeyHold>& keys, std::string& error) {
    if (script.empty()) return true;
    for (const std::string& item : split(script, ',')) {
        size_t at = item.find('@');
        KeyHold hold;
        hold.key = item.substr(0, at);
        if (at == std::string::npos || keyIndex(hold.key) < 0) {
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

// A comma is written only when a key follows a gap, so runs of separators shrink to one and those
// at either end vanish: "F3@40,\n Esc@300" becomes "F3@40,Esc@300".
std::string scriptFromFileText(const std::string& text) {
    std::string script;
    bool gap = false;
    for (char c : text) {
        bool separator = c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!separator) {
            if (gap && !script.empty()) script += ',';
            script += c;
        }
        gap = separator;
    }
    return script;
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

KeyScriptPlayer::KeyScriptPlayer(KeyEvents& events, const std::vector<KeyHold>& holds)
    : events_(events), holds_(std::size(ScriptKeys), 0), down_(std::size(ScriptKeys), false) {
    for (const KeyHold& hold : holds) {
        int key = keyIndex(hold.key);
        if (key < 0) continue;
        // F3@40-45 becomes +1 at frame 40 and -1 at frame 46, the first frame without it.
        changes_.push_back({hold.first, key, +1});
        changes_.push_back({hold.last + 1, key, -1});
    }
    std::stable_sort(changes_.begin(), changes_.end(), [](const Change& a, const Change& b) { return a.frame < b.frame; });
}

// Applies all changes up to the frame before comparing, so F3@40-45,F3@46-50 stays down across
// frame 46 with no release between. Changes already applied are not undone for an earlier frame.
void KeyScriptPlayer::moveTo(int frame, bool escHeld) {
    for (; next_ < changes_.size() && changes_[next_].frame <= frame; ++next_)
        holds_[changes_[next_].key] += changes_[next_].delta;
    for (size_t i = 0; i < std::size(ScriptKeys); ++i) {
        bool want = holds_[i] > 0 || (escHeld && i == EscKey);
        // Only a difference from the last queued state makes an event, so asking for the same
        // frame twice adds nothing.
        if (want != down_[i]) events_.queue(ScriptKeys[i].usage, want, false);
        down_[i] = want;
    }
}

std::vector<KeyHold> keysFromEnvironment() {
    std::vector<KeyHold> keys;
    const char* script = std::getenv("LANTERN_KEYS");
    std::string error;
    if (script != nullptr && !parseKeyScript(script, keys, error)) {
        std::fprintf(stderr, "lantern: LANTERN_KEYS: %s; the show runs without it\n", error.c_str());
        // Drops the holds read before the bad item, so a script never plays in part.
        keys.clear();
    }
    return keys;
}

namespace {

class ScriptedDisplay : public DisplayBackend {
public:
    ScriptedDisplay(DisplayBackend& display, KeyEvents& events, const std::vector<KeyHold>& keys,
                    std::function<bool(int)> escHeld)
        : display_(display), keys_(events, keys), escHeld_(std::move(escHeld)) {}
    bool open(int width, int height) override { return display_.open(width, height); }
    void setTitle(const char* title) override { display_.setTitle(title); }
    // A frame waits for the retrace after it has read its keys, so these are the next frame's; the pause
    // comes between two frames.
    void waitForRetrace() override {
        // With 39 presents done, frame 40 has read its keys, so this plays frame 41; a delay after
        // the 40th present plays 41 again.
        play(presents_ + 2);
        display_.waitForRetrace();
    }
    void delay(int milliseconds) override {
        play(presents_ + 1);
        display_.delay(milliseconds);
    }
    void present(const Rgb565* pixels, int width, int height) override {
        display_.present(pixels, width, height);
        ++presents_;
    }
    void presentDrawn(const Rgb565* pixels, int width, int height, const DrawingRecord& record) override {
        display_.presentDrawn(pixels, width, height, record);
        ++presents_;
    }
    void close() override { display_.close(); }

private:
    // An empty escHeld_ must be tested first, since calling it would throw.
    void play(int frame) { keys_.moveTo(frame, escHeld_ && escHeld_(frame)); }

    DisplayBackend& display_;
    KeyScriptPlayer keys_;
    std::function<bool(int)> escHeld_;
    int presents_ = 0;
};

}  // namespace

// The wrapper keeps references to display and events, so both must outlive it; the holds are used
// up during construction.
std::unique_ptr<DisplayBackend> withKeyScript(DisplayBackend& display, KeyEvents& events,
                                              const std::vector<KeyHold>& keys, std::function<bool(int)> escHeld) {
    return std::make_unique<ScriptedDisplay>(display, events, keys, std::move(escHeld));
}
