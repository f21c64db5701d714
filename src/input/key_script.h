// Key scripts: keys held over frames ("F3@40-45,Right@80,Esc@300"), played through the shared key rules as if a
// person pressed them. The capture tool, the recorder and the desktop's preview for the maker use them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input/key_events.h"

// A key held from frame `first` to frame `last` inclusive; frames are numbered by presents from 1.
struct KeyHold {
    std::string key;
    int first = 0;
    int last = 0;
};

// A frame number: digits only, at most nine of them.
bool parseFrameNumber(const std::string& text, int& value);
// Parses "F3@40-45,Right@80,Esc@300"; false with a one-line reason on a malformed script.
bool parseKeyScript(const std::string& script, std::vector<KeyHold>& keys, std::string& error);
// A script file's text as one script: line breaks and blanks separate keys as commas do.
std::string scriptFromFileText(const std::string& text);
// Parses "1,50,100-120".
bool parseFrameList(const std::string& list, std::vector<std::pair<int, int>>& ranges, std::string& error);

// Plays a script in frame order, so a long one costs nothing per frame; a key is down while any of its holds
// covers the frame.
class KeyScriptPlayer {
public:
    KeyScriptPlayer(KeyEvents& events, const std::vector<KeyHold>& holds);
    // Queues the key events that bring the keys to what the script holds at `frame`, Esc also when escHeld;
    // the platform delivers them with its own.
    void moveTo(int frame, bool escHeld);

private:
    struct Change {
        int frame;
        int key;
        int delta;
    };
    KeyEvents& events_;
    std::vector<Change> changes_;
    std::size_t next_ = 0;
    std::vector<int> holds_;
    std::vector<bool> down_;
};

// The script in LANTERN_KEYS, if any; a malformed one is named on standard error and left out.
std::vector<KeyHold> keysFromEnvironment();

class DisplayBackend;
// A platform's display that also plays a key script, counted in presents from 1, beside the keys a person
// presses: the headless runs, and the desktop program's preview of a page or a photo for the maker. The script's
// events are queued where the platform pumps its own and delivered with them, before the frame they are for.
// escHeld(frame), if given, holds Esc down at that frame whatever the script says.
std::unique_ptr<DisplayBackend> withKeyScript(DisplayBackend& display, KeyEvents& events,
                                              const std::vector<KeyHold>& keys, std::function<bool(int)> escHeld = nullptr);
