// lantern-record: runs the invitation exactly as lantern-capture does and makes a film of it, every frame at 60
// frames a second with the music where the program plays it, as MP4 (H.264 and AAC) and/or the sound as WAV.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/capture.h"
#include "app/music.h"
#include "app/state.h"
#include "record/film.h"
#include "record/wav.h"
#include "resources/datapath.h"
#include "sound/soundkit.h"

namespace {

const char Usage[] =
    "usage: lantern-record [--root DIR] [--keys SCRIPT|@FILE | --tour] [--frames N] [--scale N] [--out FILE]\n"
    "                      [--wav FILE]\n"
    "Runs the invitation without a window, as lantern-capture does, and films it: every frame at 60 frames a\n"
    "second (the pause at the end of loading as 18 frames of its picture), with the music from the moment the\n"
    "program starts it.\n"
    "  --root DIR     the folder that holds DATA (default: the current one if it has\n"
    "                 DATA, else the installed data, as lantern does)\n"
    "  --keys SCRIPT  keys held in frames, as for lantern-capture, e.g. F3@40-45,Right@80,Esc@300\n"
    "  --tour         every text page (about 6 s each), the notice, every photo (about 4 s each), then Esc\n"
    "  --frames N     hold Esc from show frame N+1 on (default: as lantern-capture)\n"
    "  --scale N      each pixel as an NxN square, 1 to 4 (default 2: 1280x960)\n"
    "  --out FILE     the film: MP4, H.264 (yuv420p) and AAC, 48 kHz stereo\n"
    "  --wav FILE     the sound track alone, 16-bit stereo WAV at 48 kHz\n"
    "Without DATA/MUSIC the sound track is silent. Ctrl+C stops and writes nothing; a file is replaced only when\n"
    "the new one is complete. Prints what the invitation prints.\n";

constexpr int MaxScale = 4;
constexpr int SamplesPerFrame = FilmWriter::SoundRate / FilmWriter::FrameRate;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

int fail(const std::string& message) {
    std::fprintf(stderr, "lantern-record: %s\n", message.c_str());
    return 1;
}

// A new file beside the output, renamed over it only once it is complete; removed on every other way out.
class NewFile {
public:
    ~NewFile() {
        if (!temp_.empty()) unlink(temp_.c_str());
    }

    bool create(const std::string& path, std::string& error) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = "will not replace " + path + ": not a regular file";
            return false;
        }
        size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string pattern = folder + "/." + name + ".XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        int fd = mkstemp(buffer.data());
        if (fd < 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);  // as a file the tool opened itself would be
        close(fd);
        path_ = path;
        temp_ = buffer.data();
        return true;
    }

    bool commit(std::string& error) {
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
            error = "cannot write " + path_ + ": " + std::strerror(errno);
            return false;
        }
        temp_.clear();
        return true;
    }

    const std::string& temp() const { return temp_; }

private:
    std::string path_, temp_;
};

// Shows frames done of all and the time left on one line, when standard error is a terminal.
class Progress {
public:
    explicit Progress(long total) : total_(total), shown_(isatty(STDERR_FILENO)) {}

    void update(long done) {
        if (shown_ && done == total_) end();  // before the invitation prints its credits
        if (!shown_ || done % FilmWriter::FrameRate != 0) return;
        double spent = std::chrono::duration<double>(Clock::now() - start_).count();
        long left = done > 0 && total_ > done ? static_cast<long>(spent / done * (total_ - done) + 0.5) : 0;
        std::fprintf(stderr, "\rlantern-record: frame %ld of %ld, %ld:%02ld left ", done, total_, left / 60,
                     left % 60);
    }
    void end() {
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    long total_;
    bool shown_;
    Clock::time_point start_ = Clock::now();
};

// Turns the show's presents and its pause into film frames, each with its 800 samples of sound.
class Recording {
public:
    Recording(FilmWriter* film, WavWriter* wav, Progress& progress) : film_(film), wav_(wav), progress_(progress) {}

    void present(const std::vector<Rgb565>& picture) {
        bool same = picture == last_;
        if (!same) last_ = picture;
        addFrame(same);
    }

    // The picture stays on screen while the show waits.
    void pause(int milliseconds) {
        int frames = (milliseconds * FilmWriter::FrameRate + 500) / 1000;
        for (int i = 0; i < frames && !last_.empty(); ++i) addFrame(true);
    }

    bool failed() const { return failed_; }

private:
    void addFrame(bool same) {
        if (failed_) return;
        // Until the show starts its music, and without one, the track is silent.
        if (musicPlayback == 0 || mixPlayback(musicPlayback, sound_, SamplesPerFrame) == 0)
            std::fill(std::begin(sound_), std::end(sound_), std::int16_t{0});
        bool ok = film_ == nullptr ||
                  (film_->addFrame(last_.data(), same) && film_->addSound(sound_, SamplesPerFrame));
        ok = ok && (wav_ == nullptr || wav_->add(sound_, SamplesPerFrame));
        if (!ok) {
            failed_ = true;
            stopRequested = 1;
            return;
        }
        progress_.update(++frames_);
    }

    FilmWriter* film_;
    WavWriter* wav_;
    Progress& progress_;
    std::vector<Rgb565> last_;
    std::int16_t sound_[2 * SamplesPerFrame] = {};
    long frames_ = 0;
    bool failed_ = false;
};

bool parseCount(const std::string& value, long low, long high, int& out) {
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != 0 || errno != 0 || n < low || n > high) return false;
    out = static_cast<int>(n);
    return true;
}

bool takesValue(const std::string& option) {
    for (const char* known : {"--root", "--keys", "--out", "--wav", "--frames", "--scale"})
        if (option == known) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    CaptureOptions options;
    options.root = chooseDataRoot(".", runningProgram());
    std::string keys, out, wavPath;
    bool tour = false, haveKeys = false;
    int scale = 2;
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
        else if (arg == "--keys") keys = value, haveKeys = true;
        else if (arg == "--out") out = value;
        else if (arg == "--wav") wavPath = value;
        else if (arg == "--frames") {
            if (!parseCount(value, 1, 10000000, options.frames))
                return fail("--frames wants a positive number, not '" + value + "'");
        } else if (arg == "--scale") {
            if (!parseCount(value, 1, MaxScale, scale)) return fail("--scale wants 1 to 4, not '" + value + "'");
        }
    }
    if (tour && haveKeys) return fail("--tour and --keys exclude each other");
    if (out.empty() && wavPath.empty()) return fail("nothing to write: give --out FILE, --wav FILE or both");
    if (out == wavPath) return fail("--out and --wav name the same file");
    std::string error, script = tour ? tourScript(pageCount, photoCount) : "";
    if (!tour && (!loadKeyScript(keys, script, error))) return fail(error);
    if (!parseKeyScript(script, options.keys, error)) return fail(error);

    NewFile filmFile, wavFile;
    FilmWriter film;
    WavWriter wav;
    if (!out.empty() && (!filmFile.create(out, error) || !film.open(filmFile.temp(), scale)))
        return fail(error.empty() ? film.error() : error);
    if (!wavPath.empty() && (!wavFile.create(wavPath, error) || !wav.open(wavFile.temp(), FilmWriter::SoundRate)))
        return fail(error.empty() ? wav.error() : error);

    const int pauseFrames = 300 * FilmWriter::FrameRate / 1000;
    Progress progress(expectedPresents(options) + pauseFrames);
    Recording recording(out.empty() ? nullptr : &film, wavPath.empty() ? nullptr : &wav, progress);
    options.recordFrames = false;
    options.stop = &stopRequested;
    options.onFrame = [&](int, const std::vector<Rgb565>& picture) { recording.present(picture); };
    options.onDelay = [&](int milliseconds) { recording.pause(milliseconds); };
    setRepeatableMix(true);
    CaptureResult result = runCapture(options);
    progress.end();

    if (recording.failed()) return fail(!film.error().empty() ? film.error() : wav.error());
    if (stopRequested) {
        fail("stopped; nothing written");
        return 128 + SIGINT;
    }
    if (result.exitCode != 0) return fail("the invitation did not start; nothing written");
    if (!out.empty() && (!film.finish() || !filmFile.commit(error))) return fail(error.empty() ? film.error() : error);
    if (!wavPath.empty() && (!wav.finish() || !wavFile.commit(error))) return fail(error.empty() ? wav.error() : error);
    return 0;
}
