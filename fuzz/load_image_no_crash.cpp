// Any file as DATA\GFX\FUZZ.PAK, at any picture size of the data set: the image loader loads and converts, or
// fails and leaves the surface as it was; it never reads or writes out of bounds or leaks (the sanitizers
// watch). The first byte picks the picture of the table whose size it takes, the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "data_root.h"
#include "display/console.h"
#include "formats/pictures.h"
#include "headless/headless.h"
#include "resources/loaders.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFuzzRoot("image", "DATA/GFX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const PictureFile& picture = Pictures[data[0] % std::size(Pictures)];
    writeFuzzFile("DATA/GFX/FUZZ.PAK", data + 1, size - 1);
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    Surface surface;
    surface.create(console, picture.width, picture.height, PixelFormat::ARGB1555);
    const std::size_t pixels = picture.bytes() / 2;
    // loaded and converted, or refused with the surface as it was
    const bool loaded = !loadPackedImage(fuzzData(), surface, "DATA\\GFX\\FUZZ.PAK", picture.bytes());
    if (surface.format() != (loaded ? PixelFormat::RGB565 : PixelFormat::ARGB1555)) std::abort();
    if (!loaded)
        for (std::size_t k = 0; k < pixels; ++k)
            if (surface.pixels()[k] != 0) std::abort();
    return 0;
}
