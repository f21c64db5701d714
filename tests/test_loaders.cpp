/*
 * Writes small packed files into a temporary folder and loads them as a picture or as the invite
 * text, then checks the pixels or bytes, the failure handed back and what was printed. A failure
 * has two parts: a short line returned to the caller, and for file troubles a detailed one on
 * stderr; stdout stays empty. Allocation failures are forced through a switch that outlives a
 * single load, so it is set back to 0 after use. The last test leaves the loaders and checks how
 * the data folder is chosen and how a missing name is described.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/console.h"
#include "formats/pack.h"
#include "headless/headless.h"
#include "resources/datapath.h"
#include "resources/loaders.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Low byte first, as the packed pictures hold their pixels: 0x83E0 becomes E0 83.
Bytes words(std::initializer_list<std::uint16_t> pixels) {
    Bytes out;
    for (std::uint16_t p : pixels) {
        out.push_back(static_cast<std::uint8_t>(p));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
    }
    return out;
}

class Loaders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder;
        // clearing it first drops what a broken-off run with the same id left.
        root_ = fs::temp_directory_path() / ("lantern-loaders-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        data_ = DataFolder(root_.string());
        console_.open(640, 480, VIRTUAL16);
    }
    void TearDown() override {
        // The switch is not part of the fixture, so a test that stops early on an ASSERT would
        // otherwise pass its forced failure on to the next one.
        failLoaderAllocation(0);
        fs::remove_all(root_);
    }

    void writeFile(const std::string& relative, const Bytes& bytes) {
        fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before a loader opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    // The kit's line of a failure, or "" for none.
    static std::string line(Failure failure) { return failure ? failure.message : ""; }

    // Loads "DATA\GFX\PIC.PAK" into a w x h surface; returns the failure's line. Nothing is printed.
    std::string loadImage(Surface& surface, int w, int h, std::size_t byteCount = 0) {
        // Made as ARGB1555 because a successful load turns the surface into RGB565; the format
        // afterwards tells how far the loader got.
        surface.create(console_, w, h, PixelFormat::ARGB1555);
        testing::internal::CaptureStdout();
        // A byteCount of 0 stands for the full picture at two bytes a pixel, so 3 x 2 allows 12
        // bytes.
        const std::string failure =
            line(loadPackedImage(data_, surface, "DATA\\GFX\\PIC.PAK", byteCount ? byteCount : std::size_t(w * h * 2)));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        return failure;
    }

    std::string loadText() {
        testing::internal::CaptureStdout();
        const std::string failure = line(loadInviteText(data_, text_));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        return failure;
    }

    static bool allZero(const std::uint8_t* p, std::size_t n) {
        return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
    }

    fs::path root_;
    DataFolder data_;
    std::unique_ptr<std::uint8_t[]> text_;
    HeadlessDisplay display_;
    // Built from display_, so it has to be declared after it; members are destroyed in reverse
    // order and the console goes first.
    Console console_{display_};
};

}  // namespace

TEST_F(Loaders, ImageFillsSurfaceRowByRowAndConverts) {
    // case-blind lookup: the file is stored in lower case
    writeFile("data/gfx/pic.pak", pack(words({0x83E0, 0x03E0, 0x0421, 0x03C0, 0x7FFF, 0x0842})));
    Surface s;
    EXPECT_EQ(loadImage(s, 3, 2), "");
    EXPECT_TRUE(console_.isValid());
    EXPECT_EQ(s.format(), PixelFormat::RGB565);
    // The top bit is ignored, so the first two pixels come out alike. In these values each 5-bit
    // channel drops by one, with 0 staying 0, and green is then doubled to fill six bits: 0x7FFF
    // is 31, 31, 31 and gives 30, 60, 30, or 0xF79E, while 0x0421 is 1, 1, 1 and gives black.
    const std::vector<Rgb565> expected = {0x0780, 0x0780, 0x0000, 0x0740, 0xF79E, 0x0841};
    EXPECT_EQ(std::vector<Rgb565>(s.pixels(), s.pixels() + 6), expected);
}

TEST_F(Loaders, ShortImageLeavesTheRestBlack) {
    writeFile("DATA/GFX/PIC.PAK", pack(words({0x7FFF, 0x7FFF})));
    Surface s;
    // The file unpacks to 4 bytes where 16 are allowed. Too few bytes are no failure; only too
    // many are.
    EXPECT_EQ(loadImage(s, 4, 2), "");
    EXPECT_EQ(s.pixels()[1], 0xF79E);
    EXPECT_TRUE(std::all_of(s.pixels() + 2, s.pixels() + 8, [](Rgb565 p) { return p == 0; }));
}

TEST_F(Loaders, LockFailureCopiesNothing) {
    writeFile("DATA/GFX/PIC.PAK", pack(words({0x7FFF, 0x7FFF})));
    Surface s;
    s.create(console_, 2, 1, PixelFormat::ARGB1555);
    s.setLockFailure(true);
    // False here means that no failure is reported: a surface that cannot be locked stays black,
    // yet its format still changes to RGB565.
    EXPECT_FALSE(loadPackedImage(data_, s, "DATA\\GFX\\PIC.PAK", 4));
    s.setLockFailure(false);
    EXPECT_EQ(s.pixels()[0], 0);
    EXPECT_EQ(s.format(), PixelFormat::RGB565);
}

TEST_F(Loaders, ImageFailuresReportAndLeaveSurfaceUntouched) {
    // Five pixels are 10 bytes, two more than the 8 that the 2 x 2 surface below allows.
    Bytes tooLong = pack(words({1, 2, 3, 4, 5}));
    Bytes corrupt = pack(words({1, 2, 3, 4}));
    corrupt.pop_back();  // no end marker
    const Bytes empty;
    // The messages name the resolved path, which differs from root_ if the temporary folder is
    // reached through a link. canonical needs an existing path, which SetUp has made.
    const std::string gfx = fs::canonical(root_).string() + "/DATA/GFX";
    const std::string missing = "lantern: PIC.PAK not found in " + gfx + "\n";
    const std::string unpack = "lantern: " + gfx + "/PIC.PAK would not unpack (damaged, or not a packed file)\n";
    const std::string pic = gfx + "/PIC.PAK";
    // A null file means that none is written; the pipe and the folder are made in the loop, picked
    // by the case's name. failAllocation is the number of the allocation to fail, counted from 1:
    // the input buffer comes first, then the output.
    struct Case { const char* name; const Bytes* file; int failAllocation; const char* message; std::string err; };
    const Case cases[] = {
        {"missing file", nullptr, 0, "Could not open file.", missing},
        {"a pipe", nullptr, 0, "Could not open file.", "lantern: " + pic + " is not a readable file\n"},
        {"a folder", nullptr, 0, "Could not open file.", "lantern: " + pic + " is not a readable file\n"},
        {"input buffer", &corrupt, 1, "Could not alloc memory.", ""},
        {"output buffer", &corrupt, 2, "Could not alloc memory.", ""},
        {"decodes past the byte count", &tooLong, 0, "Could not unpack file.", unpack},
        {"truncated stream", &corrupt, 0, "Could not unpack file.", unpack},
        {"empty file", &empty, 0, "Could not unpack file.", unpack},
    };
    for (const Case& c : cases) {
        // Clears the file, pipe or folder of the case before, which has the same path and would
        // stand in the way of the next.
        fs::remove_all(root_ / "DATA");
        fs::create_directories(root_ / "DATA/GFX");
        if (c.file) writeFile("DATA/GFX/PIC.PAK", *c.file);
        const std::string kind = c.name;
        if (kind == "a pipe") mkfifo(pic.c_str(), 0600);  // never opened: it would wait for a writer
        if (kind == "a folder") fs::create_directory(pic);
        Surface s;
        s.create(console_, 2, 2, PixelFormat::ARGB1555);
        failLoaderAllocation(c.failAllocation);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(line(loadPackedImage(data_, s, "DATA\\GFX\\PIC.PAK", 8)), c.message) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name << ": the caller reports it";
        EXPECT_TRUE(console_.isValid()) << c.name;
        // Still the old format: a failed load returns before it converts or writes anything.
        EXPECT_EQ(s.format(), PixelFormat::ARGB1555) << c.name;
        EXPECT_TRUE(std::all_of(s.pixels(), s.pixels() + 4, [](Rgb565 p) { return p == 0; })) << c.name;
        failLoaderAllocation(0);
    }
}

// The browser's start screen unpacks the logo before any console is open: the same bytes, the same failures,
// and the kit's line left to the show.
TEST_F(Loaders, UnpackPictureNeedsNoConsole) {
    console_.close();
    writeFile("DATA/GFX/PIC.PAK", pack(words({0x83E0, 0x7FFF})));
    Failure failure;
    testing::internal::CaptureStdout();
    // Six bytes are asked for and the file holds four, so the last two must be zero. The pixels
    // stay ARGB1555, low byte first, with no conversion.
    std::unique_ptr<std::uint8_t[]> argb = unpackPicture(data_, "DATA\\GFX\\PIC.PAK", 6, failure);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(Bytes(argb.get(), argb.get() + 6), (Bytes{0xE0, 0x83, 0xFF, 0x7F, 0, 0}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(unpackPicture(data_, "DATA\\GFX\\NONE.PAK", 6, failure), nullptr);
    EXPECT_EQ(line(failure), "Could not open file.");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Loaders, InviteTextIsZeroAfterItsEnd) {
    Bytes text(100, 'x');
    // Upper and lower case are mixed on purpose; the lookup ignores case in folder and file names
    // alike.
    writeFile("Data/Invite.pak", pack(text));
    EXPECT_EQ(loadText(), "");
    ASSERT_NE(text_, nullptr);
    EXPECT_TRUE(std::all_of(text_.get(), text_.get() + 100, [](std::uint8_t b) { return b == 'x'; }));
    EXPECT_TRUE(allZero(text_.get() + 100, InviteTextSize - 100));
}

TEST_F(Loaders, InviteTextFailures) {
    Bytes tooLong = pack(Bytes(InviteTextSize + 1, 'x'));
    Bytes corrupt = pack(Bytes(300, 'x'));
    corrupt.resize(corrupt.size() - 2);
    // buffer tells whether text_ holds memory after the failure. The file is looked up first, then
    // the text buffer is allocated, then the packed one, so only the first two cases leave it
    // null.
    struct Case { const char* name; const Bytes* file; int failAllocation; const char* message; bool buffer; };
    const Case cases[] = {
        {"missing file", nullptr, 0, "Could not open file.", false},
        {"text buffer", &corrupt, 1, "Could not alloc memory.", false},
        {"packed buffer", &corrupt, 2, "Could not alloc memory.", true},
        {"longer than the buffer", &tooLong, 0, "Could not unpack file.", true},
        {"truncated stream", &corrupt, 0, "Could not unpack file.", true},
    };
    for (const Case& c : cases) {
        // Without this, a buffer from the case before could pass for one allocated now.
        text_.reset();
        fs::remove_all(root_ / "DATA");
        if (c.file) writeFile("DATA/INVITE.PAK", *c.file);
        failLoaderAllocation(c.failAllocation);
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadText(), c.message) << c.name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(text_ != nullptr, c.buffer) << c.name;
        if (text_) {
            // Nothing of a text that broke off while unpacking may remain: the caller finds either
            // no buffer or one full of zeros.
            EXPECT_TRUE(allZero(text_.get(), InviteTextSize)) << c.name;
        }
        failLoaderAllocation(0);
    }
}

// Where the data is looked for, and what a missing name says: the first part not found and the folder searched.
TEST(DataPath, RootChoiceAndMissingNames) {
    const fs::path base = fs::temp_directory_path() / ("lantern-datapath-" + std::to_string(::getpid()));
    fs::remove_all(base);
    for (const char* folder : {"cwd-upper/DATA", "cwd-lower/data", "cwd-none", "prefix/share/lantern/DATA", "bare/bin"})
        fs::create_directories(base / folder);
    fs::create_directories(base / "cwd-file");
    std::ofstream(base / "cwd-file/DATA") << "not a folder";
    const std::string b = fs::canonical(base).string(), installed = b + "/prefix/bin/lantern";
    struct Case { const char* current; std::string program; std::string root; };
    // A DATA folder in the current folder wins, in either case of letters, but a plain file of
    // that name does not count. Next comes share/lantern under the program's prefix, one level
    // above bin or two above lib/lantern. If that is missing too, the current folder is kept.
    const Case cases[] = {
        {"cwd-upper", installed, b + "/cwd-upper"},
        {"cwd-lower", installed, b + "/cwd-lower"},
        {"cwd-none", installed, b + "/prefix/share/lantern"},
        {"cwd-file", installed, b + "/prefix/share/lantern"},
        {"cwd-none", b + "/bare/bin/lantern", b + "/cwd-none"},
        {"cwd-none", "", b + "/cwd-none"},
        {"cwd-none", b + "/prefix/lib/lantern/lantern-show", b + "/prefix/share/lantern"},
        {"cwd-upper", b + "/prefix/lib/lantern/lantern-show", b + "/cwd-upper"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseDataFolder(b + "/" + c.current, c.program).root(), c.root) << c.current << " " << c.program;

    // Made only now, in mixed case, to show that a message spells folders as they are on disk and
    // not as they were asked for.
    fs::create_directories(base / "cwd-lower/data/Gfx");
    const DataFolder lower(b + "/cwd-lower");
    EXPECT_EQ(lower.describeMissing("DATA\\GFX\\PANEL.PAK"), "PANEL.PAK not found in " + b + "/cwd-lower/data/Gfx");
    // The search stops at the first part that is missing, so the message names MUSIC and not the
    // file inside it.
    EXPECT_EQ(lower.describeMissing("DATA\\MUSIC\\LANTERN_.XM"), "MUSIC not found in " + b + "/cwd-lower/data");
    EXPECT_EQ(DataFolder(b + "/cwd-none").describeMissing("DATA\\INVITE.PAK"), "DATA not found in " + b + "/cwd-none");
    // Fallen back to: every place tried is named.
    const DataFolder fallback = chooseDataFolder(b + "/cwd-none", b + "/bare/lib/lantern/lantern-show");
    // From bare/lib/lantern the program looks one level up, in bare/lib/share/lantern, then two,
    // in bare/share/lantern. Neither exists, so both are listed after the current folder.
    EXPECT_EQ(fallback.describeMissing("DATA\\INVITE.PAK"), "DATA not found in " + b + "/cwd-none, " + b +
                                                                  "/bare/lib/share/lantern or " + b + "/bare/share/lantern");
    fs::remove_all(base);
}
