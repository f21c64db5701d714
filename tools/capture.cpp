// lantern-capture: runs the invitation without a window or sound, driven by a key script counted in frames,
// and writes chosen frames as PNG and the state at every frame as frames.tsv.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/capture.h"
#include "resources/png_file.h"

namespace {

const char Usage[] =
    "usage: lantern-capture [--root DIR] [--keys SCRIPT] [--frames N] [--png LIST] [--out DIR]\n"
    "Runs the invitation on a console without a window and without sound, frame by frame.\n"
    "  --root DIR     the folder that holds DATA (default: the current one)\n"
    "  --keys SCRIPT  keys held in frames, e.g. F3@40-45,Right@80,Esc@300 (frame 1 is the first present)\n"
    "                 keys: Esc F1 F2 F3 Left Right Up Down KP4 KP6 Space Enter\n"
    "  --frames N     end as if Esc were held in the frame after frame N (default without Esc: 600)\n"
    "  --png LIST     frames to write as OUT/frame-NNNNN.png, e.g. 1,50,100-120\n"
    "  --out DIR      where PNGs and frames.tsv go (frames.tsv is written only with --out)\n"
    "Prints what the invitation prints and exits with its exit code.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "lantern-capture: %s\n", message.c_str());
    return 2;
}

bool inRanges(const std::vector<std::pair<int, int>>& ranges, int frame) {
    for (auto [first, last] : ranges)
        if (frame >= first && frame <= last) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    CaptureOptions options;
    std::string out, keys, png;
    int frames = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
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
        } else {
            return fail("unknown option " + arg + " (see --help)");
        }
    }
    std::string error;
    std::vector<std::pair<int, int>> pngFrames;
    if (!parseKeyScript(keys, options.keys, error) || !parseFrameList(png, pngFrames, error)) return fail(error);
    if (!pngFrames.empty() && out.empty()) return fail("--png needs --out DIR");
    if (!out.empty()) {
        mkdir(out.c_str(), 0777);
        struct stat st;
        if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("cannot make folder " + out);
    }
    options.frames = frames;

    bool pngFailed = false;
    options.onFrame = [&](int frame, const std::vector<Rgb565>& picture) {
        if (pngFailed || !inRanges(pngFrames, frame)) return;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", frame);
        std::string pngError;
        if (!writePngRgb565(out + name, picture.data(), 640, 480, pngError)) {
            std::fprintf(stderr, "lantern-capture: %s\n", pngError.c_str());
            pngFailed = true;
        }
    };
    CaptureResult result = runCapture(options);

    if (!out.empty()) {
        std::string path = out + "/frames.tsv";
        FILE* tsv = std::fopen(path.c_str(), "w");
        if (tsv == nullptr) return fail("cannot write " + path + ": " + std::strerror(errno));
        std::fputs(framesTsvHeader().c_str(), tsv);
        for (const FrameRecord& r : result.frames) std::fputs(framesTsvRow(r).c_str(), tsv);
        if (std::fclose(tsv) != 0) return fail("cannot write " + path);
    }
    if (pngFailed) return 2;
    return result.exitCode;
}
