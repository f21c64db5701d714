// The key rules between the platform and the handler: one change of a key per delivery, order kept, and the
// show run on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lantern.h"
#include "state/show_state.h"
#include "headless/headless.h"
#include "headless/run.h"
#include "input/key_events.h"
#include "input/keyboard.h"
#include "resources/datapath.h"
#include "fixture_data.h"

namespace {

constexpr HidUsage HidRight = 0x4F, HidLeft = 0x50, HidF1 = 0x3A, HidF3 = 0x3C, HidEsc = 0x29;

struct KeyEventsFixture : ::testing::Test {
    void SetUp() override {
        resetKeyEvents();
        installKeyboardHandler();
    }
    void TearDown() override {
        removeKeyboardHandler();
        resetKeyEvents();
    }
};

// "+R -R" queues a press and a release of Right; R Right, L Left, F F1.
void queue(const std::string& events) {
    for (std::size_t i = 0; i + 1 < events.size(); i += 3) {
        HidUsage key = events[i + 1] == 'R' ? HidRight : events[i + 1] == 'L' ? HidLeft : HidF1;
        queueKeyEvent(key, events[i] == '+', false);
    }
}

// The keys down after a delivery, in the order R, L, F.
std::string keysDown() {
    std::string down;
    if (isKeyDown(KeyRight)) down += 'R';
    if (isKeyDown(KeyLeft)) down += 'L';
    if (isKeyDown(KeyF1)) down += 'F';
    return down;
}

int runShow(HeadlessDisplay& display) {
    setDataRoot(fixtureRoot());
    Console console(display);
    testing::internal::CaptureStdout();
    int code = runLantern(console);
    testing::internal::GetCapturedStdout();
    setDataRoot(".");
    resetKeyEvents();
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
        resetKeyEvents();
        removeKeyboardHandler();
        installKeyboardHandler();
        for (std::size_t i = 0; i < c.queued.size(); ++i) {
            queue(c.queued[i]);
            deliverKeyEvents();
            EXPECT_EQ(keysDown(), c.down[i]) << c.name << ", delivery " << i + 1;
        }
    }
}

TEST_F(KeyEventsFixture, NumLockArrowsAndAFloodOfEvents) {
    queueKeyEvent(HidRight, true, true);
    queueKeyEvent(HidRight, false, true);
    deliverKeyEvents();
    EXPECT_EQ(isKeyDown(KeyRight), 1);
    EXPECT_EQ(isKeyDown(170), 1);  // the fake shift
    deliverKeyEvents();
    EXPECT_EQ(isKeyDown(KeyRight), 0);
    EXPECT_EQ(isKeyDown(170), 0);
    // Far more events than anyone types between two frames go at once rather than pile up.
    for (int i = 0; i < 1000; ++i) queue("+R -R");
    queue("+F");
    deliverKeyEvents();
    EXPECT_EQ(keysDown(), "F");
}

TEST_F(KeyEventsFixture, CloseHoldsEscFromTheNextDeliveryOn) {
    requestClose();
    EXPECT_EQ(isKeyDown(KeyEsc), 0);
    deliverKeyEvents();
    EXPECT_EQ(isKeyDown(KeyEsc), 1);
    queueKeyEvent(HidEsc, false, false);  // letting go of Esc does not undo it
    deliverKeyEvents();
    EXPECT_EQ(isKeyDown(KeyEsc), 1);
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
        resetKeyEvents();
        for (const Step& s : c.steps)
            EXPECT_EQ(windowKey(s.key, s.pressed, s.repeat, s.alt), s.want) << c.name << ", key " << s.key;
    }
}

// Taps sent between two frames, press and release together, each turn a photo; the show ignores Right only
// while a cross-fade runs, so they come 20 frames apart.
TEST(KeyEventsInTheShow, FiveTapsTurnFivePhotos) {
    struct Taps : HeadlessDisplay {
        int photoAtEnd = 0;
        void present(const Rgb565* pixels, int width, int height) override {
            HeadlessDisplay::present(pixels, width, height);
            int k = presents() - LoadingPresents;
            if (k == 1) queueKeyEvent(HidF3, true, false);
            if (k == 2) queueKeyEvent(HidF3, false, false);
            if (k >= 40 && k < 140 && k % 20 == 0) {
                queueKeyEvent(HidRight, true, false);
                queueKeyEvent(HidRight, false, false);
            }
            if (k == 160) {
                photoAtEnd = photoNumber;
                requestClose();
            }
        }
    } display;
    EXPECT_EQ(runShow(display), 0);
    EXPECT_EQ(display.photoAtEnd, 6);
}

// An Esc that comes during the loading pause ends the run before the main loop draws anything.
TEST(KeyEventsInTheShow, EscDuringThePauseDrawsNoMainLoopFrame) {
    HeadlessDisplay display;
    int pause = 0;
    display.onDelay = [&](int milliseconds) {
        pause = milliseconds;
        queueKeyEvent(HidEsc, true, false);
    };
    EXPECT_EQ(runShow(display), 0);
    EXPECT_EQ(pause, 300);
    EXPECT_EQ(display.presents(), LoadingPresents);
}
