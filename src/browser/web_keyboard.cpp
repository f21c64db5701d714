#include "browser/web_keyboard.h"

#include <emscripten.h>

#include <cstring>

#include "input/key_events.h"

namespace {

struct CodeUsage {
    const char* code;
    HidUsage usage;
};

constexpr CodeUsage CodeTable[] = {
#define SCRIPT_KEY(usage, code, name) {code, usage},
#define KEY(usage, code) {code, usage},
#include "input/keys.def"
#undef SCRIPT_KEY
#undef KEY
};

// The HID usage of a KeyboardEvent.code ("KeyA", "ArrowRight", "Numpad6"); 0 for none.
HidUsage hidUsageForCode(const char* code) {
    if (code == nullptr) return 0;
    for (const CodeUsage& entry : CodeTable)
        if (std::strcmp(entry.code, code) == 0) return entry.usage;
    return 0;
}

}  // namespace

namespace {

// The page calls in without a context of its own, so the running show's key events are kept here.
KeyEvents* pageKeys = nullptr;

}  // namespace

void sendPageKeysTo(KeyEvents* keys) { pageKeys = keys; }

extern "C" EMSCRIPTEN_KEEPALIVE void webKeyEvent(const char* code, int pressed, int numLock) {
    HidUsage usage = hidUsageForCode(code);
    if (usage != 0 && pageKeys != nullptr) pageKeys->queue(usage, pressed != 0, numLock != 0);
}
