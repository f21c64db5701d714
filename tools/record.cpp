// lantern-record: runs the invitation exactly as lantern-capture does and makes films of it, every frame at 60
// frames a second with the music where the program plays it, ending on a card of the credits: MP4 (H.264 and
// AAC), WebM (AV1 and Opus), a short looping animated WebP, a poster picture, and the sound alone as WAV.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "files/file_io.h"
#include "formats/png_file.h"
#include "headless/headless.h"
#include "headless/run_options.h"
#include "record/credits_card.h"
#include "record/film.h"
#include "record/loudness.h"
#include "record/wav.h"
#include "sound/soundkit.h"
#include "state/show.h"
#include "tool_files.h"

namespace {

// Films the show by running it twice with the same options. The first run, in survey(), encodes
// nothing: it learns the length, the chapters, the credits, the poster picture and the loudness,
// which are needed before the first frame is encoded. The second run, in record(), sends its
// frames through FilmFrames to the writers. Both go through runShow(), and the plan from the first
// is good only if the second yields the same frames and sound. Outputs are built under other
// names, finished, and put in place at the end. stopRequested, raised by a signal or by a sink
// that failed, is what ends a run early.
const char Usage[] =
    "Usage: lantern-record [--root DIR] [--keys SCRIPT|@FILE | --tour] [--frames N] [--scale N | --frame WxH]\n"
    "                      [--chroma half|full] [--loudness LUFS|off] [--out FILE] [--webm FILE]\n"
    "                      [--preview FILE] [--poster FILE] [--wav FILE] [--x264 KEY=VALUE,...]\n"
    "                      [--av1 KEY=VALUE,...]\n"
    "Runs the invitation without a window, as lantern-capture does, and films it: every frame at 60 frames a\n"
    "second (the pause at the end of loading as 18 frames of its picture), with the music from the moment the\n"
    "program starts it, and after the show 2 seconds of its credits while the music fades out.\n";
const char OwnOptions[] =
    "  --scale N        each pixel as an NxN square, 1 to 4 (default 2: 1280x960)\n"
    "  --frame WxH      a film frame of this size (even sides), e.g. 1920x1080: the picture at the largest\n"
    "                   whole scale that fits, centred on black\n"
    "  --chroma half    colour at half resolution (yuv420p, the default: every player shows it)\n"
    "  --chroma full    colour at full resolution (yuv444p): exact coloured edges at odd scales, but Safari\n"
    "                   and the hardware decoders of phones and TVs do not play it\n"
    "  --loudness LUFS  one gain for the whole sound track so it measures LUFS (ITU-R BS.1770) with its true\n"
    "                   peak at most -1 dBTP; off keeps the music's own level (default: -14 with --tour, else\n"
    "                   off); the WAV follows\n"
    "  --out FILE       the film: MP4, H.264 High and AAC, with chapters for the pages and photos\n"
    "  --webm FILE      the film as WebM, AV1 and Opus, for a web page's <video>\n"
    "  --preview FILE   the first 5 seconds at 640x480 as a silent looping animated WebP\n"
    "  --poster FILE    the main page as PNG, at the film frame's size\n"
    "  --wav FILE       the sound track alone, 16-bit stereo WAV at 48 kHz\n"
    "  --x264 OPTIONS   the MP4's encoder options over the chosen ones, e.g. preset=ultrafast,crf=20\n"
    "  --av1 OPTIONS    the WebM's encoder options over the chosen ones, e.g. cpu-used=4,crf=20\n"
    "Without DATA/MUSIC the sound track is silent. Ctrl+C, SIGTERM or SIGHUP stops and writes nothing; a file\n"
    "is replaced only when the new one is complete, keeping the old one's permissions. Prints what the\n"
    "invitation prints. A failure exits 1, a usage error 2.\n";

constexpr int MaxScale = 4;
// 48000 / 60 = 800 samples for each channel. The division has to be exact, or the sound would
// drift away from the picture.
constexpr int SamplesPerFrame = FilmWriter::SoundRate / FilmWriter::FrameRate;
constexpr int CardFrames = 2 * FilmWriter::FrameRate;  // the closing card, over which the music fades out
constexpr int PreviewFrames = 5 * FilmWriter::FrameRate;
constexpr double PeakCeiling = -1.0;

// Holds the signal's number, with 0 for no stop, because record() exits with 128 plus it: 130
// after Ctrl+C, where SIGINT is 2.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int signal) { stopRequested = signal; }

int fail(const std::string& message, int code = ToolFailure) {
    std::fprintf(stderr, "lantern-record: %s\n", message.c_str());
    return code;
}

// Shows frames done of all and the time left on one line, when standard error is a terminal.
class Progress {
public:
    explicit Progress(long total) : total_(total), shown_(isatty(STDERR_FILENO)) {}

    void update(long done) {
        if (shown_ && done == total_) end();  // before the invitation prints its credits
        // Once a second of film is enough; end() above has already cleared shown_ on the last
        // frame, so nothing is drawn after it.
        if (!shown_ || done % FilmWriter::FrameRate != 0) return;
        double spent = std::chrono::duration<double>(Clock::now() - start_).count();
        // The average time per frame so far, times the frames left: 600 of 2400 done in 10 seconds
        // gives 10 / 600 * 1800 = 30 seconds. The test on done avoids dividing by zero, and 0.5
        // rounds to the nearest second.
        long left = done > 0 && total_ > done ? static_cast<long>(spent / done * (total_ - done) + 0.5) : 0;
        std::fprintf(stderr, "\rlantern-record: frame %ld of %ld, %ld:%02ld left ", done, total_, left / 60,
                     left % 60);
    }
    // Harmless to call twice: update() calls it on the last frame and record() again after the
    // run, which covers a run that ended early.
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

// Turns the show's presents and its pause into film frames, each with its 800 samples of sound, handed to a
// sink that answers false when it cannot take them.
class FilmFrames {
public:
    using Sink = std::function<bool(const std::vector<Rgb565>& picture, bool same, std::int16_t* sound)>;
    explicit FilmFrames(Sink sink) : sink_(std::move(sink)) {}

    void present(const Show& show, const std::vector<Rgb565>& picture) {
        // Comparing whole pictures lets the sink be told that nothing changed, and saves the copy
        // as well.
        bool same = picture == last_;
        if (!same) last_ = picture;
        addFrame(show, same);
    }

    // The picture stays on screen while the show waits.
    void pause(const Show& show, int milliseconds) {
        // Rounded to the nearest frame: 300 ms gives (300 * 60 + 500) / 1000 = 18.
        int frames = (milliseconds * FilmWriter::FrameRate + 500) / 1000;
        // Before the first present there is no picture to repeat, so such a pause adds no frames.
        for (int i = 0; i < frames && !last_.empty(); ++i) addFrame(show, true);
    }

    // The closing card: its picture, then repeats of it, while the show's music plays on.
    void card(const Show& show, const std::vector<Rgb565>& picture, int frames) {
        // This adds the first of the frames, which is why the loop starts at 1: 120 frames are one
        // present and 119 repeats.
        present(show, picture);
        for (int i = 1; i < frames; ++i) addFrame(show, true);
    }

    bool failed() const { return failed_; }
    std::int64_t count() const { return frames_; }

private:
    // Presents, pauses and the card all come through here, so picture and sound advance together,
    // one frame and 800 samples at a time. A frame is counted only once the sink has taken it.
    void addFrame(const Show& show, bool same) {
        if (failed_) return;
        // Until the show starts its music, and without one, the track is silent.
        if (!mixShowMusic(show, sound_, SamplesPerFrame))
            std::fill(std::begin(sound_), std::end(sound_), std::int16_t{0});
        if (!sink_(last_, same, sound_)) {
            failed_ = true;
            // Borrows the signal's flag to end the run, so failed() must be asked before the flag
            // is taken for a real signal.
            stopRequested = SIGINT;
            return;
        }
        ++frames_;
    }

    Sink sink_;
    // A copy, because pause() and card() repeat it with no new picture passed in.
    std::vector<Rgb565> last_;
    // Left and right samples alternate, 1600 values a frame. The sink may change them in place, so
    // the buffer is filled afresh, with music or silence, before each call.
    std::int16_t sound_[2 * SamplesPerFrame] = {};
    std::int64_t frames_ = 0;
    bool failed_ = false;
};

// The chapter the show is in at a present: loading, a text page, the notice or a photo, named as the panel
// names the windows; empty while no window is open or opening.
std::string chapterTitle(const Show& show, int present) {
    // Loading goes by the present's number, before the windows are looked at.
    if (present <= LoadingPresents) return "Wczytywanie";
    const WindowInView view = show.windowInView();
    // The second of five pages, for example, becomes "2/5".
    const std::string place = std::to_string(view.number) + "/" + std::to_string(view.count);
    switch (view.mode) {
    case TextWindowOpen: return "Zaproszenie " + place;
    case NoticeWindowOpen: return "English";
    case PhotoWindowOpen: return "Dojazd " + place;
    default: return "";
    }
}

// The show's credit lines in white on black, as the film's last picture.
std::vector<Rgb565> creditsCard(const std::vector<std::string>& lines) {
    HeadlessDisplay display;
    Console console(display);
    console.open(FilmWriter::Width, FilmWriter::Height, VIRTUAL16);
    Surface surface;
    surface.create(console, FilmWriter::Width, FilmWriter::Height, PixelFormat::RGB565);
    drawCredits(surface, lines);
    const auto* pixels = static_cast<const Rgb565*>(surface.lockToRead());
    std::vector<Rgb565> card(FilmWriter::Width * FilmWriter::Height, 0);
    // When the lock gives null the card stays black but keeps its full size, which the writers
    // rely on when they are handed its data.
    if (pixels != nullptr) card.assign(pixels, pixels + card.size());
    return card;
}

struct Options {
    CaptureOptions capture;
    std::string out, webm, preview, poster, wav, x264, av1;
    // An empty path means the output was not asked for, so an empty value on the command line
    // counts as not given.
    std::vector<std::string> outputs() const {
        std::vector<std::string> named;
        for (const std::string* path : {&out, &webm, &preview, &poster, &wav})
            if (!path->empty()) named.push_back(*path);
        return named;
    }
    FilmFrame frame = FilmFrame::scaled(2);
    bool fullChroma = false;
    bool loudness = false;
    // Read only while loudness is true, so --tour can turn loudness on and get this level.
    double target = -14;
};

bool parseLoudness(const std::string& value, Options& o) {
    if (value == "off") {
        o.loudness = false;
        return true;
    }
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    // The range test is negated so that NaN, for which both comparisons are false, is refused too.
    // *end catches trailing text as in "-14x", and the empty string needs its own test because
    // strtod() leaves end at its terminator.
    if (value.empty() || *end != 0 || !(v >= -70 && v <= -1)) return false;
    o.loudness = true;
    o.target = v;
    return true;
}

// Reads the command line into o; a usage error or a failure comes back with its line.
CommandLine parseArguments(int argc, char** argv, Options& o) {
    // The values alone cannot tell an option that was given from its default.
    bool haveScale = false, haveFrame = false, haveLoudness = false;
    // Every name here needs a branch in take below; one without would be accepted and silently
    // ignored.
    const std::vector<ToolOption> own = {{"--out", true},    {"--wav", true},   {"--webm", true},  {"--preview", true},
                                         {"--poster", true}, {"--scale", true}, {"--frame", true}, {"--chroma", true},
                                         {"--loudness", true}, {"--x264", true}, {"--av1", true}};
    // Returns the usage message for a bad value, or an empty string when the value was taken.
    auto take = [&](const std::string& arg, const std::string& value) -> std::string {
        long long scale = 0;
        int width = 0, height = 0;
        std::string error;
        if (arg == "--out") o.out = value;
        else if (arg == "--wav") o.wav = value;
        else if (arg == "--webm") o.webm = value;
        else if (arg == "--preview") o.preview = value;
        else if (arg == "--poster") o.poster = value;
        else if (arg == "--x264") o.x264 = value;
        else if (arg == "--av1") o.av1 = value;
        else if (arg == "--scale") {
            if (!parseCount(value.c_str(), MaxScale, scale)) return "--scale wants 1 to 4, not '" + value + "'";
            o.frame = FilmFrame::scaled(static_cast<int>(scale));
            haveScale = true;
        } else if (arg == "--frame") {
            if (!parseSize(value.c_str(), 7680, 4320, width, height))
                return "--frame wants WxH up to 7680x4320, e.g. 1920x1080, not '" + value + "'";
            if (!FilmFrame::fit(width, height, o.frame, error)) return "--frame: " + error;
            haveFrame = true;
        } else if (arg == "--chroma") {
            if (value != "half" && value != "full") return "--chroma wants half or full, not '" + value + "'";
            o.fullChroma = value == "full";
        } else if (arg == "--loudness") {
            if (!parseLoudness(value, o)) return "--loudness wants off or a level in LUFS from -70 to -1, not '" + value + "'";
            haveLoudness = true;
        }
        return "";
    };
    CommandLine line = parseRunCommandLine(argc, argv, own, take, o.capture);
    if (line.outcome != CommandLine::Run) return line;
    auto usage = [](const std::string& message) { return CommandLine::ending(CommandLine::UsageError, message); };
    // Both options write o.frame, so without this the later one would win unnoticed. It waits
    // until after parsing because the options may come in either order.
    if (haveScale && haveFrame) return usage("--scale and --frame exclude each other");
    // An explicit --loudness decides, so --tour with --loudness off stays off.
    if (line.tour && !haveLoudness) o.loudness = true;
    const std::vector<std::string> outputs = o.outputs();
    if (outputs.empty()) return usage("nothing to write: give --out, --webm, --preview, --poster or --wav");
    // Standard output carries the invitation's lines.
    if (std::find(outputs.begin(), outputs.end(), "-") != outputs.end()) return usage("every output must be a file, not -");
    return line;
}

// What the first run learns: the film's length and chapters, the sound's loudness, the poster's picture.
struct Survey {
    std::int64_t frames = 0;
    std::vector<Chapter> chapters;
    Loudness loudness;
    std::vector<Rgb565> poster;
    std::vector<std::string> credits;
};

// The options are taken by value: the hooks set here refer to this call's arguments and must not
// stay behind in the caller's options, which serve both runs.
int runShow(CaptureOptions options, FilmFrames& frames, const std::function<void(const Show&, int)>& onPresent,
            const std::function<void(const Show&)>& onClose) {
    options.recordFrames = false;
    options.stop = &stopRequested;
    options.onFrame = [&](const Show& show, int present, const std::vector<Rgb565>& picture) {
        // Called before the frame is added, so frames.count() inside onPresent is the index, from
        // 0, of the frame about to be added. The chapters and the poster rely on this order.
        onPresent(show, present);
        frames.present(show, picture);
    };
    options.onDelay = [&](const Show& show, int milliseconds) { frames.pause(show, milliseconds); };
    options.onClose = onClose;
    // The gain comes from the sound of the first run and is applied to that of the second, so the
    // two mixes have to match.
    setRepeatableMix(true);
    return runCapture(options).exitCode;
}

// Holds back what the show prints to standard output, so its lines come once, from the run that films; a
// failed run's lines are shown.
class HeldOutput {
public:
    HeldOutput() {
        // Text already buffered must reach the real standard output before the descriptor is
        // switched.
        std::fflush(stdout);
        held_ = std::tmpfile();
        // If the temporary file or the copy of the descriptor cannot be had, saved_ stays -1 and
        // the lines simply appear as they are printed.
        saved_ = held_ != nullptr ? dup(STDOUT_FILENO) : -1;
        if (saved_ >= 0) dup2(fileno(held_), STDOUT_FILENO);
    }
    ~HeldOutput() {
        if (saved_ < 0) return;
        // The show's last lines may still be in the buffer; they belong in the held file, so they
        // are flushed before the descriptor is put back.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        if (show_) {
            // The file was written through a duplicate of its descriptor, which shares its
            // position, so reading has to go back to the start.
            std::rewind(held_);
            char chunk[4096];
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, held_)) > 0;) std::fwrite(chunk, 1, n, stdout);
        }
        std::fclose(held_);
    }
    // Just a mark: standard output is still redirected now, and the destructor does the copying
    // once it is restored.
    void show() { show_ = true; }

private:
    std::FILE* held_ = nullptr;
    int saved_ = -1;
    bool show_ = false;
};

Survey survey(const Options& o, int& exitCode) {
    // Declared first, so it is destroyed last and covers everything the run prints.
    HeldOutput output;
    Survey s;
    LoudnessMeter meter;
    bool posterTaken = false, mainPage = false, ended = false;
    FilmFrames frames([&](const std::vector<Rgb565>& picture, bool, std::int16_t* sound) {
        meter.add(sound, SamplesPerFrame);
        // Every picture replaces the poster until the main page has been seen. onPresent sets
        // mainPage before that picture arrives here, so it is copied and then locked in by the
        // next line. If the main page never comes, the last picture stays.
        if (!posterTaken) s.poster = picture;
        posterTaken = posterTaken || mainPage;
        return true;
    });
    exitCode = runShow(o.capture, frames, [&](const Show& show, int present) {
        std::string title = chapterTitle(show, present);
        // A chapter starts where the title changes. An empty title starts none, so closing a page
        // and opening the same one again does not make a second chapter.
        if (!title.empty() && (s.chapters.empty() || s.chapters.back().title != title))
            s.chapters.push_back(Chapter{frames.count(), title});
        // The main page: the first picture with the text window fully open.
        mainPage = present > LoadingPresents && show.windowInView().open;
    }, [&](const Show& show) {
        // Only counted here, so the card's fading sound stays out of the loudness.
        s.chapters.push_back(Chapter{frames.count(), "Koniec"});
        s.credits = show.creditLines;
        ended = true;
    });
    // The second run adds the card in its own onClose, so its 120 frames are counted in advance:
    // 3000 frames of show make a film of 3120.
    s.frames = frames.count() + (ended ? CardFrames : 0);
    s.loudness = meter.result();
    // After a failure there is no second run to print these lines.
    if (exitCode != 0) output.show();
    return s;
}

// A writer's line about its output, which names the file as it was given, not by its temporary name.
std::string named(std::string message, const OutputFile& file, const std::string& path) {
    const std::string& temp = file.writePath();
    // Searching for an empty name would match at position 0 and put the path in without a
    // separator, hence the guard. "film.tmp: disk full" becomes "film.mp4: disk full", and a
    // message without the temporary name gets the path in front.
    const size_t at = temp.empty() ? std::string::npos : message.find(temp);
    if (at != std::string::npos) return message.replace(at, temp.size(), path);
    return path + ": " + message;
}

// Any two outputs the same file, or one of them a file the run reads: a line naming it, else "".
std::string clashingOutput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    std::string error;
    for (size_t i = 0; i < outputs.size(); ++i) {
        // With j below i each pair is compared once, and the file named first on the line is the
        // earlier in the order of outputs().
        for (size_t j = 0; j < i; ++j)
            if (sameFile(outputs[i], outputs[j])) return outputs[j] + " and " + outputs[i] + " are the same file";
        if (!checkOutputPath(outputs[i], inputs, error)) return error;
    }
    return "";
}

int record(int argc, char** argv) {
    Options o;
    const CommandLine line = parseArguments(argc, argv, o);
    if (line.outcome == CommandLine::Help) {
        printRunHelp(Usage, OwnOptions);
        return 0;
    }
    if (line.outcome != CommandLine::Run) return fail(line.message, exitCodeOf(line));
    std::string error;
    if (!standardOutputOpen(error)) return fail(error);
    const std::vector<std::string> inputs = runInputs(o.capture.root, line);
    // Done before the first run, so a clash is reported at once and not after the whole show has
    // played.
    if (std::string clash = clashingOutput(o.outputs(), inputs); !clash.empty()) return fail(clash);
    // Stopped, the run ends and every unfinished file is removed on the way out.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, requestStop);

    int exitCode = 0;
    Survey plan = survey(o, exitCode);
    // Asked before exitCode, so a stop is not reported as a show that did not start. fail() is
    // used for its message alone here, as the exit code tells the signal.
    if (stopRequested) {
        fail("stopped; nothing written");
        return 128 + stopRequested;
    }
    if (exitCode != 0 || plan.frames == 0) return fail("the invitation did not start; nothing written");
    // One factor for the whole track; 1.0 leaves the samples as mixed, apart from the closing
    // fade.
    const double gain = o.loudness ? decibelsToFactor(loudnessGain(plan.loudness, o.target, PeakCeiling)) : 1.0;

    FilmSettings settings;
    settings.frame = o.frame;
    settings.fullChroma = o.fullChroma;
    settings.chapters = plan.chapters;
    settings.frames = plan.frames;
    // The files are declared before the writers, so on every way out the writers are destroyed
    // first, while their files are still there.
    OutputFile filmFile, webmFile, previewFile, wavFile;
    FilmWriter film, webm, preview;
    WavWriter wav;
    auto openFilm = [&](const std::string& path, OutputFile& file, FilmWriter& writer, FilmSettings s) {
        // An output not asked for counts as opened. When create() fails it has filled error, so
        // the last part runs only for a writer that failed to open: it takes the writer's message,
        // and the comma makes the result false.
        return path.empty() || (file.create(path, inputs, error) && writer.open(file.writePath(), s)) ||
               (error.empty() && (error = named(writer.error(), file, path), false));
    };
    // webp starts from defaults, not from settings, so the preview gets neither the chapters nor
    // the film's length.
    FilmSettings mp4 = settings, av1 = settings, webp;
    mp4.encoderOptions = o.x264;
    av1.format = FilmFormat::WebM;
    av1.encoderOptions = o.av1;
    webp.format = FilmFormat::AnimatedWebP;
    webp.frame = FilmFrame::scaled(1);
    if (!openFilm(o.out, filmFile, film, mp4) || !openFilm(o.webm, webmFile, webm, av1) ||
        !openFilm(o.preview, previewFile, preview, webp))
        return fail(error);
    if (!o.wav.empty() && (!wavFile.create(o.wav, inputs, error) || !wav.open(wavFile.writePath(), FilmWriter::SoundRate)))
        return fail(error.empty() ? named(wav.error(), wavFile, o.wav) : error);

    Progress progress(static_cast<long>(plan.frames));
    // Counted in stereo pairs, as sample is: 3120 frames give 2,496,000.
    const std::int64_t totalSamples = plan.frames * SamplesPerFrame;
    const std::vector<Rgb565> card = creditsCard(plan.credits);
    std::int64_t sample = 0;
    FilmFrames frames([&](const std::vector<Rgb565>& picture, bool same, std::int16_t* sound) {
        for (int i = 0; i < SamplesPerFrame; ++i, ++sample) {
            // The fraction is the samples left over 120 * 800 = 96,000, so it stays clamped at 1
            // until the closing card and then falls evenly: with 48,000 left the level is half the
            // gain. The lower clamp keeps it at 0 should the run outlast the plan.
            double level = gain * std::clamp(static_cast<double>(totalSamples - sample) / (CardFrames * SamplesPerFrame), 0.0, 1.0);
            for (int c = 0; c < 2; ++c) {
                std::int16_t& v = sound[2 * i + c];
                // A gain above 1 can leave the 16-bit range: 30000 at a level of 2 is held at
                // 32767 where a bare cast could turn it negative.
                v = static_cast<std::int16_t>(std::clamp<long>(std::lround(v * level), -32768, 32767));
            }
        }
        // The samples were scaled in place above, so film, WebM and WAV all get the same gain and
        // fade. The chain stops at the first writer that fails.
        bool ok = o.out.empty() || (film.addFrame(picture.data(), same) && film.addSound(sound, SamplesPerFrame));
        ok = ok && (o.webm.empty() || (webm.addFrame(picture.data(), same) && webm.addSound(sound, SamplesPerFrame)));
        // sample already stands past this frame, so the comparison must be > and not >=: after
        // frame 300 it is 240,000 and the frame is taken, after frame 301 it is 240,800 and the
        // preview is over.
        ok = ok && (o.preview.empty() || sample > PreviewFrames * SamplesPerFrame || preview.addFrame(picture.data(), same));
        ok = ok && (o.wav.empty() || wav.add(sound, SamplesPerFrame));
        progress.update(sample / SamplesPerFrame);
        return ok;
    });
    exitCode = runShow(o.capture, frames, [](const Show&, int) {}, [&](const Show& show) {
        // The card is added while the show still exists, because its frames take their sound from
        // the show's music.
        frames.card(show, card, CardFrames);
    });
    progress.end();

    // A sink that failed also set stopRequested, so the writers' errors are looked at before the
    // flag; otherwise a full disk would be reported as a stop by the user.
    if (frames.failed()) {
        for (auto [e, file, path] : {std::tuple{&film.error(), &filmFile, &o.out}, {&webm.error(), &webmFile, &o.webm},
                                     {&preview.error(), &previewFile, &o.preview}, {&wav.error(), &wavFile, &o.wav}})
            if (!e->empty()) return fail(named(*e, *file, *path));
    }
    if (!stopRequested && exitCode != 0) return fail("the invitation did not start; nothing written");
    // Every file complete before any replaces its old one.
    auto complete = [&](const std::string& path, FilmWriter& writer, OutputFile& file) {
        // As in openFilm, an output not asked for passes and the comma turns a stored message into
        // false.
        return path.empty() || writer.finish() || (error = named(writer.error(), file, path), false);
    };
    bool ok = !stopRequested && complete(o.out, film, filmFile) && complete(o.webm, webm, webmFile) &&
              complete(o.preview, preview, previewFile) &&
              (o.wav.empty() || wav.finish() || (error = named(wav.error(), wavFile, o.wav), false));
    std::vector<std::uint8_t> poster;
    if (ok && !o.poster.empty()) poster = composeRgb(plan.poster.data(), o.frame);
    // Asked again because a signal may have come while the files were being finished; up to here
    // nothing has been committed.
    if (stopRequested) {
        fail("stopped; nothing written");
        return 128 + stopRequested;
    }
    if (!ok) return fail(error);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return ToolFailure;  // runTool names it; nothing written
    // stopRequested is not read from here on, so a late signal does not leave some outputs
    // replaced and others old.
    for (auto [path, file] : {std::pair{&o.out, &filmFile}, {&o.webm, &webmFile}, {&o.preview, &previewFile}, {&o.wav, &wavFile}})
        if (!path->empty() && !file->commit(error)) return fail(error);
    // The poster has no OutputFile of its own here; it was composed before the commits, which
    // leaves just the writing for the end.
    if (!o.poster.empty() && !writePngRgb(o.poster, poster.data(), o.frame.width, o.frame.height, error)) return fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runTool("lantern-record", [&] { return record(argc, argv); });
}
