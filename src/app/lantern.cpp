#include "app/lantern.h"

#include <cstdio>

#include "app/loading.h"
#include "app/mainloop.h"
#include "app/music.h"
#include "state/show_state.h"
#include "input/keyboard.h"
#include "render/font.h"
#include "resources/loaders.h"

const char WindowTitle[] = "lANtERn'99 iNViTAtiOn";

// What DATA without a credits file prints; the shipped credits file holds the same lines.
const char* const Credits[3] = {
    "Programing + Gfx : VeRtEx\n",
    "Ltn Logo         : Kolba\n",
    "Music            : Qu4rk\n",
};

namespace {

void releaseMusic() {
    if (musicPlayback != 0) stopPlayback(musicPlayback);
    if (musicModule != nullptr) freeModule(musicModule);
    musicPlayback = 0;
    musicModule = nullptr;
}

// After a failed start-up: the error is already reported and the console closed.
int failureExit(Console& console) {
    destroySurfaces();
    console.close();
    releaseMusic();
    closeSoundKit();
    removeKeyboardHandler();
    freeInviteText();
    return 1;
}

int shutdown(Console& console) {
    console.close();  // the picture goes first; the music is heard a moment longer
    releaseMusic();
    closeSoundKit();
    removeKeyboardHandler();
    for (const std::string& line : loadCredits(Credits)) std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    destroySurfaces();
    freeInviteText();
    return 0;
}

}  // namespace

int runLantern(Console& console) {
    initFont();
    installKeyboardHandler();
    startSoundKit();
    detectSoundCard();
    initSoundKit();
    console.open(640, 480, VIRTUAL16);
    if (!console.isValid()) {
        reportKitError(console, "Could not initialize.");
        return failureExit(console);
    }
    console.setTitle(WindowTitle);
    if (!runLoadingScreen(console)) return failureExit(console);
    runMainLoop(console);
    return shutdown(console);
}
