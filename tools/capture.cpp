// lantern-capture: runs the invitation without a window or sound, driven by a key script counted in frames,
// and writes chosen frames as PNG and the state at every frame as frames.tsv.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "headless/run.h"
#include "state/show_state.h"
#include "resources/datapath.h"
#include "resources/png_file.h"

namespace {

const char Usage[] =
    "usage: lantern-capture [--root DIR] [--keys SCRIPT|@FILE | --tour] [--frames N] [--png LIST] [--out DIR]\n"
    "Runs the invitation on a console without a window and without sound, frame by frame.\n"
    "  --root DIR     the folder that holds DATA (default: the current one if it has\n"
    "                 DATA, else the installed data, as lantern does)\n"
    "  --keys SCRIPT  keys held in frames, e.g. F3@40-45,Right@80,Esc@300; @FILE reads the script from a file\n"
    "                 (line breaks and blanks separate keys too)\n"
    "                 keys: Esc F1 F2 F3 Left Right Up Down KP4 KP6 Space Enter\n"
    "  --tour         the script of lantern-record --tour: every page, the notice, every photo, then Esc\n"
    "  --frames N     hold Esc from frame N+1 on (default: frame 600, or 600 frames after the script's last key\n"
    "                 if that is later), whatever the script holds\n"
    "  --png LIST     frames to write as OUT/frame-NNNNN.png, e.g. 1,50,100-120\n"
    "  --out DIR      where PNGs and frames.tsv go (frames.tsv is written only with --out, as the run goes)\n"
    "Frames are counted from 1, the first picture of the loading screen; the run always includes the whole\n"
    "loading screen (32 frames), where the invitation reads no keys, so an Esc there ends nothing.\n"
    "Ctrl+C or SIGTERM ends the run as Esc does. Prints what the invitation prints and exits with its code.\n";

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

constexpr int FlushFrames = 60;  // an interrupted run keeps all but the last second of frames.tsv

int fail(const std::string& message) {
    std::fprintf(stderr, "lantern-capture: %s\n", message.c_str());
    return 2;
}

bool inRanges(const std::vector<std::pair<int, int>>& ranges, int frame) {
    for (auto [first, last] : ranges)
        if (frame >= first && frame <= last) return true;
    return false;
}

bool takesValue(const std::string& option) {
    for (const char* known : {"--root", "--keys", "--png", "--out", "--frames"})
        if (option == known) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    CaptureOptions options;
    options.root = chooseDataRoot(".", runningProgram());
    std::string out, keys, png;
    int frames = 0;
    bool tour = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--tour") {
            tour = true;
            continue;
        }
        if (!takesValue(arg)) return fail("unknown option " + arg + " (see --help)");
        if (i + 1 >= argc) return fail("missing value for " + arg + " (see --help)");
        std::string value = argv[++i];
        if (arg == "--root") options.root = value;
        else if (arg == "--keys") keys = value;
        else if (arg == "--png") png = value;
        else if (arg == "--out") out = value;
        else if (arg == "--frames") {
            char* end = nullptr;
            long n = std::strtol(value.c_str(), &end, 10);
            if (*end != 0 || n < 1 || n > 10000000) return fail("--frames wants a positive number, not '" + value + "'");
            frames = static_cast<int>(n);
        }
    }
    std::string error;
    std::vector<std::pair<int, int>> pngFrames;
    std::string script;
    if (tour) script = tourScript(pageCount, photoCount);
    else if (!loadKeyScript(keys, script, error)) return fail(error);
    if (!parseKeyScript(script, options.keys, error) ||
        !parseFrameList(png, pngFrames, error))
        return fail(error);
    if (!pngFrames.empty() && out.empty()) return fail("--png needs --out DIR");
    if (!out.empty()) {
        mkdir(out.c_str(), 0777);
        struct stat st;
        if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("cannot make folder " + out);
    }
    options.frames = frames;
    options.recordFrames = false;
    options.stop = &stopRequested;

    FILE* tsv = nullptr;
    const std::string tsvPath = out + "/frames.tsv";
    if (!out.empty()) {
        tsv = std::fopen(tsvPath.c_str(), "w");
        if (tsv == nullptr) return fail("cannot write " + tsvPath + ": " + std::strerror(errno));
        std::fputs(framesTsvHeader().c_str(), tsv);
    }
    bool failed = false;
    options.onFrame = [&](int frame, const std::vector<Rgb565>& picture) {
        if (failed) return;
        if (tsv != nullptr) {
            std::fputs(framesTsvRow(recordFrame(frame, picture)).c_str(), tsv);
            if (frame % FlushFrames == 0 && std::fflush(tsv) != 0) {
                std::fprintf(stderr, "lantern-capture: cannot write %s: %s\n", tsvPath.c_str(), std::strerror(errno));
                failed = true;
            }
        }
        if (!failed && inRanges(pngFrames, frame)) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05d.png", frame);
            std::string pngError;
            if (!writePngRgb565(out + name, picture.data(), 640, 480, pngError)) {
                std::fprintf(stderr, "lantern-capture: %s\n", pngError.c_str());
                failed = true;
            }
        }
        if (failed) stopRequested = 1;
    };
    CaptureResult result = runCapture(options);

    if (tsv != nullptr && std::fclose(tsv) != 0 && !failed) return fail("cannot write " + tsvPath);
    if (failed) return 2;
    return result.exitCode;
}
