/*
 * Follows captions from their source text to the running show, then checks the site's title and
 * description in the same style. The table tool is run as a separate program, while parsing,
 * checking and the DATA form are called directly. The last caption test puts files into copies of
 * the fixture, runs the show over them and looks at the caption it holds, its exit code and its
 * output. LANTERN_SOURCE_DIR and LANTERN_BUILD_DIR must point at the source tree and at a finished
 * build, since the tool and the built DATA are taken from there.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture_data.h"
#include "formats/captions.h"
#include "formats/site_text.h"
#include "headless/run.h"
#include "windows/photo_window.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF as it stands. A file that cannot be opened reads as an empty string, so
// its absence shows up in the caller's comparison.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path shippedCaptions = fs::path(LANTERN_SOURCE_DIR) / "assets/text/captions.txt";

// status is what std::system returned, so tests compare it with 0 and nothing finer. table stays
// empty when the tool wrote no file.
struct ToolRun {
    int status = -1;
    std::string table;  // what the tool wrote
};

// Runs the build's lantern-caption-table on a source of the test's own.
ToolRun makeTable(const std::string& source) {
    // All calls in a process use this one folder; it is removed at the end, so a failing run
    // cannot pick up the table of the run before.
    const fs::path dir = fs::temp_directory_path() / ("lantern-captions-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, which puts the whole source on
    // disk before the tool starts.
    std::ofstream(dir / "captions.txt", std::ios::binary) << source;
    // The quotes let the paths contain spaces. The tool's messages are dropped, as some runs are
    // meant to fail.
    const std::string command = std::string("'") + LANTERN_BUILD_DIR + "/lantern-caption-table' '" +
                                (dir / "captions.txt").string() + "' '" + (dir / "table.cpp").string() + "' 2>/dev/null";
    ToolRun run;
    run.status = std::system(command.c_str());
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
    // Centring counts characters, not UTF-8 bytes, at 8 pixels each: the second caption has 21, so
    // x is (640 - 168) / 2 = 236; the fourth has 15, which gives 260.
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
    // Comparison starts at the table itself, so whatever the tool writes above it is free to
    // change.
    const std::size_t at = run.table.find("const Caption");
    ASSERT_NE(at, std::string::npos) << run.table;
    EXPECT_EQ(run.table.substr(at), expected);

    // a caption the font cannot draw writes no table at all
    EXPECT_NE(makeTable(source + "| 😀\n").status, 0);
    // A missing table also reads as empty, so this rules out a half-written one as well.
    EXPECT_EQ(makeTable(source + "| 😀\n").table, "");
}

TEST(Captions, PlacedAsWrittenOrCentred) {
    struct Case { const char* line; const char* text; int x, y; bool centred; };
    // One space after the bar belongs to the separator and further ones to the text; a carriage
    // return at the end is dropped. The last caption is 19 characters long, so it starts at (640 -
    // 152) / 2 = 244.
    const Case cases[] = {
        {"150,350 | Patrząc", "Patrząc", 150, 350, false},
        {"7,20 |  two spaces kept", " two spaces kept", 7, 20, false},
        {"| abc", "abc", (640 - 24) / 2, 350, true},
        {"   | Stojąc przy wyjściu\r", "Stojąc przy wyjściu", (640 - 8 * 19) / 2, 350, true},
    };
    for (const Case& c : cases) {
        std::vector<captions::Problem> problems;
        const std::vector<captions::Caption> list = captions::parse(std::string("# a comment\n\n") + c.line, problems);
        ASSERT_EQ(list.size(), 1u) << c.line;
        EXPECT_TRUE(problems.empty()) << c.line;
        EXPECT_EQ(list[0].text, c.text);
        EXPECT_EQ(list[0].x, c.x) << c.line;
        EXPECT_EQ(list[0].y, c.y) << c.line;
        EXPECT_EQ(list[0].centred, c.centred) << c.line;
        EXPECT_EQ(list[0].line, 3u);
    }
    std::vector<captions::Problem> problems;
    // No bar, one number alone, and a y that is not a number: parsing goes on after a bad line, so
    // all three are reported.
    captions::parse("no bar here\n10 | x\n10,y | x\n", problems);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[2].line, 3u);
}

namespace {

// Gives problems the made-up file name c.txt, which the expected strings start with. The site text
// test uses it too.
std::vector<std::string> described(const std::vector<captions::Problem>& problems) {
    std::vector<std::string> lines;
    for (const captions::Problem& p : problems) lines.push_back(captions::describe("c.txt", p));
    return lines;
}

std::string nine(const std::string& first) {
    std::string source = first + "\n";
    for (int k = 2; k <= 9; ++k) source += "10,20 | caption " + std::to_string(k) + "\n";
    return source;
}

}  // namespace

// What spoils the whole file is named once, where it is first seen; a caption's place is checked against the
// screen and the bottom panel, as a text line is.
TEST(Captions, EveryCheckNamesItsLine) {
    struct Case { const char* name; std::string source; std::vector<std::string> problems; };
    // The panel limit is tried on both sides: y 440 passes and 441 is refused. At 471 the screen
    // error is expected alone, without the panel one. Likewise the file with bare CR line ends
    // gets no second complaint about its number of captions.
    const Case cases[] = {
        {"sound", nine("10,440 | the last line above the panel"), {}},
        {"a byte order mark", "\xEF\xBB\xBF" + nine("| abc"),
         {"c.txt: note: starts with a BOM (a byte order mark), which is left out"}},
        {"saved as ISO-8859-2", nine("| Patrz\xB1\x63 na g\xB3\xF3wne"),
         {"c.txt: error: not UTF-8 (line 1 has the byte 0xB1): save it as UTF-8"}},
        {"CR line ends", "| one\r| two\r", {"c.txt: error: CR line ends (line 1 ends with a carriage return alone): save it with LF or CR LF line ends"}},
        {"CR LF line ends", "| one\r\n| two\r\n", {"c.txt:2:1: error: 2 captions: the tour has 9 photos, one caption each"}},
        {"over the panel", nine("10,441 | abc"),
         {"c.txt:1:1: error: at 10,441 the caption would draw over the bottom panel (y 448); its y is at most 440"}},
        {"off the screen", nine("10,471 | abc"), {"c.txt:1:1: error: at 10,471 the caption runs off the 640x480 screen"}},
        {"a blank cell", nine("| a{b"), {"c.txt:1:4: warning: U+007B '{' is drawn as a blank cell"}},
        {"an empty caption", nine("10,20 | "), {"c.txt:1:9: error: an empty caption"}},
    };
    for (const Case& c : cases) {
        const captions::Checked checked = captions::check(c.source);
        // Whole lists are compared, so an extra problem fails the case just as a missing one does.
        EXPECT_EQ(described(checked.problems), c.problems) << c.name;
        // Notes and warnings leave a source usable; an error does not. Looking at the first
        // problem is enough while no case lists more than one.
        EXPECT_EQ(checked.ok(), c.problems.empty() || c.problems[0].find(": error: ") == std::string::npos) << c.name;
    }
}

// DATA's form reads back as the same captions, and the build's DATA holds the shipped ones in it.
TEST(Captions, DataFormReadsBackAsTheSameCaptions) {
    const captions::Checked shipped = captions::check(slurp(shippedCaptions));
    // Stops here on a refused source, because the loop below indexes all Count captions.
    ASSERT_TRUE(shipped.ok());
    const std::string form = captions::dataForm(shipped);
    const captions::Checked again = captions::check(form);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.bytes, shipped.bytes);
    for (std::size_t k = 0; k < captions::Count; ++k) {
        EXPECT_EQ(again.list[k].x, shipped.list[k].x);
        EXPECT_EQ(again.list[k].y, shipped.list[k].y);
        EXPECT_EQ(shipped.bytes[k], captionTable[k].text) << "the built-in table is the shipped captions";
    }
    // Byte for byte, so a build whose DATA is older than captions.txt fails here.
    EXPECT_EQ(slurp(fs::path(LANTERN_BUILD_DIR) / "DATA/CAPTIONS.TXT"), form);
}

// The show takes DATA's captions when it has them; one it cannot read or that the check refuses is never shown.
TEST(Captions, ShowReadsTheDataCaptions) {
    // Both are filled by the frame callback and keep the values of the latest frame, so they can
    // be read after runCapture has returned. They also outlast a run: ninth is checked right after
    // the first one.
    CaptionBuffer shown = {};
    std::string ninth;
    const auto runOn = [&](const std::string& root, int frames) {
        CaptureOptions options;
        options.root = root;
        options.frames = frames;
        options.onFrame = [&](const Show& show, int, const std::vector<Rgb565>&) {
            shown = show.shownCaption;
            if (show.captions.table != nullptr) ninth = show.captions.table[8].text;  // once loading has them
        };
        // Both captures are fetched again before runOn returns, since GoogleTest allows one
        // capture of a stream at a time.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = runCapture(options).exitCode;
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        return std::make_tuple(code, out, err);
    };
    // With nothing to remove this is a plain copy, so the captions added to it stay out of the
    // shared fixture.
    const std::string own = fixtureWithout("own-captions", {});
    // The name is in lower case here and in upper case in the failing cases below; the show has to
    // find both.
    std::ofstream(own + "/DATA/captions.txt", std::ios::binary) << nine("| Tu zaczyna się nasza droga.");
    // One frame past loading will do: showFirstPhoto has filled shownCaption by then, without the
    // photo window being opened.
    const auto [code, out, err] = runOn(own, LoadingPresents + 1);
    EXPECT_EQ(code, 0) << err;
    EXPECT_STREQ(shown.text, "Tu zaczyna si\x91 nasza droga.");
    // The text is 27 characters but 28 bytes in UTF-8, as ę takes two; centring has to use the
    // first number.
    EXPECT_EQ(shown.x, captions::centredX(27));
    EXPECT_EQ(ninth, "caption 9");

    EXPECT_EQ(std::get<0>(runOn(fixtureRoot(), LoadingPresents + 1)), 0);
    EXPECT_STREQ(shown.text, captionTable[0].text) << "a DATA without captions shows the built-in ones";

    struct Case { const char* name; std::string file; const char* out; const char* err; };
    // The first two files are read and then refused, which gives the unpack message. The third is
    // one byte over LargestSource and gives the open message instead.
    const Case cases[] = {
        {"a tenth caption", nine("| one") + "| ten\n", "ptc error: Could not unpack file.\n",
         "CAPTIONS.TXT:10:1: error: caption 10: the tour has 9 photos"},
        {"not UTF-8", nine("| \xB3\xF3"), "ptc error: Could not unpack file.\n", "CAPTIONS.TXT: error: not UTF-8"},
        {"too large to be captions", std::string(captions::LargestSource + 1, '#'), "ptc error: Could not open file.\n",
         "CAPTIONS.TXT"},
    };
    for (const Case& c : cases) {
        // The same name in each round: fixtureWithout deletes the earlier folder first, so no case
        // sees another's file.
        const std::string root = fixtureWithout("bad-captions", {});
        std::ofstream(root + "/DATA/CAPTIONS.TXT", std::ios::binary) << c.file;
        const auto [badCode, badOut, badErr] = runOn(root, LoadingPresents + 1);
        EXPECT_EQ(badCode, 1) << c.name;
        // Standard output has to begin with the message, while the detail may stand anywhere in
        // standard error.
        EXPECT_EQ(badOut.substr(0, std::string(c.out).size()), c.out) << c.name << ": " << badOut;
        EXPECT_NE(badErr.find(c.err), std::string::npos) << c.name << ": " << badErr;
    }
}

TEST(SiteText, TitleAndDescriptionChecked) {
    struct Case { const char* name; std::string source; std::string title, description; std::vector<std::string> problems; };
    // Columns count from 1 over the whole line, key included. "title: " takes 7, so the 101st x
    // stands in column 108; the empty title is reported at column 7, just past the colon.
    const Case cases[] = {
        {"both", "# a comment\ntitle:  Nasza impreza \n\ndescription: Zapraszamy!\r\n", "Nasza impreza", "Zapraszamy!", {}},
        {"defaults", "# nothing\n", "", "", {}},
        {"a byte order mark", "\xEF\xBB\xBFtitle: T\n", "T", "",
         {"c.txt: note: starts with a BOM (a byte order mark), which is left out"}},
        {"not UTF-8", "title: Imprez\xEA\n", "", "", {"c.txt: error: not UTF-8 (line 1 has the byte 0xEA): save it as UTF-8"}},
        {"unknown key", "tytuł: T\n", "", "", {"c.txt:1:1: error: a line is \"title: ...\" or \"description: ...\""}},
        {"twice", "title: A\ntitle: B\n", "B", "", {"c.txt:2:1: error: a second title line"}},
        {"empty", "title:\n", "", "", {"c.txt:1:7: error: an empty title (leave the line out for the default)"}},
        {"a tab", "title: a\tb\n", "a\tb", "", {"c.txt:1:9: error: a control character; the title is one line"}},
        {"too long", "title: " + std::string(101, 'x') + "\n", std::string(101, 'x'), "",
         {"c.txt:1:108: error: the title is 101 characters, over 100"}},
    };
    for (const Case& c : cases) {
        const site_text::Checked checked = site_text::check(c.source);
        EXPECT_EQ(described(checked.problems), c.problems) << c.name;
        // Texts are compared for accepted sources alone; for a refused one the list of problems is
        // the whole result.
        if (!checked.ok()) continue;
        EXPECT_EQ(checked.title, c.title) << c.name;
        EXPECT_EQ(checked.description, c.description) << c.name;
        // Writing the DATA form and checking it again has to give the same texts, also when both
        // are empty because their lines were left out.
        const site_text::Checked again = site_text::check(site_text::dataForm(checked));
        EXPECT_EQ(again.title, c.title) << c.name;
        EXPECT_EQ(again.description, c.description) << c.name;
    }
}
