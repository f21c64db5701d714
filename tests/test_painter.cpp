/*
 * Checks how a picture file on disk is classed before it is painted again: missing, still as the
 * painter left it, or edited since. Each case writes its bytes to one temporary file and compares
 * that file with a fresh painting.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../assets/gfx/output.h"
#include "files/file_io.h"

namespace {

std::vector<std::uint8_t> painting(std::uint8_t shade) {
    gfx::Levels img{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, shade), false};
    // Every fourth byte is alpha; the picture is made opaque whatever the shade.
    for (size_t k = 3; k < img.rgba.size(); k += 4) img.rgba[k] = 255;
    std::vector<std::uint8_t> png;
    std::string error;
    EXPECT_TRUE(gfx::encodePng(img, png, error)) << error;
    return png;
}

}  // namespace

TEST(Painter, RepaintsOnlyWhatItLeftAsItWas) {
    const std::string path = testing::TempDir() + "lantern-painter-test.png";
    // The two shades give different files, so an intact mark alone must identify the first case as
    // painted, and equality with the new painting alone the second.
    const std::vector<std::uint8_t> painted = painting(40), repainted = painting(80);
    std::vector<std::uint8_t> retouched = gfx::withMark(painted);
    retouched[45] ^= 1;  // a byte of the pixel data changed, the mark kept
    struct Case { const char* name; std::vector<std::uint8_t> onDisk; gfx::Existing seen; };
    const Case cases[] = {
        {"painted, then painted again differently", gfx::withMark(painted), gfx::Existing::AsPainted},
        {"unmarked, the very painting", repainted, gfx::Existing::AsPainted},
        {"unmarked and different: saved by an editor", painted, gfx::Existing::Edited},
        {"marked, then retouched", retouched, gfx::Existing::Edited},
        {"not a PNG", {'J', 'P', 'E', 'G'}, gfx::Existing::Edited},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(writeWholeFile(path, c.onDisk.data(), c.onDisk.size(), error)) << error;
        EXPECT_EQ(gfx::existingPicture(path, repainted), c.seen) << c.name;
    }
    std::remove(path.c_str());
    // With the file removed, the same call must report that there is nothing there.
    EXPECT_EQ(gfx::existingPicture(path, repainted), gfx::Existing::None);
}
