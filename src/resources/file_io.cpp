/*
 * Reads regular files into memory and replaces output files in one step, with failures reported as
 * a single line of text. A write goes to a hidden temporary file in the target's folder, then a
 * rename puts it in place, so a reader of the target sees the old bytes or the new ones. The
 * temporary name and its flag are process-wide state shared with the signal handler, which leaves
 * room for one write at a time. The handler does its work only after protectUnfinishedOutput has
 * installed it.
 */
#include "resources/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The new file being written, for the signal handler: a fixed buffer, as a handler may not allocate.
char pendingPath[PATH_MAX + 32];
// Set only while pendingPath names a file that exists under its final name; volatile sig_atomic_t
// is the type a handler may read while the main code changes it.
volatile std::sig_atomic_t pending = 0;

// Raising the signal again under its default action makes the process end by that signal, so a
// parent sees the true cause.
extern "C" void removePendingAndStop(int signal) {
    if (pending) unlink(pendingPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string failure(const std::string& path, const char* what, int err) {
    return path + ": " + what + ": " + std::strerror(err);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

bool isNullDevice(const struct stat& st) {
    struct stat null;
    return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && st.st_rdev == null.st_rdev;
}

// A write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// sets no errno, hence EIO for the caller's message.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file a path names once symbolic links are followed, so that the rename replaces the file, not the link.
std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string out = real;
    std::free(real);
    return out;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = failure(path, "cannot read", errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = failure(path, "cannot read", errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": is " + kindOf(st.st_mode) + ", not a file to read";
        close(fd);
        return false;
    }
    out.clear();
    // The size is only a hint for the reservation: the loop reads until end of file, even if the
    // file has grown since.
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = failure(path, "cannot read", errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    close(fd);
    return true;
}

bool checkOutputPath(const std::string& path, const std::string& input, std::string& error) {
    if (path == "-") return true;
    struct stat out;
    if (stat(path.c_str(), &out) != 0) {
        if (errno == ENOENT) return true;  // a new file; a missing folder shows when it is written
        error = failure(path, "cannot write", errno);
        return false;
    }
    struct stat in;
    // Comparing device and inode also catches a hard or symbolic link to the input, which
    // comparing names would miss.
    if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        error = path + ": is the input file; write the output elsewhere";
        return false;
    }
    if (S_ISREG(out.st_mode) || isNullDevice(out)) return true;
    error = path + ": is " + kindOf(out.st_mode) + ", not a file to write; nothing written";
    return false;
}

bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    struct stat st;
    const bool exists = path != "-" && stat(path.c_str(), &st) == 0;
    if (path == "-" || (exists && isNullDevice(st))) {
        const int fd = path == "-" ? STDOUT_FILENO : open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && writeAll(fd, bytes, size);
        // Kept before close, which may overwrite errno.
        const int err = errno;
        if (fd >= 0 && fd != STDOUT_FILENO) close(fd);
        if (!ok) error = failure(path, "cannot write", err);
        return ok;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        error = path + ": is " + kindOf(st.st_mode) + ", not a file to write; nothing written";
        return false;
    }

    const std::string target = exists ? resolved(path) : path;
    const std::size_t slash = target.rfind('/');
    // The temporary file shares the target's folder because rename cannot cross file systems:
    // "out/a.bin" gives "out/.a.bin.XXXXXX", and plain "a.bin" gives ".a.bin.XXXXXX".
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string temp = (slash == std::string::npos ? "" : folder) + "." + name + ".XXXXXX";
    if (temp.size() >= sizeof pendingPath) {
        error = path + ": cannot write: name too long";
        return false;
    }
    std::memcpy(pendingPath, temp.c_str(), temp.size() + 1);
    // mkstemp fills in the X's within pendingPath itself, so the handler and the rename see the
    // real name.
    const int fd = mkstemp(pendingPath);
    if (fd < 0) {
        error = failure(path, "cannot write", errno);
        return false;
    }
    pending = 1;
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives
        // a new file 0644 instead of mkstemp's 0600.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // fsync comes before the rename, so the target's name is not given to data still waiting to
    // reach the disk.
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, bytes, size) && fsync(fd) == 0;
    int err = errno;
    // close can report a late write error, but an earlier error keeps its place in the message.
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(pendingPath, target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(pendingPath);
        error = failure(path, "cannot write", err);
    }
    // Cleared only after the rename or unlink; a signal just before this finds no file under the
    // temporary name.
    pending = 0;
    return ok;
}

void protectUnfinishedOutput() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, removePendingAndStop);
    std::signal(SIGXFSZ, SIG_IGN);
}
