// The invitation in a web page. The page shows the start screen, then calls main once the visitor has started
// the show, and again for every "watch again"; what the desktop program prints (the credits, or the "ptc error:"
// lines) the page shows in place of the picture.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/lantern.h"
#include "browser/web_display.h"
#include "input/key_events.h"
#include "resources/datapath.h"
#include "resources/loaders.h"
#include "formats/pictures.h"

EM_JS(void, pageEnd, (int code), { Module.page.end(code); });

// The start screen is the loading screen's first frame: the logo alone, the loading picture still at alpha 0.
// False when the logo cannot be had; the show itself then says why.
extern "C" EMSCRIPTEN_KEEPALIVE int webShowStartPicture() {
    constexpr const PictureFile& logo = Pictures[0];
    static_assert(std::string_view(logo.name) == "LTN");
    Failure failure;
    std::unique_ptr<std::uint8_t[]> argb = unpackPicture(DataFolder(), logo.fileName, logo.bytes(), failure);
    if (!argb) return 0;
    std::vector<Rgb565> pixels(logo.bytes() / 2);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = argb1555ToRgb565(static_cast<std::uint16_t>(argb[2 * i] | argb[2 * i + 1] << 8));
    showStill(pixels.data(), logo.width, logo.height);
    return 1;
}

// Every run is a new show: the Esc that ended the last one is not down in this one, nor anything else of it.
int main() {
    forgetCloseRequest();
    auto show = std::make_unique<Show>();
    WebDisplay display(show->keyEvents);
    Console console(display);
    int code = runLantern(*show, console);
    pageEnd(code);
    return code;
}
