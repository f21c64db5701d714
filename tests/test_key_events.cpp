// The key rules between the platform and the handler: one change of a key per delivery, order kept, and the
// show run on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lantern.h"
#include "state/show.h"
#include "headless/headless.h"
#include "headless/run.h"
#include "input/key_events.h"
#include "input/keyboard.h"
#include "resources/datapath.h"
#include "fixture_data.h"

namespace {

constexpr HidUsage HidRight = 0x4F, HidLeft = 0x50, HidF1 = 0x3A, HidF3 = 0x3C, HidEsc = 0x29;

// A keyboard with its handler installed and the events on their way to it.
struct Keys {
    Keys() { keyboard.installKeyboardHandler(); }
    ~Keys() { forgetCloseRequest(); }

    // "+R -R" queues a press and a release of Right; R Right, L Left, F F1.
    void queue(const std::string& script) {
        for (std::size_t i = 0; i + 1 < script.size(); i += 3) {
            HidUsage key = script[i + 1] == 'R' ? HidRight : script[i + 1] == 'L' ? HidLeft : HidF1;
            events.queue(key, script[i] == '+', false);
        }
    }

    // The keys down after a delivery, in the order R, L, F.
    std::string down() const {
        std::string keys;
        if (keyboard.isKeyDown(KeyRight)) keys += 'R';
        if (keyboard.isKeyDown(KeyLeft)) keys += 'L';
        if (keyboard.isKeyDown(KeyF1)) keys += 'F';
        return keys;
    }

    Keyboard keyboard;
    KeyEvents events{keyboard};
};

struct KeyEventsFixture : ::testing::Test {
    Keys keys;
};

int runShow(Show& show, HeadlessDisplay& display) {
    Console console(display);
    testing::internal::CaptureStdout();
    int code = runLantern(show, console);
    testing::internal::GetCapturedStdout();
    forgetCloseRequest();
    return code;
}

}  // namespace

TEST_F(KeyEventsFixture, EachKeyChangesOncePerDelivery) {
    struct Case {
        const char* name;
        std::vector<std::string> queued;  // queued before each delivery
        std::vector<std::string> down;    // keys down after it
    };
    const Case cases[] = {
        {"a tap is down one frame, up the next", {"+R -R", "", ""}, {"R", "", ""}},
        {"five taps queued at once are five presses",
         {"+R -R +R -R +R -R +R -R +R -R", "", "", "", "", "", "", "", "", "", ""},
         {"R", "", "R", "", "R", "", "R", "", "R", "", ""}},
        {"a release and a new press wait for each other", {"+R", "-R +R", "", ""}, {"R", "", "R", "R"}},
        {"repeats of a held key pass", {"+R", "+R +R +R", "-R"}, {"R", "R", ""}},
        {"what follows a waiting event waits with it", {"+R -R +F", ""}, {"R", "F"}},
        {"two keys tapped together go down and up together", {"+R +L -R -L", ""}, {"RL", ""}},
        {"a release of a key that is up changes nothing", {"-R +R", ""}, {"R", "R"}},
        {"keys held over many frames", {"+L", "", "+R", "", "-L -R"}, {"L", "L", "RL", "RL", ""}},
    };
    for (const Case& c : cases) {
        Keys fresh;
        for (std::size_t i = 0; i < c.queued.size(); ++i) {
            fresh.queue(c.queued[i]);
            fresh.events.deliver();
            EXPECT_EQ(fresh.down(), c.down[i]) << c.name << ", delivery " << i + 1;
        }
    }
}

TEST_F(KeyEventsFixture, NumLockArrowsAndAFloodOfEvents) {
    keys.events.queue(HidRight, true, true);
    keys.events.queue(HidRight, false, true);
    keys.events.deliver();
    EXPECT_EQ(keys.keyboard.isKeyDown(KeyRight), 1);
    EXPECT_EQ(keys.keyboard.isKeyDown(170), 1);  // the fake shift
    keys.events.deliver();
    EXPECT_EQ(keys.keyboard.isKeyDown(KeyRight), 0);
    EXPECT_EQ(keys.keyboard.isKeyDown(170), 0);
    // Far more events than anyone types between two frames go at once rather than pile up.
    for (int i = 0; i < 1000; ++i) keys.queue("+R -R");
    keys.queue("+F");
    keys.events.deliver();
    EXPECT_EQ(keys.down(), "F");
}

TEST_F(KeyEventsFixture, CloseHoldsEscFromTheNextDeliveryOn) {
    requestClose();
    EXPECT_EQ(keys.keyboard.isKeyDown(KeyEsc), 0);
    keys.events.deliver();
    EXPECT_EQ(keys.keyboard.isKeyDown(KeyEsc), 1);
    keys.events.queue(HidEsc, false, false);  // letting go of Esc does not undo it
    keys.events.deliver();
    EXPECT_EQ(keys.keyboard.isKeyDown(KeyEsc), 1);
    forgetCloseRequest();  // another run's close is not this one's
    Keys next;
    next.events.deliver();
    EXPECT_EQ(next.keyboard.isKeyDown(KeyEsc), 0);
}

TEST_F(KeyEventsFixture, SwitchKeysNeverReachTheShow) {
    constexpr HidUsage Enter = 0x28, KeypadEnter = 0x58, F11 = 0x44;
    using W = WindowKey;
    struct Step { HidUsage key; bool pressed, repeat, alt; W want; };
    struct Case { const char* name; std::vector<Step> steps; };
    const Case cases[] = {
        {"Alt+Enter switches; its repeats and release stay with the window",
         {{Enter, true, false, true, W::Switch}, {Enter, true, true, true, W::Taken},
          {Enter, false, false, false, W::Taken}}},
        {"F11 switches, with or without Alt", {{F11, true, false, false, W::Switch}, {F11, false, false, false, W::Taken},
                                               {F11, true, false, true, W::Switch}}},
        {"keypad Enter with Alt too", {{KeypadEnter, true, false, true, W::Switch}}},
        {"Enter alone is the show's", {{Enter, true, false, false, W::Show}, {Enter, false, false, false, W::Show}}},
        {"Enter held before Alt: its repeats and release are the show's",
         {{Enter, true, false, false, W::Show}, {Enter, true, true, true, W::Show}, {Enter, false, false, true, W::Show}}},
        {"other keys with Alt are the show's", {{HidRight, true, false, true, W::Show}}},
    };
    for (const Case& c : cases) {
        Keys fresh;
        for (const Step& s : c.steps)
            EXPECT_EQ(fresh.events.windowKey(s.key, s.pressed, s.repeat, s.alt), s.want) << c.name << ", key " << s.key;
    }
}

// Taps sent between two frames, press and release together, each turn a photo; the show ignores Right only
// while a cross-fade runs, so they come 20 frames apart.
TEST(KeyEventsInTheShow, FiveTapsTurnFivePhotos) {
    struct Taps : HeadlessDisplay {
        explicit Taps(Show& s) : HeadlessDisplay(&s.keyEvents), show(s) {}
        Show& show;
        int photoAtEnd = 0;
        void present(const Rgb565* pixels, int width, int height) override {
            HeadlessDisplay::present(pixels, width, height);
            int k = presents() - LoadingPresents;
            if (k == 1) show.keyEvents.queue(HidF3, true, false);
            if (k == 2) show.keyEvents.queue(HidF3, false, false);
            if (k >= 40 && k < 140 && k % 20 == 0) {
                show.keyEvents.queue(HidRight, true, false);
                show.keyEvents.queue(HidRight, false, false);
            }
            if (k == 160) {
                photoAtEnd = show.photoNumber;
                requestClose();
            }
        }
    };
    Show show{DataFolder(fixtureRoot())};
    Taps display(show);
    EXPECT_EQ(runShow(show, display), 0);
    EXPECT_EQ(display.photoAtEnd, 6);
}

// An Esc that comes during the loading pause ends the run before the main loop draws anything.
TEST(KeyEventsInTheShow, EscDuringThePauseDrawsNoMainLoopFrame) {
    Show show{DataFolder(fixtureRoot())};
    HeadlessDisplay display(&show.keyEvents);
    int pause = 0;
    display.onDelay = [&](int milliseconds) {
        pause = milliseconds;
        show.keyEvents.queue(HidEsc, true, false);
    };
    EXPECT_EQ(runShow(show, display), 0);
    EXPECT_EQ(pause, 300);
    EXPECT_EQ(display.presents(), LoadingPresents);
}
