/*
 * Tests the caption source format in two ways: by running the lantern-caption-table program and
 * comparing the C++ table it writes, and by calling captions::parse directly for placement and
 * reported problems. makeTable puts the source in a folder named by the process id, runs the tool
 * through the shell, reads the table back and deletes the folder, so no run sees the table of an
 * earlier one.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../assets/text/captions.h"

namespace fs = std::filesystem;

namespace {

// status is the value of std::system, which need not be the tool's plain exit code, so the tests
// only tell zero from nonzero.
struct ToolRun {
    int status = -1;
    std::string table;  // what the tool wrote
};

// Runs the build's lantern-caption-table on a source of the test's own.
ToolRun makeTable(const std::string& source) {
    const fs::path dir = fs::temp_directory_path() / ("lantern-captions-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "captions.txt", std::ios::binary) << source;
    // The single quotes let the paths hold spaces; a path must not contain a single quote itself.
    const std::string command = std::string("'") + LANTERN_BUILD_DIR + "/lantern-caption-table' '" +
                                (dir / "captions.txt").string() + "' '" + (dir / "table.cpp").string() + "' 2>/dev/null";
    ToolRun run;
    run.status = std::system(command.c_str());
    // If the tool wrote no file, the stream does not open and the table reads as empty, which the
    // last check of the first test accepts as no table.
    std::ifstream in(dir / "table.cpp", std::ios::binary);
    run.table.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return run;
}

}  // namespace

TEST(Captions, ToolWritesTheTableInTheBytesTheFontDraws) {
    // Polish letters as Mazovia bytes, each escape closed before a following hex digit; quotes and backslashes
    // escaped; centred captions placed; comments and blank lines left out.
    const std::string source =
        "# nine photos\n"
        "150,350 | Patrząc na infromacje...\n"
        "\n"
        "| przez główne wyjście.\n"
        "2,0 | \"cudzysłów\" i \\ ukośnik\r\n"
        "| ąćęłńóśźż ĄĘŁÓŚ\n"
        "10,20 | abc\n"
        "10,21 | ...\n"
        "10,22 | ...\n"
        "10,23 | ...\n"
        "10,24 | ostatni\n";
    // Centring counts letters, not UTF-8 bytes: the second caption has 21 letters of 8 pixels, 168
    // in all, so x is (640 - 168) / 2 = 236. The carriage return that ends the third source line
    // is not part of its text.
    const std::string expected =
        "const Caption captionTable[9] = {\n"
        "    {\"Patrz\\x86\" \"c na infromacje...\", 150, 350},\n"
        "    {\"przez g\\x92\" \"\\xA2\" \"wne wyj\\x9E\" \"cie.\", 236, 350},\n"
        "    {\"\\x22\" \"cudzys\\x92\" \"\\xA2\" \"w\\x22\" \" i \\x5C\" \" uko\\x9E\" \"nik\", 2, 0},\n"
        "    {\"\\x86\" \"\\x8D\" \"\\x91\" \"\\x92\" \"\\xA4\" \"\\xA2\" \"\\x9E\" \"\\xA6\" \"\\xA7\" \" \\x8F\" \"\\x90\" \"\\x9C\" "
        "\"\\xA3\" \"\\x98\", 260, 350},\n"
        "    {\"abc\", 10, 20},\n"
        "    {\"...\", 10, 21},\n"
        "    {\"...\", 10, 22},\n"
        "    {\"...\", 10, 23},\n"
        "    {\"ostatni\", 10, 24},\n"
        "};\n";
    const ToolRun run = makeTable(source);
    ASSERT_EQ(run.status, 0);
    // The comparison starts at the table itself, so the lines the tool puts before it do not
    // matter here.
    const std::size_t at = run.table.find("const Caption");
    ASSERT_NE(at, std::string::npos) << run.table;
    EXPECT_EQ(run.table.substr(at), expected);

    // a caption the font cannot draw writes no table at all
    EXPECT_NE(makeTable(source + "| 😀\n").status, 0);
    EXPECT_EQ(makeTable(source + "| 😀\n").table, "");
}

TEST(Captions, PlacedAsWrittenOrCentred) {
    struct Case { const char* line; const char* text; int x, y; bool centred; };
    // One space after the bar belongs to the format and a second one is text. The last case has 19
    // letters, so x is (640 - 152) / 2 = 244.
    const Case cases[] = {
        {"150,350 | Patrząc", "Patrząc", 150, 350, false},
        {"7,20 |  two spaces kept", " two spaces kept", 7, 20, false},
        {"| abc", "abc", (640 - 24) / 2, 350, true},
        {"   | Stojąc przy wyjściu\r", "Stojąc przy wyjściu", (640 - 8 * 19) / 2, 350, true},
    };
    for (const Case& c : cases) {
        std::vector<captions::Problem> problems;
        const std::vector<captions::Caption> list = captions::parse(std::string("# a comment\n\n") + c.line, problems);
        // This must stop the test on failure, since list[0] is read below.
        ASSERT_EQ(list.size(), 1u) << c.line;
        EXPECT_TRUE(problems.empty()) << c.line;
        EXPECT_EQ(list[0].text, c.text);
        EXPECT_EQ(list[0].x, c.x) << c.line;
        EXPECT_EQ(list[0].y, c.y) << c.line;
        EXPECT_EQ(list[0].centred, c.centred) << c.line;
        // The comment and the blank line before the caption are skipped but still counted.
        EXPECT_EQ(list[0].line, 3u);
    }
    std::vector<captions::Problem> problems;
    captions::parse("no bar here\n10 | x\n10,y | x\n", problems);
    // One problem for each line: no bar, a single number, and a y that is not a number. Parsing
    // goes on after a bad line, or the third would not be reported.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[2].line, 3u);
}
