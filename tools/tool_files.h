// What the maker's tools share: the exit codes, the WxH size argument and the guard around main.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "formats/mazovia.h"

using Bytes = std::vector<std::uint8_t>;

// Every tool: 1 for every failure, 2 for a usage error (an unknown, missing or malformed option or argument).
constexpr int ToolFailure = 1, UsageError = 2;

// A maker's text source (the captions, the credits): a few lines, and far below this.
constexpr std::size_t LargestTextSource = std::size_t(1) << 20;

// A tool's one-line messages: "lantern-pack: x.png: is a directory, not a file to read".
struct Tool {
    const char* name;

    int fail(const std::string& message, int status = ToolFailure) const {
        std::fprintf(stderr, "%s: %s\n", name, message.c_str());
        return status;
    }
    int usageError(const std::string& message) const { return fail(message, UsageError); }
};

// A positive whole number of at most `largest`, digits only: no sign, no space, no overflow.
inline bool parseCount(const char* text, long long largest, long long& value) {
    value = 0;
    if (*text == 0) return false;
    for (; *text != 0; ++text) {
        if (*text < '0' || *text > '9') return false;
        value = value * 10 + (*text - '0');
        if (value > largest) return false;
    }
    return value > 0;
}

// "640x480": both sides positive and no larger than the given ones.
inline bool parseSize(const char* text, int largestWidth, int largestHeight, int& width, int& height) {
    const char* x = std::strpbrk(text, "xX");
    if (x == nullptr) return false;
    const std::string w(text, x);
    long long wide = 0, high = 0;
    if (!parseCount(w.c_str(), largestWidth, wide) || !parseCount(x + 1, largestHeight, high)) return false;
    width = static_cast<int>(wide);
    height = static_cast<int>(high);
    return true;
}

// A small build tool, run as NAME IN OUT (or -h, --help): its help text, what IN and OUT are, IN's size limit.
struct BuildTool : Tool {
    const char* usage;
    const char* operands;
    std::size_t limit;
};
struct InOut {
    std::string in, out;
};

// Reads a build tool's command line: IN read whole into source, OUT checked as an output for it before any work.
// Returns -1 to go on, else the status for main to return.
template <typename Buffer>
int readInToOut(const BuildTool& tool, int argc, char** argv, InOut& files, Buffer& source) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(tool.usage, stdout);
        return 0;
    }
    if (argc != 3 || (argv[1][0] == '-' && argv[1][1] != 0) || (argv[2][0] == '-' && argv[2][1] != 0))
        return tool.usageError(std::string("needs ") + tool.operands + " (see --help)");
    files = {argv[1], argv[2]};
    std::string error;
    if (!checkOutputPath(files.out, {files.in}, error) || !readWholeFile(files.in, source, tool.limit, error))
        return tool.fail(error);
    return -1;
}

// A maker's UTF-8 file taken whole before its lines are read: a problem of the whole file is one line,
// FILE: error: ..., and false; a BOM is left out of `text`, with a note.
inline bool readsAsText(const std::string& file, std::string_view& text) {
    if (const std::string problem = wholeTextProblem(text); !problem.empty()) {
        std::fprintf(stderr, "%s: error: %s\n", file.c_str(), problem.c_str());
        return false;
    }
    if (startsWithBom(text)) {
        std::fprintf(stderr, "%s: note: starts with a BOM (a byte order mark), which is left out\n", file.c_str());
        text.remove_prefix(BomBytes);
    }
    return true;
}

// Runs a tool's main: unfinished outputs are removed on Ctrl+C, whatever escapes ends in one line and exit 1, and
// so does standard output that could not be written (a closed pipe, a full disk).
template <typename Main>
int runTool(const char* name, Main&& main) {
    protectUnfinishedOutput();
    int status = ToolFailure;
    try {
        status = main();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    const int err = std::fflush(stdout) != 0 ? errno : std::ferror(stdout) ? EIO : 0;
    if (err != 0 && !standardOutputFailed()) {
        std::fprintf(stderr, "%s: standard output: cannot write: %s\n", name, std::strerror(err));
        return ToolFailure;
    }
    return status;
}
