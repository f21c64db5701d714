// The command line the capture tool and the recorder share: --root, --keys, --tour and --frames, read the same
// way by both, with the tool's own options beside them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "headless/run.h"

// A tool's --help: its usage, the shared options, then its own.
void printRunHelp(const char* usage, const char* ownOptions);

struct ToolOption {
    const char* name;
    bool takesValue;
};

// Takes one of the tool's own options with its value ("" for a flag); answers a usage error, or "" to go on.
using TakeOption = std::function<std::string(const std::string& option, const std::string& value)>;

struct CommandLine {
    enum Outcome { Run, Help, UsageError, Failed } outcome = Run;
    std::string message;   // the one line of a usage error or a failure
    std::string keysFile;  // the file of --keys @FILE, if any
    bool tour = false;

    static CommandLine ending(Outcome outcome, const std::string& message = "") {
        CommandLine line;
        line.outcome = outcome;
        line.message = message;
        return line;
    }
};

// Reads argv into options (the data root found as lantern finds it unless --root names one): --help, the
// shared options, the tool's own through take; an unknown option, a missing value or a bad script is a usage
// error, a script file that cannot be read a failure. --keys and --tour exclude each other.
CommandLine parseRunCommandLine(int argc, char** argv, const std::vector<ToolOption>& toolOptions,
                                const TakeOption& take, CaptureOptions& options);

// The exit code for an outcome other than Run: 0 after --help, 2 for a usage error, 1 for a failure.
int exitCodeOf(const CommandLine& line);

// The files a run reads, which no output may replace: the script's file and every file of the DATA folder below
// root.
std::vector<std::string> runInputs(const std::string& root, const CommandLine& line);

// False with a one-line reason when standard output is closed: the next file opened would take its place and
// receive the invitation's lines.
bool standardOutputOpen(std::string& error);

// A script given on the command line, or "@FILE" for one read from a file.
bool loadKeyScript(const std::string& argument, std::string& script, std::string& error);

// A script that shows everything once at a reading pace: each text page about 6 s, the notice, each photo
// about 4 s, then Esc.
std::string tourScript(int pages, int photos);
