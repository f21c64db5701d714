/*
 * Tests music playback from module file to mixed samples, using a small generated song for the
 * playback kit and the built song for musical quality. The fixture writes the small song to a
 * temporary data folder, and its tests start the kit, load a module, play it, then either let the
 * device thread pull the audio or pull frames themselves through mixPlayback. The kit is shared
 * state for the whole process, as are the chosen output, the device permission and the environment
 * variables, so these last three are put back after use. The composed song is read from the build
 * folder and checked by its header bytes, by rendering it with libopenmpt and by the figures
 * music::measure returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../assets/music/figures.h"
#include "../assets/music/xm_writer.h"
#include "desktop/sdl_audio.h"
#include "resources/datapath.h"
#include "sound/soundkit.h"

namespace {

namespace fs = std::filesystem;

// At 125 BPM a tick is 960 frames of 48 kHz, so rows and patterns fall on whole frames.
constexpr size_t RowFrames = 6 * 960;
// Eight rows of 5760 frames make 46080 frames, 0.96 s; the three patterns of the song make 138240
// frames, 2.88 s. The row count must stay equal to the one tinyModule gives its patterns.
constexpr size_t PatternFrames = 8 * RowFrames;
constexpr size_t SongFrames = 3 * PatternFrames;

// Three patterns of one held square-wave note each (C, E, G); the song loops back to the second.
std::vector<std::uint8_t> tinyModule() {
    xm::Module m;
    m.name = "tiny";
    m.channels = 2;
    m.bpm = 125;
    m.orders = {0, 1, 2};
    // Counted from 0 in the order list, so after orders 0, 1, 2 the song goes on with 1, 2, 1, 2.
    // The loop test relies on the first pattern being heard once only.
    m.restart = 1;
    for (int semitone : {0, 4, 7}) {
        xm::Pattern p(8, 2);
        p.at(0, 0) = {xm::note(4, semitone), 1, 0x50, 0, 0};
        m.patterns.push_back(p);
    }
    xm::Instrument square;
    square.name = "square";
    // One cycle of the wave: 32 values high, then 32 low. The loop length equals the data length,
    // so the cycle repeats and the note holds until the next one instead of ending after 64
    // samples.
    for (int i = 0; i < 64; ++i) square.sample.data.push_back(i < 32 ? 12000 : -12000);
    square.sample.loopLength = 64;
    m.instruments.push_back(square);
    return xm::write(m);
}

// Creates the parent folders as needed and replaces an existing file. An empty vector still leaves
// an empty file behind, which the tests use for an empty module and for paths that merely have to
// exist. The stream is a temporary, so the file is closed, and its bytes written out, by the end
// of the statement.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable instead of setting it. Only the pointer to the name is
    // kept, so the name must outlive the object; string literals do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, because the pointer from getenv
        // need not stay valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadOld_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one that was set to an empty string, so that the
    // destructor restores the right one of the two.
    bool hadOld_ = false;
};

// Gives every test its own data folder holding the small song, with SDL as the output and both
// output streams captured. The test starts the kit itself, because several tests must first change
// the output or the device permission. TearDown restores those two settings for the tests that
// follow.
class SoundKit : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("lantern-sound-" + std::to_string(::getpid()));
        writeBytes(root_ / "DATA" / "MUSIC" / "TINY.XM", tinyModule());
        data_ = DataFolder(root_.string());
        useAudioOutput(&sdlAudio);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    // The kit must never print anything; a failing test shows what was captured, its own messages among it.
    void TearDown() override {
        // The settings are reset and the folder removed while the capture still runs, so anything
        // printed by these steps counts as output too. The comparison comes after the capture has
        // ended, so its own failure message reaches the console.
        useAudioOutput(nullptr);
        setSoundDeviceAllowed(true);
        fs::remove_all(root_);
        std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        if (HasFailure()) std::fputs(output.c_str(), stdout);
        else EXPECT_EQ(output, "");
    }
    // Pulls the frames in pieces of at most 1024, as a device would, and returns them as
    // interleaved stereo. For 4800 frames that is four pieces of 1024 and one of 704. The offset
    // is doubled because each frame holds two samples. The caller should have no device open, or
    // the device thread would take part of the same playback.
    std::vector<std::int16_t> mix(MusicPlayback playback, size_t frames) {
        std::vector<std::int16_t> out(2 * frames);
        for (size_t at = 0; at < frames; at += 1024)
            mixPlayback(playback, out.data() + 2 * at, std::min<size_t>(1024, frames - at));
        return out;
    }

    fs::path root_;
    DataFolder data_;
    // A driver already named in the environment is kept; otherwise SDL's dummy driver is used,
    // which needs no sound hardware. As a member it is set before SetUp and restored after
    // TearDown, so it covers the whole test.
    ScopedEnv driver_{"SDL_AUDIODRIVER", std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy"};
};

// Here the test never mixes anything itself, so the position can move only if the device thread
// asks for frames. The end follows the order playback, module, kit, so that nothing is freed while
// it may still be mixed.
TEST_F(SoundKit, PlaysOnTheDeviceThreadInTheShutdownOrder) {
    startSoundKit();
    EXPECT_TRUE(detectSoundCard());
    ASSERT_TRUE(initSoundKit());
    EXPECT_TRUE(soundDeviceOpen());
    // The name is in lower case with backslashes, while the file on disk is DATA/MUSIC/TINY.XM, so
    // resolve has to bridge both differences.
    MusicModule* module = loadModule(data_.resolve("data\\music\\tiny.xm"));
    ASSERT_NE(module, nullptr);
    MusicPlayback playback = playModule(module, true);
    EXPECT_EQ(playback, 1u);
    // The wait ends as soon as the position has moved far enough; the deadline turns a device that
    // never mixes into a failed check after 3 s instead of a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (playbackPosition(playback) < 0.05 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(playbackPosition(playback), 0.05) << "the device thread should be mixing";
    stopPlayback(playback);
    EXPECT_EQ(playbackPosition(playback), -1);
    freeModule(module);
    closeSoundKit();
    EXPECT_FALSE(soundDeviceOpen());
}

// Every bad file must give a null module, and the calls that follow must accept that null. That it
// happens quietly is checked by the fixture, which compares the captured output with nothing.
TEST_F(SoundKit, BadModuleFilesGiveNoModuleQuietly) {
    std::vector<std::uint8_t> cut = tinyModule();
    cut.resize(60);  // ends inside the header
    struct Case { const char* name; std::vector<std::uint8_t> bytes; bool present; };
    const Case cases[] = {
        {"missing", {}, false},
        {"empty", {}, true},
        {"not a module", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, true},
        {"header cut short", cut, true},
    };
    startSoundKit();
    initSoundKit();
    for (const Case& c : cases) {
        // Clears the file of the case before, so that a case marked as not present really finds
        // none. Removing a file that does not exist is no error here.
        fs::remove(root_ / "DATA" / "MUSIC" / "BAD.XM");
        if (c.present) writeBytes(root_ / "DATA" / "MUSIC" / "BAD.XM", c.bytes);
        MusicModule* module = loadModule(data_.resolve("DATA\\MUSIC\\BAD.XM"));
        EXPECT_EQ(module, nullptr) << c.name;
        EXPECT_EQ(playModule(module, true), 0u) << c.name;
        freeModule(module);
    }
    closeSoundKit();
}

// Goes through four ways of having no device, and expects loading, playing and mixing to work the
// same in each. The show can therefore rely on a playback even where nothing is heard.
TEST_F(SoundKit, RunsSilentlyWithoutADevice) {
    struct Case {
        const char* name; const AudioOutput* output; bool allowed; const char* driver; const char* diskFile;
    };
    const Case cases[] = {
        {"no audio output (the headless platform)", nullptr, true, "dummy", nullptr},
        {"device not allowed", &sdlAudio, false, "dummy", nullptr},
        {"no audio driver", &sdlAudio, true, "no-such-driver", nullptr},
        {"device fails to open", &sdlAudio, true, "disk", "/nonexistent-folder/lantern-audio.raw"},
    };
    for (const Case& c : cases) {
        // Both variables are restored at the end of each pass, before the next case sets its own.
        // A null diskFile leaves SDL_DISKAUDIOFILE unset.
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        ScopedEnv diskFile("SDL_DISKAUDIOFILE", c.diskFile);
        useAudioOutput(c.output);
        setSoundDeviceAllowed(c.allowed);
        startSoundKit();
        detectSoundCard();
        // SDL's device is tried beside the show: the kit is told at once only that there is nothing to try.
        EXPECT_EQ(initSoundKit(), c.output != nullptr && c.allowed) << c.name;
        // In the last two cases initSoundKit returns true and there is still no open device. Its
        // result therefore only says that an attempt is made; soundDeviceOpen says whether a
        // device is there.
        EXPECT_FALSE(soundDeviceOpen()) << c.name;
        MusicModule* module = loadModule(data_.resolve("DATA\\MUSIC\\TINY.XM"));
        ASSERT_NE(module, nullptr) << c.name;
        MusicPlayback playback = playModule(module, true);
        EXPECT_NE(playback, 0u) << c.name;
        // 4800 frames are 0.1 s, less than the first row, so the first note must be sounding
        // within them.
        std::vector<std::int16_t> heard = mix(playback, 4800);
        EXPECT_NE(*std::max_element(heard.begin(), heard.end()), 0) << c.name << ": the player still works";
        stopPlayback(playback);
        freeModule(module);
        closeSoundKit();
    }
}

// SDL's search for a device is left out only where nothing it could reach is there.
TEST(SoundOffered, TriesWhereverACardAServerOrAConfigurationMayBe) {
    fs::path root = fs::temp_directory_path() / ("lantern-offered-" + std::to_string(getpid()));
    struct Case {
        const char* name; const char* variable; const char* path;  // set to "1", or made below the root
    };
    const Case cases[] = {
        {"nothing there", nullptr, nullptr},
        {"a driver named", "SDL_AUDIODRIVER", nullptr},
        {"a sound server named", "PULSE_SERVER", nullptr},
        {"a PipeWire server named", "PIPEWIRE_REMOTE", nullptr},
        {"an ALSA configuration named", "ALSA_CONFIG_PATH", nullptr},
        {"a sound card", nullptr, "dev/snd/controlC0"},
        {"the system's ALSA configuration", nullptr, "etc/asound.conf"},
        {"the user's ALSA configuration", nullptr, "home/.asoundrc"},
        {"the user's ALSA configuration, XDG", nullptr, "config/alsa/asoundrc"},
        {"a PulseAudio socket", nullptr, "run/user/pulse/native"},
        {"a PipeWire socket", nullptr, "run/user/pipewire-0"},
    };
    // The three folders point below the test's root, so the settings and sockets of the user who
    // runs the tests cannot influence a case. The paths in the table, such as home/.asoundrc and
    // run/user/pulse/native, match these folders.
    ScopedEnv home("HOME", (root / "home").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (root / "config").c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", (root / "run/user").c_str());
    for (const Case& c : cases) {
        // Each case starts from an empty tree with only a home folder, so exactly one thing, or
        // nothing, can be found.
        fs::remove_all(root);
        fs::create_directories(root / "home");
        // A deque builds its elements in place and does not move them as it grows. A vector would
        // copy them to new storage and destroy the old ones, and those destructors would put the
        // variables back in the middle of the set-up.
        std::deque<ScopedEnv> unset;  // each put back at the end of the case
        for (const char* v : {"SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE", "AUDIODEVICE", "ALSA_CONFIG_PATH"})
            unset.emplace_back(v, c.variable != nullptr && std::string(v) == c.variable ? "1" : nullptr);
        // An empty ordinary file stands in for the sound card, the socket or the configuration, so
        // what counts is that the path exists, not its kind or contents.
        if (c.path != nullptr) writeBytes(root / c.path, {});
        EXPECT_EQ(soundOffered(root.string()), c.variable != nullptr || c.path != nullptr) << c.name;
    }
    fs::remove_all(root);
}

// The first calls come before this test starts the kit and use handles that stand for nothing;
// they must return their empty results without harm. The rest checks how playbacks replace each
// other and how handles behave after their playback, module or kit has gone.
TEST_F(SoundKit, ToleratesEmptyHandlesAndAnyOrder) {
    // Room for 32 stereo frames, the count passed to the mixPlayback calls below.
    std::int16_t frames[64];
    stopPlayback(0);
    stopPlayback(7);
    freeModule(nullptr);
    closeSoundKit();
    EXPECT_EQ(loadModule(""), nullptr);
    EXPECT_EQ(playModule(nullptr, true), 0u);
    EXPECT_EQ(mixPlayback(0, frames, 32), 0u);
    EXPECT_EQ(playbackPosition(0), -1);

    // Without a device no other thread takes frames, so the counts returned by mixPlayback depend
    // on this test alone.
    setSoundDeviceAllowed(false);
    startSoundKit();
    initSoundKit();
    MusicModule* module = loadModule(data_.resolve("DATA\\MUSIC\\TINY.XM"));
    MusicPlayback first = playModule(module, true);
    MusicPlayback second = playModule(module, false);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(mixPlayback(first, frames, 32), 0u) << "a new playback ends the running one";
    EXPECT_EQ(mixPlayback(second, frames, 32), 32u);
    // The handle is out of date by now. Since numbers are not reused while the kit runs, it cannot
    // hit the second playback by mistake.
    stopPlayback(first);
    EXPECT_EQ(mixPlayback(second, frames, 32), 32u) << "stopping an ended playback touches nothing";
    freeModule(module);
    EXPECT_EQ(playbackPosition(second), -1) << "freeing a module ends its playback";
    // This handle outlived its module, and the kit is then closed twice; both must be harmless.
    stopPlayback(second);
    closeSoundKit();
    closeSoundKit();
    startSoundKit();
    module = loadModule(data_.resolve("DATA\\MUSIC\\TINY.XM"));
    EXPECT_EQ(playModule(module, true), 1u) << "numbering starts again with the kit";
    freeModule(module);
}

// The largest difference between two stretches of stereo frames.
int largestDifference(const std::int16_t* a, const std::int16_t* b, size_t frames) {
    int largest = 0;
    // Goes over 2 * frames samples to cover both channels. The subtraction is done in int, so even
    // the extremes of 16 bits, 32767 and -32768, do not overflow.
    for (size_t i = 0; i < 2 * frames; ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// What the tiny module sounds like from the start of a song position, without dither, so it can be compared.
std::vector<std::int16_t> referenceFrom(int order, size_t frames) {
    std::vector<std::uint8_t> bytes = tinyModule();
    openmpt::module player(bytes);
    player.ctl_set_integer("dither", 0);
    // Jumping to an order starts with no note left over from the pattern before, unlike the
    // running song. That is why the loop test skips the first row when it compares.
    player.set_position_order_row(order, 0);
    std::vector<std::int16_t> out(2 * frames);
    player.read_interleaved_stereo(MixRate, frames, out.data());
    return out;
}

TEST_F(SoundKit, LoopsFromTheRestartPositionWithoutAGap) {
    setSoundDeviceAllowed(false);
    startSoundKit();
    initSoundKit();
    MusicModule* module = loadModule(data_.resolve("DATA\\MUSIC\\TINY.XM"));
    ASSERT_NE(module, nullptr);
    MusicPlayback playback = playModule(module, true);
    // The song once and then the two patterns of the loop: 138240 + 92160 = 230400 frames, 4.8 s.
    const size_t total = SongFrames + 2 * PatternFrames;
    std::vector<std::int16_t> heard = mix(playback, total);

    // Blocks of 480 frames hold 960 samples, both channels together. A gap at the loop point would
    // show up as a block whose peak stays low.
    for (size_t block = 0; block + 480 <= total; block += 480) {  // every 10 ms carries sound
        auto first = heard.begin() + static_cast<long>(2 * block);
        ASSERT_GT(*std::max_element(first, first + 960), 1000) << "silence at frame " << block;
    }
    // A row after the loop point the old note has died away; from there the song matches its restart position
    // (within the dither of the kit's 16-bit output) and not its beginning.
    const std::int16_t* afterLoop = heard.data() + 2 * (SongFrames + RowFrames);
    // The comparison starts at frame 144000 and covers 86400 frames, so it ends exactly at the end
    // of the buffer, 230400.
    size_t compared = 2 * PatternFrames - RowFrames;
    // Orders 1 and 2 play E and G, orders 0 and 1 play C and E. The song after its loop must match
    // the first pair, and the clear mismatch with the second shows that the comparison can tell a
    // wrong restart position.
    std::vector<std::int16_t> restart = referenceFrom(1, 2 * PatternFrames);
    std::vector<std::int16_t> beginning = referenceFrom(0, 2 * PatternFrames);
    EXPECT_LE(largestDifference(afterLoop, restart.data() + 2 * RowFrames, compared), 8);
    EXPECT_GT(largestDifference(afterLoop, beginning.data() + 2 * RowFrames, compared), 1000);
    freeModule(module);
}

TEST_F(SoundKit, WithoutLoopFallsSilentAtTheSongEnd) {
    setSoundDeviceAllowed(false);
    startSoundKit();
    MusicModule* module = loadModule(data_.resolve("DATA\\MUSIC\\TINY.XM"));
    MusicPlayback playback = playModule(module, false);
    // Filled with 1 rather than 0, so the zeros found after the end must have been written by
    // mixPlayback.
    std::vector<std::int16_t> heard(2 * (SongFrames + PatternFrames), 1);
    size_t played = mixPlayback(playback, heard.data(), SongFrames + PatternFrames);
    EXPECT_GE(played, SongFrames);
    // The allowance is a fifth of a second, 9600 frames at 48 kHz.
    EXPECT_LE(played, SongFrames + MixRate / 5) << "at most a short fade after the song";
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<long>(2 * played), heard.end(),
                            [](std::int16_t v) { return v == 0; }));
    freeModule(module);
}

// The invitation's own module, as the build composes it.
TEST(ComposedMusic, HasTheIntendedShapeAndNeverClips) {
#ifdef LANTERN_OWN_MODULE
    GTEST_SKIP() << "DATA holds the maker's own module, not the composed one";
#endif
    std::ifstream file(std::string(LANTERN_BUILD_DIR) + "/DATA/MUSIC/LANTERN_.XM", std::ios::binary);
    ASSERT_TRUE(file) << "DATA/MUSIC/LANTERN_.XM is missing from the build folder (target lantern-music)";
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    // Keeps the header reads below, the last of them at bytes 66 and 67, inside the buffer.
    ASSERT_GT(bytes.size(), 80u);
    // Reads a 16-bit little-endian number: the bytes 04 01 give 0x0104. Each char goes through an
    // unsigned byte first, since a negative char would otherwise fill the upper bits with ones.
    auto word = [&](size_t at) { return static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at]) |
                                                              static_cast<std::uint8_t>(bytes[at + 1]) << 8); };
    EXPECT_EQ(std::string(bytes.data(), 17), "Extended Module: ");
    EXPECT_EQ(word(58), 0x0104u);

    openmpt::module player(bytes);
    // The XM header keeps the restart position at this offset. It must name an existing order, and
    // not the first.
    unsigned restart = word(66);
    EXPECT_GT(restart, 0u) << "the loop skips the intro";
    EXPECT_LT(restart, static_cast<unsigned>(player.get_num_orders()));
    EXPECT_GE(player.get_num_channels(), 4);
    // The names are joined into one string and searched for parts of it, with case mattering, so a
    // longer name that contains "hat" counts as well.
    std::string names;
    for (const std::string& name : player.get_instrument_names()) names += name + "/";
    for (const char* role : {"Kick", "Snare", "hat", "Bass", "Lead", "Pad"})
        EXPECT_NE(names.find(role), std::string::npos) << role << " in " << names;
    double seconds = player.get_duration_seconds();
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 180.0);

    // Float samples are not cut off at full scale, so a mix that is too loud shows up as a peak
    // above 1 instead of being hidden by clipping.
    std::vector<float> buffer(2 * 4096);
    float peak = 0;
    while (size_t frames = player.read_interleaved_stereo(MixRate, 4096, buffer.data()))
        for (size_t i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(buffer[i]));
    // The limits are amplitudes: 10^(-1/20) is about 0.891 and 10^(-6/20) about 0.501.
    EXPECT_LT(peak, 0.891f) << "at least 1 dB of headroom below full scale";
    EXPECT_GT(peak, 0.501f) << "at most 6 dB below full scale";
}

// The song as a listener hears it, from one rendering of the mix and one of each part: its length, loudness,
// spectrum and stereo, the lead above the other melodic parts, sections that differ in level and in what they
// play, and a seamless loop.
TEST(ComposedMusic, MeasuresAsASongThatCarriesAParty) {
#ifdef LANTERN_OWN_MODULE
    GTEST_SKIP() << "DATA holds the maker's own module, not the composed one";
#endif
    std::ifstream file(std::string(LANTERN_BUILD_DIR) + "/DATA/MUSIC/LANTERN_.XM", std::ios::binary);
    ASSERT_TRUE(file) << "DATA/MUSIC/LANTERN_.XM is missing from the build folder (target lantern-music)";
    const music::Figures f = music::measure(std::vector<char>((std::istreambuf_iterator<char>(file)), {}));
    double otherMelodic = 0;
    // Takes the strongest of the accompanying parts, so the lead has to hold its own against each
    // of them, not against their average.
    for (const char* part : {"Bass", "Pad", "Pluck", "Echo", "Lead octave"}) otherMelodic = std::max(otherMelodic, f.share(part));
    // The worse of the two sides of the seam, before and after it, counted the same whether the
    // level rises or falls.
    const double seamLevel = std::max(std::fabs(f.seamBefore - f.firstBefore), std::fabs(f.seamAfter - f.firstAfter));

    struct Range { const char* what; double value, low, high; };
    // Both limits are inclusive, and equal limits demand an exact value, as for the alike
    // sections. The lead row is a ratio in decibels: equal shares give 0 dB, the lowest value
    // allowed, and twice the share gives about 3 dB.
    const Range ranges[] = {
        {"seconds before the loop", f.seconds, 150, 180},
        {"patterns", static_cast<double>(f.patterns), 12, 256},
        {"integrated loudness (LUFS)", f.loudness, -14, -11},
        {"true peak (dBTP)", f.truePeak, -30, -1},
        {"share of the energy at 2-5 kHz", f.bands[2], 0.08, 1},
        {"share of the energy above 5 kHz", f.bands[3], 0.06, 1},
        {"side/mid over 250 Hz-2 kHz", f.sideMidMiddle, 0.5, 2},
        {"side/mid below 250 Hz", f.sideMidLow, 0, 0.15},
        {"the lead against the loudest other melodic part (dB)", 10 * std::log10(f.share("Lead") / otherMelodic), 0, 30},
        {"loudest against quietest section after the intro (dB)", f.levelSpread(), 6, 40},
        {"16-bar sections playing what the one before played", static_cast<double>(f.alikeSections), 0, 0},
        {"mix level at the seam against the first way in (dB)", seamLevel, 0, 1.5},
        {"largest step at the seam against the first way in", f.seamStep / f.firstStep, 0, 1.5},
    };
    for (const Range& r : ranges) {
        EXPECT_GE(r.value, r.low) << r.what;
        EXPECT_LE(r.value, r.high) << r.what;
    }
}

// The pad layer alone, through the song and on past its loop: a bar must not start in a dip, as it would if the
// pads were struck again (their attack rises from silence).
TEST(ComposedMusic, PadsHoldThroughEveryBarAndTheLoop) {
#ifdef LANTERN_OWN_MODULE
    GTEST_SKIP() << "DATA holds the maker's own module, not the composed one";
#endif
    std::ifstream file(std::string(LANTERN_BUILD_DIR) + "/DATA/MUSIC/LANTERN_.XM", std::ios::binary);
    ASSERT_TRUE(file) << "DATA/MUSIC/LANTERN_.XM is missing from the build folder (target lantern-music)";
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    openmpt::module_ext player(bytes);
    // The interface belongs to the player and must not be used after it. It is null if the library
    // does not offer it.
    auto* interactive = static_cast<openmpt::ext::interactive*>(player.get_interface(openmpt::ext::interactive_id));
    ASSERT_NE(interactive, nullptr);
    std::vector<int> pads;
    // Pattern cells number instruments from 1 while the list of names starts at 0, hence i + 1.
    for (int i = 0; i < player.get_num_instruments(); ++i)
        if (player.get_instrument_names()[static_cast<size_t>(i)] == "Pad") pads.push_back(i + 1);
    ASSERT_EQ(pads.size(), 1u);
    // A channel counts as a pad channel if any cell in any pattern uses the pad instrument. The
    // measurement is of the pads alone only as long as no other instrument shares such a channel.
    std::vector<bool> padChannel(static_cast<size_t>(player.get_num_channels()));
    for (int pattern = 0; pattern < player.get_num_patterns(); ++pattern)
        for (int row = 0; row < player.get_pattern_num_rows(pattern); ++row)
            for (int c = 0; c < player.get_num_channels(); ++c)
                if (player.get_pattern_row_channel_command(pattern, row, c, openmpt::module::command_instrument) == pads[0])
                    padChannel[static_cast<size_t>(c)] = true;
    for (int c = 0; c < player.get_num_channels(); ++c) interactive->set_channel_mute_status(c, !padChannel[static_cast<size_t>(c)]);
    // One repeat after the first pass, so the bars at the loop point are measured too and the
    // reading still comes to an end.
    player.set_repeat_count(1);

    // The power of each 50 ms and of each whole bar, bars found by the row the player reports.
    constexpr size_t Window = MixRate / 20, Block = 16;
    std::vector<float> left(Block), right(Block);
    std::vector<double> barStart, barWhole;
    double power = 0, startPower = 0;
    size_t frames = 0, inBar = 0;
    int lastRow = -1;
    for (;;) {
        int row = player.get_current_row();
        // A row lasts for many blocks, so only a change to row 0, 16, 32 and so on closes a bar.
        // The test of inBar keeps the first row of the song from closing a bar that has no frames
        // yet.
        if (row != lastRow && row % 16 == 0 && inBar > 0) {
            // Divides by the frames really summed, which are fewer than the window if a bar is
            // shorter than 50 ms.
            barStart.push_back(startPower / static_cast<double>(std::min(inBar, Window)));
            barWhole.push_back(power / static_cast<double>(inBar));
            power = startPower = 0;
            inBar = 0;
        }
        lastRow = row;
        size_t got = player.read(MixRate, Block, left.data(), right.data());
        // The bar still being summed when the player ends is not stored, so the end of the
        // playback is not judged.
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i, ++inBar, ++frames) {
            double p = (left[i] * left[i] + right[i] * right[i]) / 2;
            power += p;
            if (inBar < Window) startPower += p;
        }
    }
    ASSERT_GT(barStart.size(), 60u) << "the song and its loop";
    // The first bar is left out, because there the pads do rise from silence.
    for (size_t bar = 1; bar < barStart.size(); ++bar) {
        // Positive when the start is quieter than the bar as a whole: a start with a quarter of
        // the bar's power gives about 6.02 dB and fails. The lower bound avoids a division by
        // zero, so a silent start in a sounding bar gives a huge drop, while a wholly silent bar
        // gives minus infinity and passes.
        double drop = 10 * std::log10(barWhole[bar] / std::max(barStart[bar], 1e-20));
        EXPECT_LT(drop, 6.0) << "bar " << bar << " starts " << drop << " dB under its own level";
    }
}

}  // namespace
