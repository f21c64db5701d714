// Scripted keys reach the handler as a keyboard sends them: through the shared key rules, each name on its own
// key, held exactly over its frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lantern.h"
#include "fixture_data.h"
#include "headless/headless.h"
#include "input/key_events.h"
#include "input/key_script.h"
#include "input/keyboard.h"
#include "resources/datapath.h"
#include "state/show.h"

namespace {

struct Named {
    const char* name;
    KeyCode key;
};

// The keypad's 4 and 6 share make codes with the grey arrows, which come after 0xE0.
constexpr Named Names[] = {{"Esc", 1},    {"F1", 59},   {"F2", 60},   {"F3", 61},     {"Left", 203},  {"Right", 205},
                          {"Up", 200},   {"Down", 208}, {"KP4", 75}, {"KP6", 77},    {"Space", 57},  {"Enter", 28}};

struct Keys {
    Keys() { keyboard.installKeyboardHandler(); }

    std::vector<KeyCode> down() const {
        std::vector<KeyCode> keys;
        for (int key = 0; key < 256; ++key)
            if (keyboard.isKeyDown(static_cast<KeyCode>(key))) keys.push_back(static_cast<KeyCode>(key));
        return keys;
    }

    Keyboard keyboard;
    KeyEvents events{keyboard};
};

}  // namespace

TEST(KeyScript, EachNameHoldsItsOwnKeyOverItsFrames) {
    for (const Named& n : Names) {
        Keys keys;
        std::vector<KeyHold> holds;
        std::string error;
        ASSERT_TRUE(parseKeyScript(std::string(n.name) + "@2-3", holds, error)) << error;
        KeyScriptPlayer player(keys.events, holds);
        const std::vector<std::vector<KeyCode>> want = {{}, {n.key}, {n.key}, {}};
        for (int frame = 1; frame <= 4; ++frame) {
            player.moveTo(frame, false);
            keys.events.deliver();
            EXPECT_EQ(keys.down(), want[frame - 1]) << n.name << " at frame " << frame;
        }
    }
}

// Overlapping holds keep a key down until the last lets go; Esc held for the end stays down whatever the script says.
TEST(KeyScript, OverlapsAndTheEnd) {
    Keys keys;
    std::vector<KeyHold> holds;
    std::string error;
    ASSERT_TRUE(parseKeyScript("Right@1-3,Right@2-5,Esc@1", holds, error)) << error;
    KeyScriptPlayer player(keys.events, holds);
    const std::vector<std::vector<KeyCode>> want = {{1, 205}, {205}, {205}, {205}, {205}, {}, {1}, {1}};
    for (int frame = 1; frame <= 8; ++frame) {
        player.moveTo(frame, frame >= 7);
        keys.events.deliver();
        EXPECT_EQ(keys.down(), want[frame - 1]) << "frame " << frame;
    }
}

// The maker's preview: a person's quick tap between two frames is seen for a frame, also when the script changes a
// key for that very frame.
TEST(KeyScript, APersonsTapBesideTheScript) {
    constexpr HidUsage F3 = 0x3C;
    Show show{DataFolder(fixtureRoot())};
    HeadlessDisplay display(&show.keyEvents);
    int modeAtEnd = NoWindowOpen;
    display.onPresent = [&](int frame) {
        if (frame == 40) {
            show.keyEvents.queue(F3, true, false);
            show.keyEvents.queue(F3, false, false);
        }
        if (frame == 80) {
            modeAtEnd = show.screenMode;
            requestClose();
        }
    };
    std::vector<KeyHold> holds;
    std::string error;
    ASSERT_TRUE(parseKeyScript("Space@42", holds, error)) << error;
    auto scripted = withKeyScript(display, show.keyEvents, holds);
    testing::internal::CaptureStdout();
    {
        Console console(*scripted);
        EXPECT_EQ(runLantern(show, console), 0);
    }
    testing::internal::GetCapturedStdout();
    forgetCloseRequest();
    EXPECT_EQ(modeAtEnd, PhotoWindowOpen);
}
