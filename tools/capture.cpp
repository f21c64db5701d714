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

#include "files/file_io.h"
#include "formats/png_file.h"
#include "headless/run_options.h"
#include "tool_files.h"

namespace {

// Reads the options, runs the show through runCapture() and turns each frame it reports into a
// table row and, for chosen frames, a PNG. capture() prepares the output folder, the signal
// handlers and the TsvFile before the run, and the onFrame callback then feeds them. The callback
// and the code after the run share one error string and one failed flag, so the first failure is
// kept and reported once. stopRequested ends a run early, whether a signal or a failed write
// raised it. The table is committed last, once standard output has been flushed without an error.
const char Usage[] =
    "Usage: lantern-capture [--root DIR] [--keys SCRIPT|@FILE | --tour] [--frames N] [--png LIST] [--out DIR]\n"
    "Runs the invitation on a console without a window and without sound, frame by frame.\n";
const char OwnOptions[] =
    "  --png LIST       frames to write as OUT/frame-NNNNN.png, e.g. 1,50,100-120\n"
    "  --out DIR        where PNGs and frames.tsv go (frames.tsv only with --out; it replaces the old one when\n"
    "                   the run ends)\n"
    "Frames are counted from 1, the first picture of the loading screen; the run always includes the whole\n"
    "loading screen (32 frames), where the invitation reads no keys, so an Esc there ends nothing.\n"
    "Ctrl+C, SIGTERM or SIGHUP ends the run as Esc does. Prints what the invitation prints and exits with its code;\n"
    "a failure of its own exits 1, a usage error 2.\n";

// A signal handler may set this type, and the run sees it through options.stop.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

constexpr int FlushFrames = 60;  // a full disk shows within a second

int fail(const std::string& message, int code = ToolFailure) {
    std::fprintf(stderr, "lantern-capture: %s\n", message.c_str());
    return code;
}

// Both ends count: a range of 100 to 120 matches 100 and 120 but not 121. An empty list matches
// nothing.
bool inRanges(const std::vector<std::pair<int, int>>& ranges, int frame) {
    for (auto [first, last] : ranges)
        if (frame >= first && frame <= last) return true;
    return false;
}

std::string framesTsvHeader() {
    // The order must stay that of framesTsvRow(): three columns, four for each of the three
    // windows, then three more, 18 in all.
    return "frame\thash\tscreenMode\ttextPhase\ttextOpening\ttextAlpha\ttextBusy\tnoticePhase\tnoticeOpening\t"
           "noticeAlpha\tnoticeBusy\tphotoPhase\tphotoOpening\tphotoAlpha\tphotoBusy\tpageNumber\tphotoNumber\t"
           "fadeLevel\n";
}

// A window's four columns: phase, opening, alpha, busy.
std::string windowColumns(const WindowState& w) {
    char columns[64];
    std::snprintf(columns, sizeof columns, "%d\t%d\t%d\t%d", w.phase, w.opening ? 1 : 0, w.alpha, w.busy);
    return columns;
}

std::string framesTsvRow(const FrameRecord& r) {
    // With 32-bit ints the longest row is 192 bytes, terminator included, so 256 cannot cut one
    // short; a new column has to be counted in.
    char line[256];
    std::snprintf(line, sizeof line, "%d\t%016" PRIx64 "\t%d\t%s\t%s\t%s\t%d\t%d\t%d\n", r.frame, r.hash, r.screenMode,
                  windowColumns(r.text).c_str(), windowColumns(r.notice).c_str(), windowColumns(r.photo).c_str(),
                  r.pageNumber, r.photoNumber, r.fadeLevel);
    return line;
}

// Rows of frames.tsv held until the next write, so a run makes a write a second and not one a frame.
class TsvFile {
public:
    bool create(const std::string& path, const std::vector<std::string>& inputs, std::string& error) {
        // The header is held like a row, so the first write carries it and 59 frames, and later
        // ones 60 frames each.
        return file_.create(path, inputs, error) && add(framesTsvHeader(), error);
    }
    bool add(const std::string& row, std::string& error) {
        rows_ += row;
        if (++held_ < FlushFrames) return true;
        held_ = 0;
        return flush(error);
    }
    bool commit(std::string& error) { return flush(error) && file_.commit(error); }

private:
    bool flush(std::string& error) {
        bool ok = file_.write(rows_.data(), rows_.size(), error);
        // The rows are dropped even when the write failed; the caller is expected to stop on
        // false, not to retry.
        rows_.clear();
        return ok;
    }

    OutputFile file_;
    std::string rows_;
    int held_ = 0;
};

int capture(int argc, char** argv) {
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
    if (!parseFrameList(png, pngFrames, error)) return fail(error, UsageError);
    if (!pngFrames.empty() && out.empty()) return fail("--png needs --out DIR", UsageError);
    if (!standardOutputOpen(error)) return fail(error);
    if (!out.empty() && mkdir(out.c_str(), 0777) != 0) {
        // errno is copied at once because building the message may change it. EEXIST also comes
        // back for a plain file of that name, which is why stat() has the last word.
        const int err = errno;
        struct stat st;
        if (err != EEXIST) return fail(out + ": cannot make the folder: " + std::strerror(err));
        if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(out + ": is not a folder");
    }
    // From here a signal just raises the flag, so the run ends in its own way and the rows so far
    // are still committed.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, requestStop);
    options.recordFrames = false;
    options.stop = &stopRequested;

    TsvFile tsv;
    if (!out.empty() && !tsv.create(out + "/frames.tsv", runInputs(options.root, line), error)) return fail(error);
    bool failed = false;
    options.onFrame = [&](const Show& show, int frame, const std::vector<Rgb565>& picture) {
        // Frames may still arrive after a failure; returning here keeps the first error text.
        if (failed) return;
        failed = !out.empty() && !tsv.add(framesTsvRow(recordFrame(show, frame, picture)), error);
        if (!failed && inRanges(pngFrames, frame)) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05d.png", frame);
            failed = !writePngRgb565(out + name, picture.data(), 640, 480, error);
        }
        if (failed) stopRequested = 1;
    };
    CaptureResult result = runCapture(options);

    // A failed write also raised stopRequested, so the run's own exit code is not used in that
    // case.
    if (failed) return fail(error);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return ToolFailure;  // runTool names it; nothing replaced
    if (!out.empty() && !tsv.commit(error)) return fail(error);
    return result.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    return runTool("lantern-capture", [&] { return capture(argc, argv); });
}
