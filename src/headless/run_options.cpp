/*
 * Turns a tool's command line into CaptureOptions and offers the checks and lists its run needs.
 * parseRunCommandLine takes the shared options itself, passes the others to the tool's own
 * callback, then settles the data folder and finally the key script, which comes from --tour, a
 * file or the argument. Its CommandLine says whether to run or to stop, and exitCodeOf maps that
 * to the process's exit code.
 */
#include "headless/run_options.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "resources/datapath.h"
#include "files/file_io.h"
#include "state/show.h"

namespace {

// The key names come from keys.def: SCRIPT_KEY expands to a string literal that joins its
// neighbours and KEY to nothing, so a SCRIPT_KEY entry added there shows up in the help by itself.
const char RunOptionsHelp[] =
    "  --root DIR       the folder that holds DATA (default: the current one if it has DATA, else the\n"
    "                   installed data, as lantern does)\n"
    "  --keys SCRIPT    keys held in frames, e.g. F3@40-45,Right@80,Esc@300; @FILE reads the script from a\n"
    "                   file (line breaks and blanks separate keys too)\n"
    "                   keys:"
#define SCRIPT_KEY(usage, code, name) " " name
#define KEY(usage, code)
#include "input/keys.def"
#undef SCRIPT_KEY
#undef KEY
    "\n"
    "  --tour           every text page (about 6 s each), the notice, every photo (about 4 s each), then Esc\n"
    "  --frames N       hold Esc from frame N+1 on, whatever the script holds (default: frame 600, or 600\n"
    "                   frames after the script's last key if that is later)\n";

constexpr std::size_t MaxScriptBytes = 16 << 20;

const ToolOption RunOptions[] = {{"--root", true}, {"--keys", true}, {"--tour", false}, {"--frames", true}};

// The shared options are searched first, so a tool cannot redefine one of them. Null means that
// neither list has the name.
const ToolOption* findOption(const std::string& name, const std::vector<ToolOption>& toolOptions) {
    for (const ToolOption& o : RunOptions)
        if (name == o.name) return &o;
    for (const ToolOption& o : toolOptions)
        if (name == o.name) return &o;
    return nullptr;
}

CommandLine usageError(const std::string& message) { return CommandLine::ending(CommandLine::UsageError, message); }

}  // namespace

void printRunHelp(const char* usage, const char* ownOptions) {
    std::fputs(usage, stdout);
    std::fputs(RunOptionsHelp, stdout);
    std::fputs(ownOptions, stdout);
}

CommandLine parseRunCommandLine(int argc, char** argv, const std::vector<ToolOption>& toolOptions,
                                const TakeOption& take, CaptureOptions& options) {
    CommandLine line;
    std::string keys;
    bool tour = false, haveKeys = false, haveRoot = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return CommandLine::ending(CommandLine::Help);
        const ToolOption* option = findOption(arg, toolOptions);
        if (option == nullptr) return usageError("unknown option " + arg + " (see --help)");
        if (option->takesValue && i + 1 >= argc) return usageError("missing value for " + arg + " (see --help)");
        // The next argument is taken as the value whatever it looks like: "--root --tour" names a
        // folder called "--tour".
        const std::string value = option->takesValue ? argv[++i] : "";
        if (arg == "--root") {
            options.root = value;
            haveRoot = true;
        } else if (arg == "--keys") {
            keys = value;
            haveKeys = true;
        } else if (arg == "--tour") {
            tour = true;
        } else if (arg == "--frames") {
            if (!parseFrameNumber(value, options.frames) || options.frames < 1 || options.frames > 10000000)
                return usageError("--frames wants a number from 1 to 10000000, not '" + value + "'");
        } else if (std::string message = take(arg, value); !message.empty()) {
            return usageError(message);
        }
    }
    // Tested after the loop, so the order of the two options does not matter.
    if (tour && haveKeys) return usageError("--tour and --keys exclude each other");
    // A folder given with --root is used as it stands; the search for one happens only without it.
    const DataFolder data = haveRoot ? DataFolder(options.root) : chooseDataFolder(".", runningProgram());
    options.root = data.root();
    // Said once, here: the show would say it as a failed start, in three lines.
    if (!hasDataFolder(options.root)) return CommandLine::ending(CommandLine::Failed, data.describeMissing("DATA"));
    std::string script, error;
    // With neither --tour nor --keys, keys is empty and loadKeyScript hands back an empty script,
    // so the run has no scripted keys.
    if (tour) {
        script = tourScript(pageCount, photoCount);
    } else if (!loadKeyScript(keys, script, error)) {
        return CommandLine::ending(CommandLine::Failed, error);
    }
    // A script that does not parse is a usage error (exit code 2) even if it came from a file,
    // while a file that cannot be read is a failure (exit code 1).
    if (!parseKeyScript(script, options.keys, error)) return usageError(error);
    if (haveKeys && !keys.empty() && keys[0] == '@') line.keysFile = keys.substr(1);
    line.tour = tour;
    return line;
}

int exitCodeOf(const CommandLine& line) {
    switch (line.outcome) {
    case CommandLine::Run:
    case CommandLine::Help: return 0;
    case CommandLine::UsageError: return 2;
    case CommandLine::Failed: return 1;
    }
    // Reached only if outcome holds a value outside the enumerators.
    return 1;
}

// Lists the files a run reads from: the key script's file, if there is one, and the regular files
// at any depth under DATA.
std::vector<std::string> runInputs(const std::string& root, const CommandLine& line) {
    namespace fs = std::filesystem;
    std::vector<std::string> inputs;
    if (!line.keysFile.empty()) inputs.push_back(line.keysFile);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        // The name is compared without regard to case, so on a case-sensitive file system both
        // "data" and "DATA" are walked if both exist.
        if (strcasecmp(entry.path().filename().c_str(), "DATA") != 0 || !entry.is_directory(error)) continue;
        // With an error code passed in, a folder that cannot be opened yields the end iterator,
        // and the loop adds nothing instead of throwing.
        for (auto it = fs::recursive_directory_iterator(entry.path(), fs::directory_options::skip_permission_denied, error);
             it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file(error)) inputs.push_back(it->path().string());
    }
    return inputs;
}

bool standardOutputOpen(std::string& error) {
    // EBADF from F_GETFD means that descriptor 1 is closed. Ask before opening files: a new file
    // gets the lowest free descriptor, which could be 1, and output would then land in it.
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF) return true;
    error = std::string("standard output: cannot write: ") + std::strerror(EBADF);
    return false;
}

bool loadKeyScript(const std::string& argument, std::string& script, std::string& error) {
    if (argument.empty() || argument[0] != '@') {
        script = argument;
        return true;
    }
    std::string text;
    if (!readWholeFile(argument.substr(1), text, MaxScriptBytes, error)) return false;
    script = scriptFromFileText(text);
    return true;
}

// Builds the script by adding up waits, so each key's frame depends on those before it. The first
// wait starts at 32 + 16 = 48; two pages and two photos give
// Right@408,F2@768,F3@1024,Right@1280,Esc@1536.
std::string tourScript(int pages, int photos) {
    constexpr int Fade = 16;  // frames a window takes to open or to change its page or photo
    constexpr int PageFrames = 360, NoticeFrames = 240, PhotoFrames = 240;
    std::string script;
    int frame = LoadingPresents + Fade;  // the text opens by itself
    auto key = [&](const char* name, int after) {
        frame += after;
        if (!script.empty()) script += ',';
        script.append(name).append("@").append(std::to_string(frame));
    };
    // Starts at 2 because the first page already shows; with a single page no Right is written.
    // PageFrames includes the page change, whereas the notice and photo waits add Fade on top.
    for (int page = 2; page <= pages; ++page) key("Right", PageFrames);
    key("F2", PageFrames);
    key("F3", Fade + NoticeFrames);
    for (int photo = 2; photo <= photos; ++photo) key("Right", Fade + PhotoFrames);
    key("Esc", Fade + PhotoFrames);
    return script;
}
