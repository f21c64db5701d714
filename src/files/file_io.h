// Files for every program and tool: inputs opened without blocking and refused unless regular files, read whole
// within a size limit; outputs written all or nothing through a temporary file beside them, which never
// replace what is not a regular file and write through a symbolic link to its file, the link kept.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Far above the largest file anything here reads, and a stop for a path that names the wrong file.
constexpr std::size_t LargestInputFile = std::size_t(256) << 20;

// An input file: opened without blocking, so that a pipe or a device cannot hold the program, and refused unless
// it is a regular file of at most the given limit.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // False with a one-line reason naming the file ("x: is a pipe, not a file to read").
    bool open(const std::string& path, std::size_t limit, std::string& error);
    // The length when opened.
    std::size_t size() const { return size_; }
    // Reads from the start into `into` until it is full or the file ends; got says how much came.
    bool read(void* into, std::size_t room, std::size_t& got, std::string& error);
    void close();

private:
    int fd_ = -1;
    std::size_t size_ = 0;
    std::string path_;
};

// A regular file read whole into a vector of bytes or chars, or a string; one larger than limit is refused.
template <typename Buffer>
bool readWholeFile(const std::string& path, Buffer& out, std::size_t limit, std::string& error);

// Whether an output may go to path: "-" (standard output), /dev/null, a regular file (or a link to one) or a new
// name. A directory, a pipe, any other device, a link to nothing and any of the inputs (same device and inode,
// links followed) are refused with one line.
bool checkOutputPath(const std::string& path, const std::vector<std::string>& inputs, std::string& error);

// Whether two paths name the same file: device and inode with links followed; a name not yet made by its folder's
// device and inode and its last part, so that "a" and "./a" are one output.
bool sameFile(const std::string& a, const std::string& b);

// An output written all or nothing. create() checks the path as checkOutputPath does and makes a temporary file
// beside the file it will replace (the file a link names): an unnamed one where the file system allows, else a
// named one, locked while it is written, and the named ones of that output that no writer holds any more are
// removed; commit() renames it over that file with the old file's mode, abandon() or the destructor removes it,
// and so does Ctrl+C, SIGTERM or SIGHUP once protectUnfinishedOutput() ran; an unnamed one goes with the program
// whatever ends it. Standard output and /dev/null are written directly.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    bool create(const std::string& path, const std::vector<std::string>& inputs, std::string& error);
    bool write(const void* data, std::size_t size, std::string& error);
    // Where a writer that opens files by name (an encoder) writes: the temporary file, or the output itself.
    const std::string& writePath() const { return writePath_; }
    bool commit(std::string& error);
    void abandon();

private:
    bool failed(const char* what, int err, std::string& error);
    bool openUnnamed(mode_t mode);
    bool nameUnnamed(std::string& error);

    std::string path_, target_, writePath_;
    int fd_ = -1;
    int slot_ = -1;  // the temporary file's place in the list the signal handler removes
    bool direct_ = false;
};

// create, write and commit in one: what most tools need.
// Whether an output named - could not be written: that failure is reported as the output's, so standard output's
// own is not reported again.
bool standardOutputFailed();

bool writeWholeFile(const std::string& path, const void* data, std::size_t size, const std::vector<std::string>& inputs,
                    std::string& error);
inline bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    return writeWholeFile(path, data, size, {}, error);
}

// For a main, first thing: Ctrl+C, SIGTERM and SIGHUP remove every unfinished output before the program ends,
// and a file size limit (SIGXFSZ) or a closed pipe (SIGPIPE) makes the write fail, which the caller reports in
// one line, instead of killing the program silently.
void protectUnfinishedOutput();
