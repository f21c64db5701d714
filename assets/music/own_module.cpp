// lantern-own-module: takes a maker's own module in place of the composed music. Loads it with libopenmpt as the
// program will (by its bytes, so a MOD, S3M or IT plays under the XM's name too), refuses one that starts silent,
// warns of one cut inside its samples, says how long it plays and where it loops to, and copies it to
// DATA/MUSIC/LANTERN_.XM. lantern-make runs it from lib/lantern, and the studio runs it in the browser, where
// libopenmpt's C functions are those of the page's music player (web/studio/openmpt-bridge.js): so it keeps to
// libopenmpt's C interface.
// Usage: lantern-own-module IN OUT.XM
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/tool_files.h"
#include "module_size.h"
#include "sound/module_file.h"

namespace {

constexpr BuildTool tool{{"lantern-own-module"},
                           "Usage: lantern-own-module IN OUT.XM\n"
                           "  or:  lantern-own-module --extensions\n"
                           "Checks that libopenmpt loads IN (any format it plays) and that its first 10 seconds are not\n"
                           "silent, prints its length and where it loops to, and copies it to OUT. libopenmpt's messages\n"
                           "are shown as warnings, and so is a file shorter than its headers say. --extensions prints the\n"
                           "file name endings of the formats libopenmpt plays.\n",
                           "IN and OUT.XM", LargestModuleFile};

// What is wrong with the module, in the form of the text's problems.
int problem(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "%s: error: %s\n", file.c_str(), message.c_str());
    return 1;
}

// Plays from a second before the end with repeats on: a module that loops plays on past its length, from the
// order its end jumps back to.
struct Loop {
    bool loops = false;
    int order = 0;
};

using Module = std::unique_ptr<openmpt_module, decltype(&openmpt_module_destroy)>;

Loop findLoop(openmpt_module* m, double length) {
    constexpr int Rate = 48000, Frames = 1024;
    openmpt_module_set_repeat_count(m, -1);
    openmpt_module_set_position_seconds(m, length > 1 ? length - 1 : 0);
    std::vector<float> buffer(2 * Frames);
    for (int k = 0; openmpt_module_get_position_seconds(m) < length + 0.25; ++k)
        if (k == 10 * Rate / Frames || openmpt_module_read_interleaved_float_stereo(m, Rate, Frames, buffer.data()) == 0)
            return {};
    return {true, openmpt_module_get_current_order(m)};
}

// The loudest sample of the first seconds, played as the show plays it (looping).
float peakOfFirst(openmpt_module* m, int seconds) {
    constexpr int Rate = 48000, Frames = 1024;
    openmpt_module_set_repeat_count(m, -1);
    openmpt_module_set_position_seconds(m, 0);
    std::vector<float> buffer(2 * Frames);
    float peak = 0;
    for (int done = 0; done < seconds * Rate;) {
        const std::size_t got = openmpt_module_read_interleaved_float_stereo(m, Rate, Frames, buffer.data());
        if (got == 0) break;
        for (std::size_t k = 0; k < 2 * got; ++k) peak = std::max(peak, std::fabs(buffer[k]));
        done += static_cast<int>(got);
    }
    return peak;
}

// A string libopenmpt made, as a string of ours.
std::string taken(const char* text) {
    std::string s = text ? text : "";
    openmpt_free_string(text);
    return s;
}

std::string metadata(openmpt_module* m, const char* key) {
    return taken(openmpt_module_get_metadata(m, key));
}

// What libopenmpt warned of while loading it, one message a line.
void printWarnings(const std::string& file, const std::string& log) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) std::fprintf(stderr, "%s: warning: %s\n", file.c_str(), line.c_str());
}

std::string minutes(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%04.1f", static_cast<int>(s) / 60, s - 60 * (static_cast<int>(s) / 60));
    return text;
}

// A module shorter than its own headers say plays the missing sound as silence.
void warnIfCut(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    const std::optional<std::uint64_t> size = moduleSize(bytes);
    if (size && *size > bytes.size())
        std::fprintf(stderr, "%s: warning: cut inside its samples: the file is %zu bytes, its headers ask for %llu "
                     "(the missing sound plays as silence)\n", file.c_str(), bytes.size(),
                     static_cast<unsigned long long>(*size));
}

int printExtensions() {
    std::string line = taken(openmpt_get_supported_extensions());
    std::replace(line.begin(), line.end(), ';', ' ');
    std::puts(line.c_str());
    return 0;
}

// Its loader's messages are the module's "warnings"; the log would say them again.
void quiet(const char*, void*) {}

int ownModule(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--extensions") return printExtensions();
    InOut files;
    std::vector<std::uint8_t> bytes;
    if (int r = readInToOut(tool, argc, argv, files, bytes); r >= 0) return r;
    const std::string& in = files.in;
    const char* reason = nullptr;
    const Module module(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), quiet, nullptr, nullptr,
                                                           nullptr, nullptr, &reason, nullptr),
                        openmpt_module_destroy);
    const std::string why = taken(reason);
    if (!module) return problem(in, "libopenmpt cannot load it: " + (why.empty() ? "unknown error" : why));
    openmpt_module* m = module.get();
    printWarnings(in, metadata(m, "warnings"));
    warnIfCut(in, bytes);
    // Silence first: a module cut inside its header plays nothing, for a while or for no time at all as
    // libopenmpt's version has it, and is told the same either way.
    constexpr int Heard = 10;
    if (peakOfFirst(m, Heard) < 1.0f / 32768) {  // below the smallest step a 16-bit output has
        return problem(in, "silent for its first " + std::to_string(Heard) +
                               " seconds: the invitation would play nothing");
    }
    const double length = openmpt_module_get_duration_seconds(m);
    if (!(length > 0)) return problem(in, "plays for no time at all");
    const Loop loop = findLoop(m, length);
    std::printf("%s: %s, \"%s\", %d channels, plays %s", in.c_str(), metadata(m, "type_long").c_str(),
                metadata(m, "title").c_str(), openmpt_module_get_num_channels(m), minutes(length).c_str());
    if (loop.loops)
        std::printf(", then loops back to order %d\n", loop.order);
    else
        std::printf(" and stops: the invitation is silent after that\n");
    std::string error;
    return writeWholeFile(files.out, bytes.data(), bytes.size(), {in}, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return ownModule(argc, argv); });
}
