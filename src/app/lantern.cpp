#include "app/lantern.h"

#include <cstdio>

#include "app/loading.h"
#include "app/mainloop.h"

const char WindowTitle[] = "lANtERn'99 iNViTAtiOn";

// What DATA without a credits file prints; the shipped credits file holds the same lines.
const char* const Credits[3] = {
    "Programing + Gfx : VeRtEx\n",
    "Ltn Logo         : Kolba\n",
    "Music            : Qu4rk\n",
};

namespace {

void releaseMusic(Show& show) {
    if (show.musicPlayback != 0) stopPlayback(show.musicPlayback);
    if (show.musicModule != nullptr) freeModule(show.musicModule);
    show.musicPlayback = 0;
    show.musicModule = nullptr;
}

// After a failed start-up: the error is already reported and the console closed.
int failureExit(Show& show, Console& console) {
    show.destroySurfaces();
    console.close();
    releaseMusic(show);
    closeSoundKit();
    show.keyboard.removeKeyboardHandler();
    show.InviteText.reset();
    return 1;
}

int shutdown(Show& show, Console& console) {
    console.close();  // the picture goes first, then the credits; the music is heard until they are out
    for (const std::string& line : show.creditLines) std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    releaseMusic(show);
    closeSoundKit();
    show.keyboard.removeKeyboardHandler();
    show.destroySurfaces();
    show.InviteText.reset();
    return 0;
}

}  // namespace

int runLantern(Show& show, Console& console) {
    show.keyboard.installKeyboardHandler();
    // The window first, so the sound's start (a driver and its configuration, a sound server's sockets) does not
    // keep the screen waiting; the music starts only during loading.
    console.open(640, 480, VIRTUAL16);
    if (!console.isValid()) {
        reportKitError(console, "Could not initialize.");
        return failureExit(show, console);
    }
    startSoundKit();
    detectSoundCard();
    initSoundKit();
    console.setTitle(WindowTitle);
    if (!runLoadingScreen(show, console)) return failureExit(show, console);
    runMainLoop(show, console);
    return shutdown(show, console);
}
