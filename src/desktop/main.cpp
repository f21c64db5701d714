// The show, started by the lantern starter (launch.c). The invitation takes no command line. Its data is the
// DATA folder below the current folder or, where there is none, the one installed with the program.
#include <cstdio>
#include <memory>

#include "app/lantern.h"
#include "desktop/sdl_audio.h"
#include "desktop/sdl_display.h"
#include "input/key_script.h"
#include "resources/datapath.h"

int main() {
    startPlatform();
    auto show = std::make_unique<Show>(chooseDataFolder(".", runningProgram()));
    useAudioOutput(&sdlAudio);
    SdlDisplay display(show->keyEvents);
    // the maker's preview
    std::unique_ptr<DisplayBackend> scripted = withKeyScript(display, show->keyEvents, keysFromEnvironment());
    Console console(*scripted);
    int code = runLantern(*show, console);
    quitPlatform();
    // The credits that standard output could not take (a full disk, a reader gone) are a failure of the run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("lantern: standard output: cannot write the credits\n", stderr);
        return 1;
    }
    return code;
}
