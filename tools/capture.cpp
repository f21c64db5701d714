// lantern-capture: runs the invitation without a window or sound, driven by a key script counted in frames,
// and writes chosen frames as PNG and the state at every frame as frames.tsv.
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "headless/run_options.h"
#include "resources/png_file.h"

namespace {

const char Usage[] =
    "usage: lantern-capture [--root DIR] [--keys SCRIPT|@FILE | --tour] [--frames N] [--png LIST] [--out DIR]\n"
    "Runs the invitation on a console without a window and without sound, frame by frame.\n";
const char OwnOptions[] =
    "  --png LIST       frames to write as OUT/frame-NNNNN.png, e.g. 1,50,100-120\n"
    "  --out DIR        where PNGs and frames.tsv go (frames.tsv is written only with --out, as the run goes)\n"
    "Frames are counted from 1, the first picture of the loading screen; the run always includes the whole\n"
    "loading screen (32 frames), where the invitation reads no keys, so an Esc there ends nothing.\n"
    "Ctrl+C or SIGTERM ends the run as Esc does. Prints what the invitation prints and exits with its code;\n"
    "a failure of its own exits 1, a usage error 2.\n";

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

constexpr int FlushFrames = 60;  // an interrupted run keeps all but the last second of frames.tsv

int fail(const std::string& message, int code = 1) {
    std::fprintf(stderr, "lantern-capture: %s\n", message.c_str());
    return code;
}

bool inRanges(const std::vector<std::pair<int, int>>& ranges, int frame) {
    for (auto [first, last] : ranges)
        if (frame >= first && frame <= last) return true;
    return false;
}

std::string framesTsvHeader() {
    return "frame\thash\tscreenMode\ttextPhase\ttextOpening\ttextAlpha\ttextBusy\tnoticePhase\tnoticeOpening\t"
           "noticeAlpha\tnoticeBusy\tphotoPhase\tphotoOpening\tphotoAlpha\tphotoBusy\tpageNumber\tphotoNumber\t"
           "fadeLevel\n";
}

std::string framesTsvRow(const FrameRecord& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%d\t%016" PRIx64 "\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", r.frame, r.hash,
                  r.screenMode, r.text[0], r.text[1], r.text[2], r.text[3], r.notice[0], r.notice[1], r.notice[2],
                  r.notice[3], r.photo[0], r.photo[1], r.photo[2], r.photo[3], r.pageNumber, r.photoNumber,
                  r.fadeLevel);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    CaptureOptions options;
    std::string out, png;
    CommandLine line = parseRunCommandLine(argc, argv, {{"--png", true}, {"--out", true}},
                                           [&](const std::string& option, const std::string& value) {
                                               (option == "--png" ? png : out) = value;
                                               return std::string();
                                           },
                                           options);
    if (line.outcome == CommandLine::Help) {
        printRunHelp(Usage, OwnOptions);
        return 0;
    }
    if (line.outcome != CommandLine::Run) return fail(line.message, exitCodeOf(line));
    std::string error;
    std::vector<std::pair<int, int>> pngFrames;
    if (!parseFrameList(png, pngFrames, error)) return fail(error, 2);
    if (!pngFrames.empty() && out.empty()) return fail("--png needs --out DIR", 2);
    if (!out.empty()) {
        mkdir(out.c_str(), 0777);
        struct stat st;
        if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("cannot make folder " + out);
    }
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
    if (failed) return 1;
    return result.exitCode;
}
