// lantern-own-module: takes a maker's own module in place of the composed music. Loads it with libopenmpt as the
// program will (by its bytes, so a MOD, S3M or IT plays under the XM's name too), refuses one that starts silent,
// warns of one cut inside its samples, says how long it plays and where it loops to, and copies it to
// DATA/MUSIC/LANTERN_.XM. lantern-make runs it from lib/lantern.
// Usage: lantern-own-module IN OUT.XM
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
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

Loop findLoop(openmpt::module& m, double length) {
    constexpr int Rate = 48000, Frames = 1024;
    m.set_repeat_count(-1);
    m.set_position_seconds(length > 1 ? length - 1 : 0);
    std::vector<float> buffer(2 * Frames);
    for (int k = 0; m.get_position_seconds() < length + 0.25; ++k)
        if (k == 10 * Rate / Frames || m.read_interleaved_stereo(Rate, Frames, buffer.data()) == 0) return {};
    return {true, m.get_current_order()};
}

// The loudest sample of the first seconds, played as the show plays it (looping).
float peakOfFirst(openmpt::module& m, int seconds) {
    constexpr int Rate = 48000, Frames = 1024;
    m.set_repeat_count(-1);
    m.set_position_seconds(0);
    std::vector<float> buffer(2 * Frames);
    float peak = 0;
    for (int done = 0; done < seconds * Rate;) {
        const std::size_t got = m.read_interleaved_stereo(Rate, Frames, buffer.data());
        if (got == 0) break;
        for (std::size_t k = 0; k < 2 * got; ++k) peak = std::max(peak, std::fabs(buffer[k]));
        done += static_cast<int>(got);
    }
    return peak;
}

// libopenmpt's log, one message a line.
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
    std::string line;
    for (const std::string& e : openmpt::get_supported_extensions()) line += (line.empty() ? "" : " ") + e;
    std::puts(line.c_str());
    return 0;
}

int ownModule(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--extensions") return printExtensions();
    InOut files;
    std::vector<std::uint8_t> bytes;
    if (int r = readInToOut(tool, argc, argv, files, bytes); r >= 0) return r;
    const std::string& in = files.in;
    try {
        std::ostringstream log;
        openmpt::module m(bytes, log);
        printWarnings(in, log.str() + "\n" + m.get_metadata("warnings"));
        warnIfCut(in, bytes);
        // Silence first: a module cut inside its header plays nothing, for a while or for no time at all as
        // libopenmpt's version has it, and is told the same either way.
        constexpr int Heard = 10;
        if (peakOfFirst(m, Heard) < 1.0f / 32768) {  // below the smallest step a 16-bit output has
            return problem(in, "silent for its first " + std::to_string(Heard) +
                                   " seconds: the invitation would play nothing");
        }
        const double length = m.get_duration_seconds();
        if (!(length > 0)) return problem(in, "plays for no time at all");
        const Loop loop = findLoop(m, length);
        std::printf("%s: %s, \"%s\", %d channels, plays %s", in.c_str(), m.get_metadata("type_long").c_str(),
                    m.get_metadata("title").c_str(), m.get_num_channels(), minutes(length).c_str());
        if (loop.loops)
            std::printf(", then loops back to order %d\n", loop.order);
        else
            std::printf(" and stops: the invitation is silent after that\n");
    } catch (const std::exception& e) {
        return problem(in, std::string("libopenmpt cannot load it: ") + e.what());
    }
    std::string error;
    return writeWholeFile(files.out, bytes.data(), bytes.size(), {in}, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return ownModule(argc, argv); });
}
