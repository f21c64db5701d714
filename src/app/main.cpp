// The show, started by the lantern starter (launch.c). The invitation takes no command line. Its data is the
// DATA folder below the current folder or, where there is none, the one installed with the program.
#include <unistd.h>

#include <climits>
#include <string>

#include "app/lantern.h"
#include "display/sdl_display.h"
#include "resources/datapath.h"

namespace {

std::string programPath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace

int main() {
    startPlatform();
    setDataRoot(chooseDataRoot(".", programPath()));
    SdlDisplay display;
    Console console(display);
    int code = runLantern(console);
    quitPlatform();
    return code;
}
