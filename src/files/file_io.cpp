#include "files/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// The temporary files being written, for the signal handler: fixed buffers, as a handler may not allocate.
constexpr int PendingSlots = 8;
char pendingPath[PendingSlots][PATH_MAX];
volatile std::sig_atomic_t pendingUsed[PendingSlots];

extern "C" void removePendingAndStop(int signal) {
    for (int k = 0; k < PendingSlots; ++k)
        if (pendingUsed[k]) unlink(pendingPath[k]);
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

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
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

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A file by device and inode; a name not yet made by its folder's, and the name.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
};

bool identify(const std::string& path, Identity& id) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id = {st.st_dev, st.st_ino, {}};
        return true;
    }
    if (errno != ENOENT || stat(folderOf(path).c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino, nameOf(path)};
    return true;
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;  // as a file the tool opened itself would be
}

int takeSlot(const std::string& pattern) {
    if (pattern.size() >= sizeof pendingPath[0]) return -1;
    for (int k = 0; k < PendingSlots; ++k) {
        if (pendingUsed[k]) continue;
        std::memcpy(pendingPath[k], pattern.c_str(), pattern.size() + 1);
        pendingUsed[k] = 1;
        return k;
    }
    return -1;
}

// A temporary file is named ".NAME.lantern-" and six letters or digits, beside NAME, and is locked (flock) by its
// writer for as long as it lives.
constexpr char TemporaryMark[] = "lantern-";
constexpr std::size_t TemporaryLetters = 6;

std::string temporaryPrefix(const std::string& target) {
    const std::string folder = folderOf(target);
    return (folder == "/" ? "" : folder) + "/." + nameOf(target) + "." + TemporaryMark;
}

// The temporary files of an output that no writer holds any more (one was killed, or the power went): removed.
void removeStaleTemporaries(const std::string& target) {
    const std::string folder = folderOf(target), prefix = "." + nameOf(target) + "." + TemporaryMark;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + TemporaryLetters || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        ::close(fd);
    }
    closedir(dir);
}

std::string randomLetters() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string out;
    for (std::size_t i = 0; i < TemporaryLetters; ++i) out += letters[random() % (sizeof letters - 1)];
    return out;
}

}  // namespace

InputFile::~InputFile() { close(); }

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool InputFile::open(const std::string& path, std::size_t limit, std::string& error) {
    close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
        error = failure(path, "cannot read", errno);
        close();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": is " + kindOf(st.st_mode) + ", not a file to read";
        close();
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        error = path + ": is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limit) +
                " it may be";
        close();
        return false;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool InputFile::read(void* into, std::size_t room, std::size_t& got, std::string& error) {
    got = 0;
    auto* bytes = static_cast<std::uint8_t*>(into);
    while (got < room) {
        const ssize_t n = ::read(fd_, bytes + got, room - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = failure(path_, "cannot read", errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The length when opened, then whatever the file grew by, up to the limit.
template <typename Buffer>
bool readWholeFile(const std::string& path, Buffer& out, std::size_t limit, std::string& error) {
    InputFile file;
    if (!file.open(path, limit, error)) return false;
    std::size_t total = 0, got = 0;
    out.resize(file.size() + 1);  // a byte more than the length shows a file that grew since
    while (file.read(out.data() + total, out.size() - total, got, error)) {
        total += got;
        if (total < out.size()) {
            out.resize(total);
            return true;
        }
        if (total > limit) {
            error = path + ": grew past the " + std::to_string(limit) + " bytes it may be while it was read";
            return false;
        }
        out.resize(std::min(limit + 1, 2 * out.size()));
    }
    return false;
}

template bool readWholeFile(const std::string&, std::vector<std::uint8_t>&, std::size_t, std::string&);
template bool readWholeFile(const std::string&, std::vector<char>&, std::size_t, std::string&);
template bool readWholeFile(const std::string&, std::string&, std::size_t, std::string&);

bool sameFile(const std::string& a, const std::string& b) {
    Identity x, y;
    return identify(a, x) && identify(b, y) && x.device == y.device && x.inode == y.inode && x.name == y.name;
}

bool checkOutputPath(const std::string& path, const std::vector<std::string>& inputs, std::string& error) {
    if (path == "-") return true;
    struct stat out;
    if (stat(path.c_str(), &out) != 0) {
        const int err = errno;
        struct stat link;
        if (err == ENOENT && lstat(path.c_str(), &link) == 0) {
            error = path + ": is a symbolic link to a missing file; not writing through it";
            return false;
        }
        if (err == ENOENT) return true;  // a new file; a missing folder shows when it is written
        error = failure(path, "cannot write", err);
        return false;
    }
    for (const std::string& input : inputs) {
        struct stat in;
        if (!input.empty() && stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            error = path + ": is the input file" + (input == path ? "" : " " + input) + "; write the output elsewhere";
            return false;
        }
    }
    if (S_ISREG(out.st_mode) || isNullDevice(out)) return true;
    error = path + ": is " + kindOf(out.st_mode) + ", not a file to write; nothing written";
    return false;
}

bool OutputFile::failed(const char* what, int err, std::string& error) {
    error = failure(path_, what, err);
    abandon();
    return false;
}

bool OutputFile::create(const std::string& path, const std::vector<std::string>& inputs, std::string& error) {
    abandon();
    path_ = path;
    if (!checkOutputPath(path, inputs, error)) return false;
    struct stat st;
    const bool exists = path != "-" && stat(path.c_str(), &st) == 0;
    if (path == "-" || (exists && isNullDevice(st))) {
        direct_ = true;
        writePath_ = path == "-" ? "/dev/stdout" : path;
        fd_ = path == "-" ? STDOUT_FILENO : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0 || failed("cannot write", errno, error);
    }
    // Through a link to the file it names: the link stays, the file is replaced.
    target_ = path;
    if (exists) {
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) return failed("cannot write", errno, error);
        target_ = real;
        std::free(real);
    }
    removeStaleTemporaries(target_);
    const mode_t mode = exists ? st.st_mode & 07777 : newFileMode();
    if (openUnnamed(mode)) return true;
    // A lock taken just after the file was made can come after a cleaner's look: a file gone by then is made again.
    for (;;) {
        slot_ = takeSlot(temporaryPrefix(target_) + std::string(TemporaryLetters, 'X'));
        if (slot_ < 0) return failed("cannot write", ENAMETOOLONG, error);
        fd_ = mkstemp(pendingPath[slot_]);
        if (fd_ < 0) {
            pendingUsed[slot_] = 0;
            slot_ = -1;
            return failed("cannot write", errno, error);
        }
        writePath_ = pendingPath[slot_];
        if (flock(fd_, LOCK_EX) != 0 || fstat(fd_, &st) != 0) return failed("cannot write", errno, error);
        if (st.st_nlink > 0) break;
        abandon();
    }
    if (fchmod(fd_, mode) != 0) return failed("cannot write", errno, error);
    return true;
}

// Where the file system makes them, an unnamed file in the output's folder, named only at commit: whatever ends
// the program before (SIGKILL, a power cut) leaves nothing. Writers that open it by name go through /proc.
bool OutputFile::openUnnamed(mode_t mode) {
#ifdef O_TMPFILE
    fd_ = ::open(folderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0) return false;
    writePath_ = "/proc/self/fd/" + std::to_string(fd_);
    if (access(writePath_.c_str(), W_OK) == 0 && fchmod(fd_, mode) == 0 && flock(fd_, LOCK_EX) == 0) return true;
    abandon();
#else
    (void)mode;
#endif
    return false;
}

// Links the unnamed file in under a temporary name, which commit renames over the output.
bool OutputFile::nameUnnamed(std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        slot_ = takeSlot(temporaryPrefix(target_) + randomLetters());
        if (slot_ < 0) return failed("cannot write", ENAMETOOLONG, error);
        if (linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, pendingPath[slot_], AT_SYMLINK_FOLLOW) == 0) return true;
        const int err = errno;
        pendingUsed[slot_] = 0;
        slot_ = -1;
        if (err != EEXIST) return failed("cannot write", err, error);
    }
    return failed("cannot write", EEXIST, error);
}

namespace {
bool standardOutputWriteFailed = false;
}  // namespace

bool standardOutputFailed() { return standardOutputWriteFailed; }

bool OutputFile::write(const void* data, std::size_t size, std::string& error) {
    if (writeAll(fd_, static_cast<const std::uint8_t*>(data), size)) return true;
    if (fd_ == STDOUT_FILENO) standardOutputWriteFailed = true;
    return failed("cannot write", errno, error);
}

bool OutputFile::commit(std::string& error) {
    if (direct_) {
        const bool ok = fd_ == STDOUT_FILENO || ::close(fd_) == 0;
        fd_ = -1;
        return ok || failed("cannot write", errno, error);
    }
    if (fsync(fd_) != 0 && errno != EINVAL) return failed("cannot write", errno, error);
    if (slot_ < 0 && !nameUnnamed(error)) return false;
    // Made into something else while it was written: left as it is.
    struct stat st;
    if (lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path_ + ": became " + kindOf(st.st_mode) + " while it was written; nothing written";
        abandon();
        return false;
    }
    if (rename(pendingPath[slot_], target_.c_str()) != 0) return failed("cannot write", errno, error);
    pendingUsed[slot_] = 0;
    slot_ = -1;
    // Closed only now: its lock keeps a later run's cleaning from the temporary name.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || failed("cannot write", errno, error);
}

void OutputFile::abandon() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    fd_ = -1;
    if (slot_ >= 0) {
        unlink(pendingPath[slot_]);
        pendingUsed[slot_] = 0;
        slot_ = -1;
    }
    direct_ = false;
    writePath_.clear();
}

bool writeWholeFile(const std::string& path, const void* data, std::size_t size, const std::vector<std::string>& inputs,
                    std::string& error) {
    OutputFile out;
    return out.create(path, inputs, error) && out.write(data, size, error) && out.commit(error);
}

void protectUnfinishedOutput() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        // a signal the caller's caller chose to ignore (nohup, a background job) stays ignored
        if (std::signal(s, removePendingAndStop) == SIG_IGN) std::signal(s, SIG_IGN);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}
