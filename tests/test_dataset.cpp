// The DATA folder the build laid out from assets/: every file there, well-formed, and fit for the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "display/console.h"
#include "resources/depack.h"

namespace {

const std::string Data = std::string(LANTERN_BUILD_DIR) + "/DATA/";

// The size fixes the decoded length at two bytes a pixel: LB, 13 by 19, must give exactly 494
// bytes.
struct ImageEntry {
    const char* name;
    int width;
    int height;
    size_t minColours;  // a picture with fewer is plain or empty
};

const ImageEntry Images[] = {
    {"LTN", 640, 480, 200},     {"LP", 113, 36, 8},       {"LB", 13, 19, 3},        {"MAINPAGE", 640, 480, 200},
    {"PANEL", 640, 26, 20},     {"LOGOSIK", 115, 22, 8},  {"AR_R", 15, 9, 2},       {"AR_L", 15, 9, 2},
    {"PHT1", 320, 173, 100},    {"PHT2", 320, 173, 100},  {"PHT3", 320, 173, 100},  {"PHT4", 320, 173, 100},
    {"PHT5", 320, 173, 100},    {"PHT6", 320, 173, 100},  {"PHT7", 320, 173, 100},  {"PHT8", 320, 173, 100},
    {"PHT9", 320, 173, 100},
};

// A file that cannot be opened gives an empty vector and no error here, so it can show only in
// what the decoder makes of empty input.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes into a buffer one byte larger than expected, so a stream that runs long shows.
std::vector<std::uint8_t> unpack(const std::string& path, size_t expected, DepackResult& result) {
    std::vector<std::uint8_t> packed = readFile(path);
    std::vector<std::uint8_t> out(expected + 1);
    result = depack(packed.data(), packed.size(), out.data(), out.size());
    // Without this cut the unused end of the buffer would count as decoded data.
    out.resize(result.written);
    return out;
}

std::vector<Rgb565> screenPixels(const std::vector<std::uint8_t>& bytes) {
    std::vector<Rgb565> pixels;
    // Low byte first: E0 03 is 0x03E0. A lone last byte is dropped, so 271 bytes give 135 pixels.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) pixels.push_back(argb1555ToRgb565(bytes[i] | bytes[i + 1] << 8));
    return pixels;
}

}  // namespace

TEST(DataSet, PicturesAreWellFormedAndNotPlain) {
    for (const ImageEntry& image : Images) {
        std::string path = Data + "GFX/" + image.name + ".PAK";
        size_t bytes = static_cast<size_t>(image.width) * image.height * 2;
        DepackResult result;
        std::vector<std::uint8_t> raw = unpack(path, bytes, result);
        // A failed decode ends the whole test, so the pictures after it in the list are not looked
        // at in that run.
        ASSERT_TRUE(result.ok()) << path << ": " << depackStatusText(result.status);
        ASSERT_EQ(result.written, bytes) << path;
        std::vector<Rgb565> pixels = screenPixels(raw);
        // Colours are counted after conversion, so file colours that become the same on screen
        // count once.
        std::set<Rgb565> colours(pixels.begin(), pixels.end());
        EXPECT_GE(colours.size(), image.minColours) << path << " has " << colours.size() << " colours";
    }
}

TEST(DataSet, ArrowsStandOnTheirKeyAndPointAway) {
    // AR_R stands left of the photo for the previous one and points left; AR_L points right. An arrow's
    // head is its tallest column, on the side it points to.
    const struct {
        const char* name;
        bool pointsLeft;
    } arrows[] = {{"AR_R", true}, {"AR_L", false}};
    for (const auto& arrow : arrows) {
        DepackResult result;
        std::vector<Rgb565> pixels = screenPixels(unpack(Data + "GFX/" + arrow.name + ".PAK", 270, result));
        // 15 by 9 pixels of two bytes are 270 bytes. A short decode fails here, before the pixels
        // are read by index.
        ASSERT_EQ(pixels.size(), 135u) << arrow.name;
        EXPECT_EQ(pixels[0], 1920) << arrow.name << ": the corner is see-through";
        int inkPerColumn[15] = {};
        // Pixels run row by row, so i % 15 is the column: pixel 32 is in row 2, column 2, counted
        // from 0.
        for (int i = 0; i < 135; ++i) inkPerColumn[i % 15] += pixels[i] != 1920;
        // Of equally tall columns max_element gives the first, so a tie goes to the left one.
        int tallest = static_cast<int>(std::max_element(inkPerColumn, inkPerColumn + 15) - inkPerColumn);
        // Column 7 is the middle of 15: a head in columns 0 to 6 points left, one in 7 to 14
        // right.
        EXPECT_EQ(tallest < 7, arrow.pointsLeft) << arrow.name << ": tallest column " << tallest;
    }
}

TEST(DataSet, TextHasTwelvePagesThatFitTheScreen) {
    DepackResult result;
    // The room beyond 24000 bytes lets a text slightly too long decode whole and fail on the page
    // count below, with its own message.
    std::vector<std::uint8_t> text = unpack(Data + "INVITE.PAK", 25000, result);
    ASSERT_TRUE(result.ok()) << depackStatusText(result.status);
    ASSERT_LE(text.size(), 24000u) << "more than twelve pages";
    // Eleven full pages take 22000 bytes, so the twelfth has text only if there is at least one
    // byte more.
    ASSERT_GT(text.size(), 22000u) << "the twelfth page is empty";
    const std::set<int> polish = {0x86, 0x8D, 0x8F, 0x90, 0x91, 0x92, 0x98, 0x9C, 0x9E, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7};
    for (size_t page = 0; page * 2000 < text.size(); ++page) {
        int lines = 1, cells = 0;
        bool ended = false;
        for (size_t i = page * 2000; i < std::min(text.size(), (page + 1) * 2000); ++i) {
            int c = text[i];
            if (c == 0) {
                // Zeros may fill a page after its text. Drawing stops at the first zero, so
                // anything else behind one would never be seen; the assertion below catches it.
                ended = true;
                continue;
            }
            ASSERT_FALSE(ended) << "page " << page + 1 << ": text after its end";
            if (c == 10) {
                ++lines;
                cells = 0;
                continue;
            }
            // The plain range ends at z, 122; above that only the fourteen bytes in `polish` pass.
            EXPECT_TRUE((c >= 32 && c <= 122) || polish.count(c)) << "page " << page + 1 << ": byte " << c;
            // The cell is counted before the comparison, so the 80th character of a line is the
            // first to fail.
            EXPECT_LE(++cells, 79) << "page " << page + 1 << " line " << lines;
        }
        EXPECT_LE(lines, 49) << "page " << page + 1;
    }
}
