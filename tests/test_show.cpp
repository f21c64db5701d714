// The show frame by frame on the fixture DATA: the loading screen, the main loop's window protocol, paging.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "headless/run.h"
#include "headless/run_options.h"
#include "app/lantern.h"
#include "state/show.h"
#include "headless/headless.h"
#include "input/keyboard.h"
#include "resources/datapath.h"
#include "resources/loaders.h"
#include "fixture_data.h"
#include "windows/photo_window.h"

namespace {

namespace fs = std::filesystem;

// Turns the k-th frame of the main loop, counted from 1, into a present number of the whole run,
// which also counts the loading screen. Key scripts and frame records both use the whole-run
// numbering, so expectations written in main loop frames must pass through here or through at().
int mainFrame(int k) { return LoadingPresents + k; }
std::string at(int k) { return std::to_string(mainFrame(k)); }

struct ShowRun {
    CaptureResult result;
    std::string out;
    // Presents count from 1 and the vector from 0, hence the subtraction. at() throws when a run
    // ended too early, so the test fails instead of reading past the records.
    const FrameRecord& frame(int present) const { return result.frames.at(present - 1); }
    const FrameRecord& main(int k) const { return frame(mainFrame(k)); }
};

ShowRun run(const std::string& keys, int frames, const std::string& root = fixtureRoot(),
        std::function<void(const Show&, int, const std::vector<Rgb565>&)> onFrame = nullptr) {
    CaptureOptions options;
    options.root = root;
    std::string error;
    EXPECT_TRUE(parseKeyScript(keys, options.keys, error)) << error;
    options.frames = frames;
    options.onFrame = std::move(onFrame);
    testing::internal::CaptureStdout();
    ShowRun r;
    r.result = runCapture(options);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

const char CreditsText[] =
    "Programing + Gfx : VeRtEx\nLtn Logo         : Kolba\nMusic            : Qu4rk\n";

// Rows of 640 pixels, top row first. There is no bounds check, so the frame must have been stored:
// looking up a missing key in a test's map gives an empty vector, and indexing that is undefined.
Rgb565 pixelAt(const std::vector<Rgb565>& frame, int x, int y) { return frame[static_cast<size_t>(y) * 640 + x]; }

}  // namespace

TEST(Loading, FadeProgressAndFirstFrame) {
    std::map<int, std::vector<Rgb565>> frames;
    ShowRun r = run("", LoadingPresents + 1, fixtureRoot(), [&](const Show&, int n, const std::vector<Rgb565>& f) {
        if (n == 1 || n == 26 || n == 32) frames[n] = f;
    });
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.out, CreditsText);
    ASSERT_EQ(r.result.frames.size(), size_t(LoadingPresents + 1));  // and one frame of the main loop
    for (int k = 1; k <= 26; ++k) EXPECT_EQ(r.frame(k).fadeLevel, (k - 1) * 10) << "fade frame " << k;
    for (int k = 27; k <= 32; ++k) EXPECT_EQ(r.frame(k).fadeLevel, 260);
    // Frame 1 blends at alpha 0, so the logo alone shows; frame 26 at 250. The keyed border shows the logo.
    Rgb565 logo = pixelAt(frames[1], 10, 10);
    EXPECT_EQ(pixelAt(frames[1], 560, 460), logo);
    EXPECT_NE(pixelAt(frames[26], 560, 460), logo);
    EXPECT_EQ(pixelAt(frames[26], 501, 446), logo);
    // Progress blocks form one bar from x 517 to 594, rows 454 to 472, after the last step.
    Rgb565 block = pixelAt(frames[32], 517, 454);
    for (int x = 517; x <= 594; ++x) EXPECT_EQ(pixelAt(frames[32], x, 472), block) << x;
    EXPECT_NE(pixelAt(frames[32], 595, 460), block);
    EXPECT_NE(pixelAt(frames[32], 516, 460), block);
}

TEST(MainLoop, EscInTheFirstFrameDrawsNothing) {
    // The main loop reads Esc before it presents, so a key set for its first frame leaves just the
    // loading screen's presents. The credits are printed all the same.
    ShowRun r = run("Esc@" + at(1), 0);
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.result.frames.size(), size_t(LoadingPresents));
    EXPECT_EQ(r.out, CreditsText);
}

// The credits come from DATA's CREDITS.TXT, checked at start-up as the maker's tool checks them: what the check
// refuses is never printed, the start-up fails instead.
TEST(MainLoop, CreditsFromTheData) {
    const std::string refused = "ptc error: Could not unpack file.\n";
    struct Case { const char* name; std::string file, printed; int exitCode; };
    const Case cases[] = {
        {"three", "Kod : My\nLogo : Ktoś\nMuzyka : Ktoś inny\n", "Kod : My\nLogo : Ktoś\nMuzyka : Ktoś inny\n", 0},
        {"no last line feed", "a\nb\nc", "a\nb\nc\n", 0},
        {"a BOM and CR LF", "\xEF\xBB\xBF" "a\r\nb\r\nc\r\n", "a\nb\nc\n", 0},
        {"four", "a\nb\nc\nd\n", refused, 1},
        {"too wide", std::string(80, 'w') + "\nb\nc\n", refused, 1},
        {"not UTF-8", "Muzyka: \xA3\xF3" "d\xBC\nb\nc\n", refused, 1},
        {"an emoji", "Muzyka: \xF0\x9F\x8E\x89\nb\nc\n", refused, 1},
    };
    for (const Case& c : cases) {
        const std::string root = fixtureWithout("credits", {});
        std::ofstream(root + "/DATA/CREDITS.TXT", std::ios::binary) << c.file;
        testing::internal::CaptureStderr();
        ShowRun r = run("Esc@" + at(1), 0, root);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.out, c.printed) << c.name;
        EXPECT_EQ(r.result.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(err.find("CREDITS.TXT:") != std::string::npos, c.exitCode != 0) << c.name << ": " << err;
    }
}

TEST(MainLoop, TextFadesInByItselfAndPanelFades) {
    ShowRun r = run("", mainFrame(40));
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(r.main(k).text.alpha, std::min(16 * k, 255)) << k;  // alpha after drawing 16 * (k - 1)
        EXPECT_EQ(r.main(k).screenMode, k < 16 ? NoWindowOpen : TextWindowOpen) << k;
    }
    EXPECT_EQ(r.main(16).text.opening, 1);  // still opening until the first open frame
    EXPECT_EQ(r.main(17).text.opening, 0);
    EXPECT_EQ(r.main(17).text.busy, 0);
    for (int k = 1; k <= 40; ++k) EXPECT_EQ(r.main(k).fadeLevel, std::min(8 * k, 256)) << k;
    EXPECT_EQ(r.main(33).hash, r.main(40).hash);  // opaque from the 33rd frame, and nothing else moves
    EXPECT_NE(r.main(31).hash, r.main(32).hash);
}

TEST(MainLoop, NoticeReplacesTextInTheSameFrames) {
    ShowRun r = run("F2@" + at(20), mainFrame(60));
    EXPECT_EQ(r.main(20).text.phase, PhaseClosing);
    EXPECT_EQ(r.main(20).notice.opening, 1);
    EXPECT_EQ(r.main(20).notice.alpha, 0);  // the starting frame draws nothing
    for (int k = 21; k <= 36; ++k) {
        EXPECT_EQ(r.main(k).notice.alpha, std::min(16 * (k - 20), 255)) << k;
        if (k < 36) {
            EXPECT_EQ(r.main(k).text.alpha, 255 - 16 * (k - 20)) << k;
        }
    }
    EXPECT_EQ(r.main(36).text.phase, PhaseIdle);
    EXPECT_EQ(r.main(36).screenMode, NoticeWindowOpen);
    EXPECT_EQ(r.main(60).screenMode, NoticeWindowOpen);
    EXPECT_EQ(r.main(60).text.opening, 0);  // the text stays closed
}

TEST(MainLoop, F1AndF2TogetherNeverSettle) {
    ShowRun r = run("F1@" + at(20) + "-" + at(300) + ",F2@" + at(20) + "-" + at(300), mainFrame(300));
    int textCloses = 0, noticeCloses = 0;
    for (int k = 60; k <= 300; ++k) {
        textCloses += r.main(k).text.phase == PhaseClosing && r.main(k - 1).text.phase != PhaseClosing;
        noticeCloses += r.main(k).notice.phase == PhaseClosing && r.main(k - 1).notice.phase != PhaseClosing;
    }
    EXPECT_GE(textCloses, 3);
    EXPECT_GE(noticeCloses, 3);
}

TEST(MainLoop, PagingInTheTextWindow) {
    struct Case {
        const char* name;
        std::string keys;
        int frame;
        int page;
    };
    // The text window is open from frame 16, so most cases press at 20 or later. A held Right
    // turns a page every second frame: page 2 at frame 20, page 3 at 22, page 12 at 40, and no
    // further however long it is held.
    const Case cases[] = {
        {"Left at page 1", "Left@" + at(20) + "-" + at(30), 30, 1},
        {"Right while fading in", "Right@" + at(5) + "-" + at(15), 16, 1},
        {"Right once", "Right@" + at(20), 21, 2},
        {"held Right: the change frame", "Right@" + at(20) + "-" + at(200), 22, 3},
        {"held Right: the frame after", "Right@" + at(20) + "-" + at(200), 23, 3},
        {"held Right stops at 12", "Right@" + at(20) + "-" + at(200), 200, 12},
        {"Left back from 12", "Right@" + at(20) + "-" + at(50) + ",Left@" + at(60), 61, 11},
        {"F2 fading: no paging", "F2@" + at(20) + ",Right@" + at(22) + "-" + at(30), 30, 1},
    };
    for (const Case& c : cases) {
        ShowRun r = run(c.keys, mainFrame(c.frame));
        EXPECT_EQ(r.main(c.frame).pageNumber, c.page) << c.name;
    }
    // Every second frame: the change frame draws no text and blocks the next; the one after draws the page.
    ShowRun r = run("Right@" + at(40) + "-" + at(45), mainFrame(46));
    for (int k = 40; k <= 45; ++k) EXPECT_EQ(r.main(k).pageNumber, 2 + (k - 40) / 2) << k;
    EXPECT_EQ(r.main(40).hash, r.main(42).hash) << "a change frame shows the page without text";
    EXPECT_NE(r.main(41).hash, r.main(43).hash) << "pages 2 and 3 differ";
}

TEST(PhotoTour, OrderMappingAndCrossFade) {
    std::map<int, Rgb565> photoPixel;
    std::map<int, int> nextArrow, prevArrow;
    int captionX = 0;
    // F3 at frame 20 fades the photos in over frames 20..35; Right held from 40 changes at 40, 56, 72, ...
    ShowRun r = run("F3@" + at(20) + ",Right@" + at(40) + "-" + at(400), mainFrame(400), fixtureRoot(),
                [&](const Show& show, int n, const std::vector<Rgb565>& f) {
                    photoPixel[n] = pixelAt(f, 320, 200);
                    nextArrow[n] = show.nextArrowAlpha;
                    prevArrow[n] = show.prevArrowAlpha;
                    captionX = show.shownCaption.x;
                });
    EXPECT_EQ(r.main(35).screenMode, PhotoWindowOpen);
    EXPECT_EQ(r.main(34).screenMode, NoWindowOpen);
    const int fileOfPhoto[] = {1, 2, 3, 5, 4, 6, 7, 8, 9};
    EXPECT_EQ(photoPixel[mainFrame(38)], photoFileColour(1));
    for (int photo = 2; photo <= 9; ++photo) {
        int change = 40 + 16 * (photo - 2);
        EXPECT_EQ(r.main(change).photoNumber, photo);
        EXPECT_EQ(r.main(change).photo.phase, PhaseChange);
        EXPECT_EQ(r.main(change + 15).photo.busy, 0) << "the cross-fade ends after 16 frames";
        // The frame after the change completes shows the new photo opaque only if no new change starts;
        // the last frame of each cross-fade draws it at 240 over the outgoing one at 15.
        EXPECT_NE(photoPixel[mainFrame(change + 8)], photoFileColour(fileOfPhoto[photo - 1]));
    }
    EXPECT_EQ(r.main(400).photoNumber, 9);
    EXPECT_EQ(photoPixel[mainFrame(400)], photoFileColour(9));
    EXPECT_EQ(captionX, 45);
    // At photo 9 the next arrow is steady and the previous one blinks.
    EXPECT_EQ(nextArrow[mainFrame(399)], 255);
    int prevDims = 0;
    for (int k = 300; k < 400; ++k) prevDims += prevArrow[mainFrame(k)] == 80;
    EXPECT_EQ(prevDims, 50);
}

TEST(PhotoTour, PhotoFourShowsThePictureOfPht5) {
    std::map<int, Rgb565> photoPixel;
    std::map<int, std::string> line;
    std::string caption;
    ShowRun r = run("F3@" + at(20) + ",Right@" + at(40) + ",Right@" + at(60) + ",Right@" + at(80), mainFrame(110),
                fixtureRoot(), [&](const Show& show, int n, const std::vector<Rgb565>& f) {
                    photoPixel[n] = pixelAt(f, 320, 200);
                    line[n] = show.photoLine;
                    caption = show.shownCaption.text;
                });
    EXPECT_EQ(r.main(100).photoNumber, 4);
    EXPECT_EQ(line[mainFrame(100)], "Photo 4 of 9");
    EXPECT_EQ(photoPixel[mainFrame(100)], photoFileColour(5));
    EXPECT_EQ(caption, captionTable[3].text);
}

TEST(PhotoTour, ArrowsBlinkAtPhotoOne) {
    std::map<int, int> nextArrow, prevArrow;
    run("F3@" + at(20), mainFrame(100), fixtureRoot(), [&](const Show& show, int n, const std::vector<Rgb565>&) {
        nextArrow[n] = show.nextArrowAlpha;
        prevArrow[n] = show.prevArrowAlpha;
    });
    // Counting starts in the first open frame (36): 255 for ten frames, 80 for ten.
    for (int k = 36; k < 100; ++k) {
        EXPECT_EQ(prevArrow[mainFrame(k)], 255) << k;
        int tick = (k - 36) % 20;
        EXPECT_EQ(nextArrow[mainFrame(k)], tick >= 9 && tick < 19 ? 80 : 255) << k;
    }
}

TEST(PhotoTour, CrossFadeAbandonedByF1) {
    std::map<int, Rgb565> photoPixel;
    std::map<int, std::string> line, caption;
    // Right at 40 starts the change to photo 2; F1 at 45 closes the window with the old photo; Right at 140 in
    // the tour opened again goes on to photo 3.
    ShowRun r = run("F3@" + at(20) + ",Right@" + at(40) + ",F1@" + at(45) + ",F3@" + at(100) + ",Right@" + at(140),
                    mainFrame(170), fixtureRoot(), [&](const Show& show, int n, const std::vector<Rgb565>& f) {
                        photoPixel[n] = pixelAt(f, 320, 200);
                        line[n] = show.photoLine;
                        caption[n] = show.shownCaption.text;
                    });
    EXPECT_EQ(r.main(45).photo.phase, PhaseClosing);
    EXPECT_EQ(r.main(45).photoNumber, 2);
    EXPECT_EQ(caption[mainFrame(59)], captionTable[0].text) << "and the old caption, to its last frame";
    EXPECT_EQ(r.main(60).photo.phase, PhaseIdle);
    EXPECT_EQ(r.main(62).screenMode, TextWindowOpen);
    // Opened again: the photo and caption its number names.
    EXPECT_EQ(r.main(130).screenMode, PhotoWindowOpen);
    EXPECT_EQ(line[mainFrame(130)], "Photo 2 of 9");
    EXPECT_EQ(photoPixel[mainFrame(130)], photoFileColour(2));
    EXPECT_EQ(caption[mainFrame(130)], captionTable[1].text);
    EXPECT_EQ(r.main(170).photoNumber, 3);
    EXPECT_EQ(photoPixel[mainFrame(170)], photoFileColour(3));
}

// Two windows handing over in quick succession: whichever opens last stays open and works.
TEST(MainLoop, QuickHandOversLeaveTheLastWindowOpen) {
    struct Case {
        const char* name;
        std::string keys;  // in frames of the whole run, as lantern-capture counts them
        int frame;         // well after the keys
        int mode;
        int page, photo;
    };
    const Case cases[] = {
        {"F2 10 frames after F3", "F3@60,F2@70", 150, NoticeWindowOpen, 1, 1},
        {"F2 15 frames after F3", "F3@60,F2@75", 150, NoticeWindowOpen, 1, 1},
        {"F2 20 frames after F3", "F3@60,F2@80", 150, NoticeWindowOpen, 1, 1},
        {"F2 5 frames after F3", "F3@60,F2@65", 150, NoticeWindowOpen, 1, 1},
        {"then F1 opens the text and it pages", "F3@60,F2@75,F1@150,Right@200", 230, TextWindowOpen, 2, 1},
        {"then F3 opens the tour and it pages", "F3@60,F2@75,F1@150,Right@200,F3@240,Right@300", 340, PhotoWindowOpen, 2, 2},
        {"F1 while the tour fades in", "F2@60,F3@100,F1@115,Right@140", 170, TextWindowOpen, 2, 1},
    };
    for (const Case& c : cases) {
        ShowRun r = run(c.keys, c.frame);
        const FrameRecord& f = r.frame(c.frame);
        EXPECT_EQ(f.screenMode, c.mode) << c.name;
        EXPECT_EQ(f.pageNumber, c.page) << c.name;
        EXPECT_EQ(f.photoNumber, c.photo) << c.name;
        for (const WindowState& w : {f.text, f.notice, f.photo}) {
            EXPECT_FALSE(w.opening) << c.name << ": no window is left opening";
            EXPECT_EQ(w.busy, 0) << c.name << ": nor busy";
        }
    }
}

TEST(StartUp, FailuresGiveTheirLinesAndExitCode) {
    struct Case {
        const char* missing;
        const char* out;
    };
    const std::string open = "ptc error: Could not open file.\n";
    const std::string openThenCreate = open + "ptc error: Could not create surface.\n";
    // "o" expects the open error alone, "c" the open error followed by the surface error. Which
    // one applies depends on the file, so a change to how a picture is loaded may need its letter
    // changed here.
    const Case cases[] = {
        {"GFX/LTN.PAK", "c"}, {"GFX/LP.PAK", "c"},       {"GFX/LB.PAK", "o"},       {"GFX/MAINPAGE.PAK", "o"},
        {"GFX/PANEL.PAK", "c"}, {"GFX/LOGOSIK.PAK", "c"}, {"GFX/AR_R.PAK", "c"},    {"GFX/AR_L.PAK", "o"},
        {"GFX/PHT1.PAK", "c"}, {"GFX/PHT3.PAK", "o"},      {"GFX/PHT4.PAK", "c"},    {"GFX/PHT5.PAK", "o"},
        {"GFX/PHT8.PAK", "c"}, {"GFX/PHT9.PAK", "o"},      {"INVITE.PAK", "o"},
    };
    for (const Case& c : cases) {
        ShowRun r = run("", 100, fixtureWithout("missing", {c.missing}));
        EXPECT_EQ(r.result.exitCode, 1) << c.missing;
        EXPECT_EQ(r.out, c.out[0] == 'c' ? openThenCreate : open) << c.missing;
    }
    // The third argument names files that are present but damaged. They get past opening and fail
    // at unpacking, so the first line differs while the exit code stays 1.
    ShowRun corrupt = run("", 100, fixtureWithout("corrupt", {}, {"GFX/PHT2.PAK"}));
    EXPECT_EQ(corrupt.result.exitCode, 1);
    EXPECT_EQ(corrupt.out, "ptc error: Could not unpack file.\nptc error: Could not create surface.\n");
    // The music is not needed: the fixture has none, and a run with it missing ends normally.
    ShowRun silent = run("", mainFrame(5));
    EXPECT_EQ(silent.result.exitCode, 0);
}

TEST(StartUp, NoDisplayReportsAndUnwinds) {
    Show show;
    HeadlessDisplay display(&show.keyEvents);
    display.refuseOpen = true;
    Console console(display);
    testing::internal::CaptureStdout();
    int code = runLantern(show, console);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ptc error: Could not initialize.\n");
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(show.keyboard.handlerInstalled());
    EXPECT_EQ(show.surfacesCreated, 0);
}

TEST(Capture, SameScriptSameFrames) {
    // Mixes a photo fade-in, a held key with cross-fades and a switch to the notice. Both runs
    // share one process, so state left behind by the first would show up as a difference in the
    // second.
    const std::string keys = "F3@" + at(20) + ",Right@" + at(40) + "-" + at(60) + ",F2@" + at(80);
    ShowRun first = run(keys, mainFrame(100));
    ShowRun second = run(keys, mainFrame(100));
    ASSERT_EQ(first.result.frames.size(), second.result.frames.size());
    for (size_t i = 0; i < first.result.frames.size(); ++i) EXPECT_TRUE(first.result.frames[i] == second.result.frames[i]) << i;
}

TEST(Capture, ScriptsAndFrameLists) {
    struct Case {
        const char* script;
        bool ok;
    };
    // An entry is a key name, @ and a frame or a range. Frames start at 1 and a range may not run
    // backwards; an unknown key or a missing or non-numeric frame is refused. An error text must
    // be set exactly when parsing fails.
    const Case cases[] = {{"F3@40-45,Right@80,Esc@300", true}, {"KP4@1", true}, {"F4@3", false},
                          {"Right@0", false}, {"Right@9-3", false}, {"Right", false}, {"Right@x", false}};
    for (const Case& c : cases) {
        std::vector<KeyHold> keys;
        std::string error;
        EXPECT_EQ(parseKeyScript(c.script, keys, error), c.ok) << c.script;
        EXPECT_EQ(error.empty(), c.ok) << c.script;
    }
    std::vector<std::pair<int, int>> ranges;
    std::string error;
    ASSERT_TRUE(parseFrameList("1,50,100-120", ranges, error));
    // A single frame becomes a range whose two ends are equal, so 50 is stored as 50 to 50.
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{1, 1}, {50, 50}, {100, 120}}));
    EXPECT_FALSE(parseFrameList("1,,2", ranges, error));
}

// An Esc the loading screen never reads must not leave the run without an end.
TEST(Capture, EveryRunEnds) {
    struct Case {
        std::string script;
        int frames;
        size_t presents;
    };
    // Without a frame count, the run lasts DefaultFrames past the last scripted frame, whichever
    // key that is. An explicit count wins, but can't cut the loading screen short. In the last
    // case the loop reads Esc at its frame 8 and ends with 7 presented.
    const Case cases[] = {{"Esc@5", 0, 5 + DefaultFrames},
                          {"", 0, DefaultFrames},
                          {"Esc@5,Right@700", 0, 700 + DefaultFrames},
                          {"Esc@5", 50, 50},
                          {"", 10, LoadingPresents},  // the loading screen is always shown whole
                          {"Esc@" + at(8), 0, size_t(mainFrame(7))}};
    for (const Case& c : cases) {
        ShowRun r = run(c.script, c.frames);
        EXPECT_EQ(r.result.exitCode, 0) << c.script;
        EXPECT_EQ(r.result.frames.size(), c.presents) << c.script << " --frames " << c.frames;
    }
}

TEST(Capture, KeyScriptFromFile) {
    const std::string dir = testing::TempDir();
    const std::string path = dir + "/keys.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Mixes the separators a hand-edited file may hold: a bare line feed, indentation, a comma
    // before CR LF, and blank lines at the end. All of them must come out as single commas, with
    // none trailing.
    std::fputs("F3@40-45\n  Right@80,\r\nEsc@300\n\n", file);
    std::fclose(file);
    struct Case {
        std::string argument;
        std::string script;  // empty: refused
    };
    const Case cases[] = {{"F1@3", "F1@3"}, {"@" + path, "F3@40-45,Right@80,Esc@300"}, {"@" + dir, ""},
                          {"@" + dir + "/none.txt", ""}};
    for (const Case& c : cases) {
        std::string script, error;
        EXPECT_EQ(loadKeyScript(c.argument, script, error), !c.script.empty()) << c.argument;
        EXPECT_EQ(script, c.script) << c.argument;
        EXPECT_EQ(error.empty(), !c.script.empty()) << c.argument << ": " << error;
    }
}

// The tour shows every page, the notice and every photo, each long enough to read, and ends by its own Esc.
TEST(Capture, TourShowsEverythingOnce) {
    ShowRun r = run(tourScript(pageCount, photoCount), 0);
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(parseKeyScript(tourScript(pageCount, photoCount), options.keys, error));
    EXPECT_EQ(r.result.frames.size(), size_t(expectedPresents(options)));
    std::map<std::string, int> framesOpen;  // "text 3", "notice", "photo 9": frames fully open and still
    for (const FrameRecord& f : r.result.frames) {
        if (f.screenMode == TextWindowOpen && f.text.busy == 0) ++framesOpen["text " + std::to_string(f.pageNumber)];
        if (f.screenMode == NoticeWindowOpen) ++framesOpen["notice"];
        if (f.screenMode == PhotoWindowOpen && f.photo.busy == 0) ++framesOpen["photo " + std::to_string(f.photoNumber)];
    }
    EXPECT_EQ(framesOpen.size(), size_t(pageCount + 1 + photoCount));
    for (int page = 1; page <= pageCount; ++page) EXPECT_GE(framesOpen["text " + std::to_string(page)], 5 * 60);
    EXPECT_GE(framesOpen["notice"], 3 * 60);
    for (int photo = 1; photo <= photoCount; ++photo) EXPECT_GE(framesOpen["photo " + std::to_string(photo)], 3 * 60);
}

// The screen goes before the music and the keyboard, and the credits come only after all three.
TEST(StartUp, ShutdownOrder) {
    struct LoggingDisplay : HeadlessDisplay {
        explicit LoggingDisplay(Show& s) : HeadlessDisplay(&s.keyEvents), show(s) {}
        Show& show;
        void close() override {
            std::printf("[screen closed, keyboard %s]\n", show.keyboard.handlerInstalled() ? "installed" : "removed");
            HeadlessDisplay::close();
        }
        void present(const Rgb565* pixels, int width, int height) override {
            HeadlessDisplay::present(pixels, width, height);
            if (presents() == mainFrame(3)) show.keyboard.keyboardInterrupt(0x01);  // Esc for the next frame
        }
    };
    Show show{DataFolder(fixtureRoot())};
    LoggingDisplay display(show);
    Console console(display);
    testing::internal::CaptureStdout();
    int code = runLantern(show, console);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, std::string("[screen closed, keyboard installed]\n") + CreditsText);
    EXPECT_FALSE(show.keyboard.handlerInstalled());
    EXPECT_EQ(show.surfacesCreated, 0);
    EXPECT_EQ(display.title(), "lANtERn'99 iNViTAtiOn");
}

namespace {

CaptureResult capture(const std::string& root, const std::string& script, bool followDrawings) {
    CaptureOptions options;
    options.root = root;
    options.followDrawings = followDrawings;
    std::string error;
    EXPECT_TRUE(parseKeyScript(script, options.keys, error)) << error;
    testing::internal::CaptureStdout();
    CaptureResult result = runCapture(options);
    testing::internal::GetCapturedStdout();
    return result;
}

// The invitation's own DATA where the build laid it out (its pictures repeat less than the fixture's).
std::string builtOrFixtureRoot() {
    return DataFolder(LANTERN_BUILD_DIR).resolve("DATA\\GFX\\LTN.PAK").empty() ? fixtureRoot() : LANTERN_BUILD_DIR;
}

// A frame as frames.tsv writes it: the hash in hex, then every number.
std::string asRow(const FrameRecord& f) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(f.hash));
    std::string row = std::to_string(f.frame) + "\t" + hash + "\t" + std::to_string(f.screenMode);
    for (const WindowState& w : {f.text, f.notice, f.photo})
        for (int v : {w.phase, w.opening ? 1 : 0, w.alpha, w.busy}) row += "\t" + std::to_string(v);
    for (int v : {f.pageNumber, f.photoNumber, f.fadeLevel}) row += "\t" + std::to_string(v);
    return row;
}

}  // namespace

// The drawing record only ever saves work: the whole tour drawn with it and without it gives the same frames.
TEST(Capture, TheDrawingRecordChangesNoFrame) {
    const std::string root = builtOrFixtureRoot(), tour = tourScript(pageCount, photoCount);
    const CaptureResult followed = capture(root, tour, true), drawn = capture(root, tour, false);
    ASSERT_EQ(followed.frames.size(), drawn.frames.size());
    for (std::size_t i = 0; i < drawn.frames.size(); ++i)
        ASSERT_EQ(asRow(followed.frames[i]), asRow(drawn.frames[i])) << "present " << i + 1;
}

// A run after another in the same process (the browser's "watch again") is the run of a fresh process: the
// capture tool's frames.tsv, even when the run before ended halfway through a cross-fade and a page turn.
TEST(Capture, ASecondRunIsAFreshProcesssRun) {
    const std::string script = "F3@40,Right@60,Right@80,F2@90,F1@120,Right@150,Left@152,F3@170,Right@200";
    capture(fixtureRoot(), "F3@40,Right@60,Esc@64", true);
    capture(fixtureRoot(), "Right@60,Esc@61", true);
    const CaptureResult second = capture(fixtureRoot(), script, true);

    const fs::path out = fs::temp_directory_path() / ("lantern-fresh-" + std::to_string(::getpid()));
    fs::remove_all(out);
    const std::string command = std::string("'") + LANTERN_BUILD_DIR + "/lantern-capture' --root '" + fixtureRoot() +
                                "' --keys '" + script + "' --out '" + out.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream tsv(out / "frames.tsv");
    std::string line;
    std::getline(tsv, line);  // the column names
    std::vector<std::string> fresh;
    while (std::getline(tsv, line))
        if (!line.empty() && line[0] != '#') fresh.push_back(line);
    fs::remove_all(out);
    ASSERT_EQ(fresh.size(), second.frames.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) ASSERT_EQ(asRow(second.frames[i]), fresh[i]) << "present " << i + 1;
}
