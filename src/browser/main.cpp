// The invitation in a web page. The page shows the start screen, then calls main once the visitor has started
// the show, and again for every "watch again"; what the desktop program prints (the credits, or the "ptc error:"
// lines) the page shows in place of the picture.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/lantern.h"
#include "browser/web_display.h"
#include "input/key_events.h"
#include "resources/datapath.h"
#include "resources/depack.h"

EM_JS(void, pageEnd, (int code), { Module.page.end(code); });

// The start screen is the loading screen's first frame: the logo alone, the loading picture still at alpha 0.
// False when the logo cannot be read; the show itself then says why.
extern "C" EMSCRIPTEN_KEEPALIVE int webShowStartPicture() {
    constexpr int Width = 640, Height = 480;
    std::string path = resolveDataPath("DATA\\GFX\\LTN.PAK");
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    std::vector<std::uint8_t> packed(1 << 20);
    packed.resize(std::fread(packed.data(), 1, packed.size(), file));
    std::fclose(file);
    std::vector<std::uint8_t> argb(Width * Height * 2, 0);
    if (!depack(packed.data(), packed.size(), argb.data(), argb.size()).ok()) return 0;
    std::vector<Rgb565> pixels(Width * Height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = argb1555ToRgb565(static_cast<std::uint16_t>(argb[2 * i] | argb[2 * i + 1] << 8));
    showStill(pixels.data(), Width, Height);
    return 1;
}

int main() {
    resetKeyEvents();  // the Esc that ended the last run is not down in this one
    WebDisplay display;
    Console console(display);
    int code = runLantern(console);
    pageEnd(code);
    return code;
}
