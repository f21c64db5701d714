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

std::vector<std::string> creditLines;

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
    console.close();  // the picture goes first, then the credits; the music is heard until they are out
    for (const std::string& line : creditLines) std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    releaseMusic();
    closeSoundKit();
    removeKeyboardHandler();
    destroySurfaces();
    freeInviteText();
    return 0;
}

}  // namespace

int runLantern(Console& console) {
    initFont();
    installKeyboardHandler();
    // The window first, so the sound's start (a driver and its configuration, a sound server's sockets) does not
    // keep the screen waiting; the music starts only during loading.
    console.open(640, 480, VIRTUAL16);
    if (!console.isValid()) {
        reportKitError(console, "Could not initialize.");
        return failureExit(console);
    }
    startSoundKit();
    detectSoundCard();
    initSoundKit();
    console.setTitle(WindowTitle);
    if (!runLoadingScreen(console)) return failureExit(console);
    runMainLoop(console);
    return shutdown(console);
}
