// Any file as DATA\GFX\FUZZ.PAK: the image loader loads and converts, or reports and leaves the surface
// as it was; it never reads or writes out of bounds or leaks (the sanitizers watch).
#include <cstdint>

#include "display/console.h"
#include "display/headless.h"
#include "resources/loaders.h"
#include "data_root.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFuzzRoot("image", "DATA/GFX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFuzzFile("DATA/GFX/FUZZ.PAK", data, size);
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    Surface surface;
    surface.create(console, 15, 9, PixelFormat::ARGB1555);
    loadPackedImage(console, surface, "DATA\\GFX\\FUZZ.PAK", 15 * 9 * 2);
    // loaded and converted, or refused with the surface as it was
    const bool loaded = console.isValid();
    if (surface.format() != (loaded ? PixelFormat::RGB565 : PixelFormat::ARGB1555)) std::abort();
    if (!loaded)
        for (int k = 0; k < 15 * 9; ++k)
            if (surface.pixels()[k] != 0) std::abort();
    return 0;
}
