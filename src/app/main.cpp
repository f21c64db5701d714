// The invitation takes no command line: everything it needs is below the current directory.
#include "app/lantern.h"
#include "display/sdl_display.h"

int main() {
    startPlatform();
    SdlDisplay display;
    Console console(display);
    int code = runLantern(console);
    quitPlatform();
    return code;
}
