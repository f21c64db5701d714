/*
 * Checks how size arguments such as 640x480 are parsed and how whole files are read and written.
 * The file tests work on real files in a Folder of their own: put lays out the starting state, the
 * file layer acts on it, and contents and names show what is left on disk. An output is followed
 * from creation to its commit or its abandonment, with the old file expected to stay intact until
 * the commit and no temporary file expected to stay behind. The last test does the same in a
 * forked child that dies by a signal.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tools/tool_files.h"
#include "files/file_io.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory that lives as long as the object. The process id in its name keeps test
// programs running side by side apart, and the constructor first empties what an earlier run with
// the same id may have left.
struct Folder {
    fs::path path = fs::path(testing::TempDir()) / ("lantern-files-" + std::to_string(getpid()));
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string operator/(const char* name) const { return (path / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        return out;
    }
};

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller goes on.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads through the file layer itself. A failed read marks the test as failed but does not stop
// it, and whatever was read is still returned.
std::string contents(const std::string& path) {
    std::string out, error;
    EXPECT_TRUE(readWholeFile(path, out, LargestInputFile, error)) << error;
    return out;
}

}  // namespace

TEST(ToolArguments, SizesAreReadWithoutOverflow) {
    struct Case { const char* text; bool ok; int width = 0, height = 0; };
    // Two of the refused numbers would look valid if cut to 32 bits: 4294967311 is 2^32 + 15 and
    // 4294967776 is 2^32 + 480.
    const Case cases[] = {
        {"640x480", true, 640, 480}, {"15X9", true, 15, 9}, {"1x1", true, 1, 1},
        {"4294967311x1", false}, {"1x4294967776", false}, {"99999999999999999999999x1", false},
        {"641x480", false}, {"640x481", false}, {"0x9", false}, {"-15x9", false}, {"+15x9", false},
        {" 15x9", false}, {"15x9 ", false}, {"15x", false}, {"x9", false}, {"15x9x2", false}, {"15", false},
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(parseSize(c.text, 640, 480, width, height), c.ok) << c.text;
        // One number stands for both sides: heights here stay below 1000, so 640x480 gives 640480
        // and no other pair matches it. Refused texts expect 0, so they must leave both outputs at
        // zero.
        EXPECT_EQ(width * 1000 + height, c.width * 1000 + c.height) << c.text;
    }
}

TEST(FileLayer, ReadsOnlyRegularFilesWithinTheLimit) {
    Folder dir;
    put(dir / "text", "twelve bytes");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    struct Case { std::string path; std::size_t limit; const char* says; };
    const Case cases[] = {
        {dir / "pipe", LargestInputFile, "is a pipe, not a file to read"},  // would wait for a writer if opened blocking
        {dir / "folder", LargestInputFile, "is a directory"},
        {dir / "missing", LargestInputFile, "cannot read: No such file"},
        {dir / "text", 11, "is 12 bytes, more than the 11 it may be"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(readWholeFile(c.path, bytes, c.limit, error)) << c.path;
        EXPECT_NE(error.find(c.path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string text, error;
    // The limit is inclusive: 12 bytes pass with a limit of 12, while the table above has them
    // refused at 11.
    EXPECT_TRUE(readWholeFile(dir / "text", text, 12, error)) << error;
    EXPECT_EQ(text, "twelve bytes");
}

TEST(FileLayer, OutputsAreComparedByDeviceAndInode) {
    Folder dir;
    put(dir / "a", "a");
    // The link's target is relative to the folder that holds the link, not to the working
    // directory.
    fs::create_symlink("a", dir / "link");
    fs::create_hard_link(dir / "a", dir / "hard");
    const std::string dot = dir.path.string() + "/./a", newDot = dir.path.string() + "/./new";
    EXPECT_TRUE(sameFile(dir / "a", dot));
    EXPECT_TRUE(sameFile(dir / "a", dir / "link"));
    EXPECT_TRUE(sameFile(dir / "a", dir / "hard"));
    // With no file there is no inode to compare, so two spellings of the same future path must be
    // matched in another way.
    EXPECT_TRUE(sameFile(dir / "new", newDot));  // neither made yet
    EXPECT_FALSE(sameFile(dir / "a", dir / "new"));
    EXPECT_FALSE(sameFile(dir / "new", dir / "other"));
    for (const std::string& alias : {dot, dir / "link", dir / "hard"}) {
        std::string error;
        // Writing to any of these aliases would replace the input, so each must be refused even
        // though its path text differs from the input's.
        EXPECT_FALSE(checkOutputPath(alias, {dir / "a"}, error)) << alias;
        EXPECT_NE(error.find("is the input file"), std::string::npos) << error;
    }
}

TEST(FileLayer, AnOutputIsWholeOrUntouched) {
    Folder dir;
    put(dir / "old", "old");
    // An unusual mode, set explicitly so that the umask has no say. The check at the end expects
    // the replaced file to have it still.
    chmod((dir / "old").c_str(), 0640);
    {
        OutputFile out;
        std::string error;
        ASSERT_TRUE(out.create(dir / "old", {}, error)) << error;
        ASSERT_TRUE(out.write("new", 3, error)) << error;
        EXPECT_EQ(contents(dir / "old"), "old");  // nothing shows before the commit
        // The temporary file is unnamed where the file system allows, else named after the output.
        const std::vector<std::string> names = dir.names();
        EXPECT_LE(names.size(), 2u);
        // rfind with position 0 matches only at the start of the name, so this is a prefix test.
        for (const std::string& name : names) EXPECT_TRUE(name == "old" || name.rfind(".old.lantern-", 0) == 0) << name;
    }  // not committed: abandoned
    EXPECT_EQ(contents(dir / "old"), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"old"});

    std::string error;
    ASSERT_TRUE(writeWholeFile(dir / "old", "new", 3, error)) << error;
    EXPECT_EQ(contents(dir / "old"), "new");
    struct stat st;
    ASSERT_EQ(stat((dir / "old").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"old"});
}

// What a killed writer left beside an output (a file no one locks, named as the file layer names its own) goes
// with the next output there; a file still locked, or named otherwise, stays.
TEST(FileLayer, StaleTemporaryFilesGoWithTheNextOutput) {
    Folder dir;
    // Only the first name should go. The others are locked, lack the middle part, have seven
    // characters at the end instead of six, or belong to the output "new".
    for (const char* name : {".old.lantern-Ab12Cd", ".old.lantern-Locked", ".old.Ab12Cd", ".old.lantern-long123", ".new.lantern-Ab12Cd"})
        put(dir / name, "left");
    // An flock lock belongs to the open file, not to the process, so this descriptor blocks the
    // file layer although both run in one process. It has to stay open until the write is over.
    const int held = open((dir / ".old.lantern-Locked").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::string error;
    ASSERT_TRUE(writeWholeFile(dir / "old", "new", 3, error)) << error;
    close(held);
    std::vector<std::string> names = dir.names();
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".new.lantern-Ab12Cd", ".old.Ab12Cd", ".old.lantern-Locked",
                                               ".old.lantern-long123", "old"}));
}

TEST(FileLayer, ALinkIsWrittenThroughAndKept) {
    Folder dir;
    put(dir / "target", "old");
    fs::create_symlink("target", dir / "link");
    fs::create_symlink("nowhere", dir / "dangling");
    std::string error;
    ASSERT_TRUE(writeWholeFile(dir / "link", "new", 3, error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(contents(dir / "target"), "new");

    EXPECT_FALSE(writeWholeFile(dir / "dangling", "new", 3, error));
    EXPECT_NE(error.find("a symbolic link to a missing file"), std::string::npos) << error;
    // The refusal must also leave nothing behind: opening the link for creation would have made
    // its target.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(FileLayer, AStopRemovesTheUnfinishedOutputs) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Folder dir;
        put(dir / "old", "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Has to run in the child before the signal is raised, as it sets up the cleanup that
            // this test is about.
            protectUnfinishedOutput();
            OutputFile replacing, adding;
            std::string error;
            // One output replaces a file and the other adds one, so the cleanup has to deal with
            // two unfinished outputs at once.
            const bool made = replacing.create(dir / "old", {}, error) && replacing.write("new", 3, error) &&
                              adding.create(dir / "new", {}, error);
            if (made) std::raise(signal);  // stopped halfway: no destructor runs
            // Reached if the setup failed or the signal did not kill the child. _exit skips the
            // destructors, so the child cannot delete the folder that the parent is about to
            // inspect, and status 3 fails the check on the signal.
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die by the signal itself; a handler that cleaned up and then exited
        // normally would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ", status " << status;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"old"}) << "signal " << signal;
        EXPECT_EQ(contents(dir / "old"), "old");
    }
}
