/*
 * Builds a throwaway DATA folder in the temporary directory and hands out its path, or the path of
 * an altered copy. Pictures and text are composed in memory, packed with pack() and written to
 * disk. The main folder is made on the first request and shared after that, so tests that need
 * other contents take a copy. Paths are noted in cleanup, which deletes the folders at exit.
 */
#include "fixture_data.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "formats/pack.h"

namespace fs = std::filesystem;

namespace {

// Five bits a channel, unmasked: a value above 31 would spill into its neighbour. (2, 31, 2) gives
// 2048 + 992 + 2 = 3042.
std::uint16_t fileColour(unsigned r, unsigned g, unsigned b) { return static_cast<std::uint16_t>(r << 10 | g << 5 | b); }

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An ARGB1555 picture; `at` gives the file pixel at (x, y).
template <typename F>
void writeImage(const fs::path& path, int width, int height, F at) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint16_t p = at(x, y);
            // Low byte first, rows from the top down.
            raw.push_back(p & 0xFF);
            raw.push_back(p >> 8);
        }
    writeFile(path, pack(raw));
}

void writeText(const fs::path& path) {
    // Zero-filled, so the unused rest of a page ends its string.
    std::vector<std::uint8_t> text(24000, 0);
    for (int page = 1; page <= 12; ++page) {
        // The literal is split after \x86 because b is a hex digit and would be read into the
        // escape.
        std::string words = "Strona " + std::to_string(page) + "\nz\x86" "b\n";
        std::copy(words.begin(), words.end(), text.begin() + (page - 1) * 2000);
    }
    // 22010 bytes remain, and page 12 starts at 22000: it keeps just the ten bytes of "Strona 12"
    // and its line end.
    text.resize(24000 - 1990);  // the last page ends with the text, before its 2000 bytes
    writeFile(path, pack(text));
}

std::string makeFixture() {
    // The process id keeps test programs running at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("lantern-fixture-" + std::to_string(::getpid()));
    fs::path gfx = root / "DATA" / "GFX";
    fs::create_directories(gfx);
    writeImage(gfx / "LTN.PAK", 640, 480, [](int, int) { return fileColour(20, 8, 4); });
    writeImage(gfx / "LP.PAK", 113, 36, [](int x, int y) {
        return (x < 4 || y < 4) ? std::uint16_t(0x0421) : fileColour(30, 30, 2);  // (1,1,1) loads as the key 0
    });
    writeImage(gfx / "LB.PAK", 13, 19, [](int, int) { return fileColour(2, 31, 2); });
    writeImage(gfx / "MAINPAGE.PAK", 640, 480, [](int, int) { return fileColour(3, 4, 9); });
    writeImage(gfx / "PANEL.PAK", 640, 26, [](int x, int) { return x < 320 ? fileColour(25, 25, 25) : std::uint16_t(0); });
    writeImage(gfx / "LOGOSIK.PAK", 115, 22, [](int, int) { return fileColour(9, 9, 9); });
    writeImage(gfx / "AR_R.PAK", 15, 9, [](int x, int) { return x < 5 ? fileColour(31, 2, 2) : std::uint16_t(0x03E0); });
    writeImage(gfx / "AR_L.PAK", 15, 9, [](int x, int) { return x > 9 ? fileColour(2, 2, 31) : std::uint16_t(0x03E0); });
    // Red alone tells the photos apart: 5 for the first, 29 for the ninth, still within five bits.
    for (int k = 1; k <= 9; ++k)
        writeImage(gfx / ("PHT" + std::to_string(k) + ".PAK"), 320, 173,
                   [k](int, int) { return fileColour(2 + 3 * k, 12, 20); });
    writeText(root / "DATA" / "INVITE.PAK");
    return root.string();
}

// Holds its own copies of the paths and removes them when static objects are destroyed. A path
// listed twice does no harm, as remove_all accepts one that is gone.
struct FixtureCleanup {
    std::vector<std::string> roots;
    ~FixtureCleanup() {
        for (const auto& r : roots) fs::remove_all(r);
    }
} cleanup;

}  // namespace

const std::string& fixtureRoot() {
    static const std::string root = [] {
        std::string r = makeFixture();
        cleanup.roots.push_back(r);
        return r;
    }();
    return root;
}

std::string fixtureWithout(const std::string& name, const std::vector<std::string>& missing,
                           const std::vector<std::string>& corrupt) {
    fs::path copy = fs::path(fixtureRoot()).string() + "-" + name;
    // A name used before gets a fresh copy, without the earlier caller's changes.
    fs::remove_all(copy);
    fs::copy(fixtureRoot(), copy, fs::copy_options::recursive);
    cleanup.roots.push_back(copy.string());
    for (const auto& m : missing) fs::remove(copy / "DATA" / m);
    // Runs after the removals, so a file named in both lists ends up present, as garbage.
    for (const auto& c : corrupt) writeFile(copy / "DATA" / c, {0x41, 0x00, 0x13, 0x99});
    return copy.string();
}

// Repeats the colour formula of makeFixture; the two must change together.
Rgb565 photoFileColour(int k) { return argb1555ToRgb565(fileColour(2 + 3 * k, 12, 20)); }

Rgb565 mainPageColour() { return argb1555ToRgb565(fileColour(3, 4, 9)); }
