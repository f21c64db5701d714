// The show, started by the lantern starter (launch.c). The invitation takes no command line. Its data is the
// DATA folder below the current folder or, where there is none, the one installed with the program.
#include <cstdio>

#include "app/lantern.h"
#include "desktop/sdl_audio.h"
#include "desktop/sdl_display.h"
#include "input/key_script.h"
#include "resources/datapath.h"

int main() {
    startPlatform();
    setDataRoot(chooseDataRoot(".", runningProgram()));
    useAudioOutput(&sdlAudio);
    SdlDisplay display;
    std::unique_ptr<DisplayBackend> scripted = withKeyScript(display, keysFromEnvironment());  // the maker's preview
    Console console(*scripted);
    int code = runLantern(console);
    quitPlatform();
    // The credits that standard output could not take (a full disk, a reader gone) are a failure of the run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("lantern: standard output: cannot write the credits\n", stderr);
        return 1;
    }
    return code;
}
