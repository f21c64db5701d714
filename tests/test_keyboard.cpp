/*
 * Sends raw scan code bytes to a keyboard's interrupt handler and reads back which keys are down,
 * then checks the bytes made from SDL scancodes, and last joins the two. Prefixes aside, a byte's
 * top bit marks a release, and 0xE0 moves the key of the next byte up by 128 in the table. Bytes
 * that come while no handler is installed leave no key down, so a test installs one before the
 * bytes it wants counted.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "input/keyboard.h"
#include "input/key_events.h"

namespace {

struct KeyboardFixture : ::testing::Test {
    void SetUp() override { keyboard.installKeyboardHandler(); }
    void send(const std::vector<std::uint8_t>& bytes) {
        for (auto b : bytes) keyboard.keyboardInterrupt(b);
    }
    Keyboard keyboard;
};

struct ByteCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<KeyCode> down;  // keys that must read 1 afterwards
    std::vector<KeyCode> up;    // keys that must read 0 afterwards
};

}  // namespace

TEST_F(KeyboardFixture, ByteSequences) {
    // 0x4B is keypad 4 and lands on 75; after 0xE0 it lands on 75 + 128 = 203, the left arrow,
    // whose release byte is 0x4B | 0x80 = 0xCB. With Num Lock a fake shift comes along, 0xE0 0x2A,
    // on 42 + 128 = 170, so the real shift at 42 has to stay up.
    const ByteCase cases[] = {
        {"grey left press", {0xE0, 0x4B}, {KeyLeft}, {75}},
        {"grey left press and release", {0xE0, 0x4B, 0xE0, 0xCB}, {}, {KeyLeft}},
        {"keypad 4 and 6 are not the arrows", {0x4B, 0x4D}, {75, 77}, {KeyLeft, KeyRight}},
        {"num lock arrow press", {0xE0, 0x2A, 0xE0, 0x4B}, {KeyLeft, 170}, {42}},
        {"num lock arrow release", {0xE0, 0x2A, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0xAA}, {}, {KeyLeft, 170}},
        {"pause sets and clears, 0xE1 releases 97", {0x61, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, {29, 69, 97}},
        {"two prefixes in a row", {0xE0, 0xE0, 0x4D}, {KeyRight}, {77}},
        {"typematic repeats stay down", {0x3B, 0x3B, 0x3B}, {KeyF1}, {}},
        {"controller replies count as releases", {0x7A, 0xFA, 0x7E, 0xFE, 0x7F, 0xFF}, {}, {0x7A, 0x7E, 0x7F}},
        {"prefix ends after one byte", {0xE0, 0x01, 0x01}, {KeyEsc, 129}, {}},
    };
    for (const ByteCase& c : cases) {
        // Removing first is what empties the table: a second install alone keeps it, and keys of
        // the case before would still read 1.
        keyboard.removeKeyboardHandler();
        keyboard.installKeyboardHandler();
        send(c.bytes);
        for (KeyCode k : c.down) EXPECT_EQ(keyboard.isKeyDown(k), 1) << c.name << " key " << int(k);
        for (KeyCode k : c.up) EXPECT_EQ(keyboard.isKeyDown(k), 0) << c.name << " key " << int(k);
    }
}

TEST_F(KeyboardFixture, KeyHeldBeforeInstallReadsUpUntilRepeated) {
    send({0x3C});
    keyboard.installKeyboardHandler();  // a second install keeps the table
    EXPECT_EQ(keyboard.isKeyDown(KeyF2), 1);
    keyboard.removeKeyboardHandler();
    keyboard.keyboardInterrupt(0x3D);  // F3 goes down while no handler is installed
    keyboard.installKeyboardHandler();
    EXPECT_EQ(keyboard.isKeyDown(KeyF3), 0);
    EXPECT_EQ(keyboard.isKeyDown(KeyF2), 0);
    // A held key repeats its press byte, and that repeat is what brings it into the new table.
    send({0x3D});
    EXPECT_EQ(keyboard.isKeyDown(KeyF3), 1);
}

TEST(Set1Translation, KeysOfTheSystemAndOthers) {
    struct Case {
        SDL_Scancode key;
        bool pressed;
        bool numLock;
        std::vector<std::uint8_t> bytes;
    };
    // With Num Lock on, the fake shift goes down before a grey arrow's press and up after its
    // release, while keypad 4 stays a single byte. Pause sends press and release together when
    // pressed, so letting go of it yields nothing.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, true, false, {0x01}},       {SDL_SCANCODE_ESCAPE, false, false, {0x81}},
        {SDL_SCANCODE_F1, true, false, {0x3B}},           {SDL_SCANCODE_F2, true, false, {0x3C}},
        {SDL_SCANCODE_F3, false, false, {0xBD}},          {SDL_SCANCODE_LEFT, true, false, {0xE0, 0x4B}},
        {SDL_SCANCODE_RIGHT, false, false, {0xE0, 0xCD}}, {SDL_SCANCODE_KP_4, true, true, {0x4B}},
        {SDL_SCANCODE_KP_6, true, false, {0x4D}},         {SDL_SCANCODE_LEFT, true, true, {0xE0, 0x2A, 0xE0, 0x4B}},
        {SDL_SCANCODE_LEFT, false, true, {0xE0, 0xCB, 0xE0, 0xAA}},
        {SDL_SCANCODE_A, true, false, {0x1E}},            {SDL_SCANCODE_RCTRL, true, false, {0xE0, 0x1D}},
        {SDL_SCANCODE_PAUSE, true, false, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {SDL_SCANCODE_PAUSE, false, false, {}},           {SDL_SCANCODE_VOLUMEUP, true, false, {}},
    };
    for (const Case& c : cases) {
        std::uint8_t out[8];
        int n = set1Bytes(c.key, c.pressed, c.numLock, out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), c.bytes) << SDL_GetScancodeName(c.key);
    }
}

TEST(Set1Translation, ArrowsReachTheTableAsTheGreyKeys) {
    Keyboard keyboard;
    keyboard.installKeyboardHandler();
    std::uint8_t out[8];
    // One keyboard serves both rounds, so the first release has to leave Right up for the second.
    // The bare 0x4D is 77, keypad 6; the prefix makes it 205.
    for (bool numLock : {false, true}) {
        int n = set1Bytes(SDL_SCANCODE_RIGHT, true, numLock, out);
        for (int i = 0; i < n; ++i) keyboard.keyboardInterrupt(out[i]);
        EXPECT_EQ(keyboard.isKeyDown(KeyRight), 1);
        EXPECT_EQ(keyboard.isKeyDown(77), 0);
        n = set1Bytes(SDL_SCANCODE_RIGHT, false, numLock, out);
        for (int i = 0; i < n; ++i) keyboard.keyboardInterrupt(out[i]);
        EXPECT_EQ(keyboard.isKeyDown(KeyRight), 0);
    }
}
