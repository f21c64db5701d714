// lantern-caption-table: reads the captions' UTF-8 source, checks that every caption can be shown as written
// and writes the program's built-in caption table as C++. Used by the build (assets/text/captions.cmake).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../../tools/tool_files.h"
#include "captions.h"
#include "resources/mazovia.h"

namespace {

constexpr std::size_t LongestCaption = 79;  // CaptionBuffer holds 79 bytes and the zero

// The caption's Mazovia bytes, with every character the font cannot show named as a problem.
std::string mazovia(const captions::Caption& c, std::vector<captions::Problem>& problems) {
    std::string out;
    std::size_t column = c.textColumn;
    for (std::size_t at = 0; at < c.text.size(); ++column) {
        char32_t cp = 0;
        if (!nextUtf8Char(c.text, at, cp)) {
            problems.push_back({c.line, column, "malformed UTF-8"});
            ++at;
            continue;
        }
        const std::optional<std::uint8_t> byte = mazoviaByte(cp);
        if (!byte || *byte < 0x20) {
            problems.push_back({c.line, column, describeChar(cp) + ": the font has no such character"});
        } else {
            if (*byte != ' ' && drawnBlank(*byte))
                problems.push_back({c.line, column, describeChar(cp) + " is drawn as a blank cell", true});
            out += static_cast<char>(*byte);
        }
    }
    return out;
}

void check(const captions::Caption& c, std::size_t cells, std::vector<captions::Problem>& problems) {
    using namespace captions;
    if (cells == 0) problems.push_back({c.line, c.textColumn, "an empty caption"});
    if (cells > LongestCaption)
        problems.push_back({c.line, c.textColumn + LongestCaption,
                            "the caption is " + std::to_string(cells) + " characters, over " + std::to_string(LongestCaption)});
    // the shadow is drawn 2 pixels left of the letters and 2 below them
    const int right = c.x + CellWidth * static_cast<int>(cells);
    if (c.x < 2 || right > ScreenWidth || c.y + CellHeight + 2 > ScreenHeight)
        problems.push_back({c.line, 1, "at " + std::to_string(c.x) + "," + std::to_string(c.y) + " the caption runs off the " +
                                           std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + " screen"});
}

// One caption a photo, in order: a tenth is named where it stands, a missing one at the end of the source.
void checkCount(const std::vector<captions::Caption>& list, std::size_t unread, std::size_t lastLine,
                std::vector<captions::Problem>& problems) {
    using namespace captions;
    const std::size_t lines = list.size() + unread;  // a line that could not be read still counts as one
    const std::string photos = "the tour has " + std::to_string(Count) + " photos, one caption each";
    if (lines > Count && list.size() > Count)
        problems.push_back({list[Count].line, 1, "caption " + std::to_string(Count + 1) + ": " + photos +
                                                     " (change a caption's line rather than add one)"});
    else if (lines > Count)
        problems.push_back({lastLine, 1, std::to_string(lines) + " captions: " + photos});
    else if (lines < Count)
        problems.push_back({lastLine, 1, std::to_string(lines) + (lines == 1 ? " caption: " : " captions: ") + photos});
}

// A C++ string literal of bytes; bytes above 127, quotes and backslashes as hex escapes, each closing its piece
// so that a following hex digit does not join it.
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 || ch == '"' || ch == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X\" \"", b);
            out += hex;
        } else {
            out += ch;
        }
    }
    out += "\"";
    const std::string empty = " \"\"";
    if (out.size() >= empty.size() && out.compare(out.size() - empty.size(), empty.size(), empty) == 0)
        out.resize(out.size() - empty.size());
    return out;
}

constexpr BuildTool tool{{"lantern-caption-table"},
                           "Usage: lantern-caption-table CAPTIONS.txt OUT.cpp\n"
                           "Checks the photo captions and writes the program's caption table; every problem is named as\n"
                           "FILE:LINE:COLUMN: error|warning: ..., in line order, and an error writes nothing.\n",
                           "CAPTIONS.txt and OUT.cpp", LargestTextSource};

int captionTable(int argc, char** argv) {
    InOut files;
    std::string source;
    if (int r = readInToOut(tool, argc, argv, files, source); r >= 0) return r;
    const std::string& in = files.in;

    std::vector<captions::Problem> problems;
    const std::vector<captions::Caption> list = captions::parse(source, problems);
    checkCount(list, problems.size(), static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) +
                                          (!source.empty() && source.back() != '\n'), problems);
    std::string table;
    for (const captions::Caption& c : list) {
        const std::string bytes = mazovia(c, problems);
        check(c, captions::cells(c.text), problems);
        table += "    {" + literal(bytes) + ", " + std::to_string(c.x) + ", " + std::to_string(c.y) + "},\n";
    }
    // in line order, in the one form editors jump to
    std::stable_sort(problems.begin(), problems.end(), [](const captions::Problem& a, const captions::Problem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    bool errors = false;
    for (const captions::Problem& p : problems) {
        std::fprintf(stderr, "%s:%zu:%zu: %s: %s\n", in.c_str(), std::max<std::size_t>(p.line, 1), p.column,
                     p.warning ? "warning" : "error", p.message.c_str());
        errors |= !p.warning;
    }
    if (errors) return 1;

    const std::string text = "// Made by lantern-caption-table from the invitation's text/captions.txt: edit that file, not this one.\n"
                             "#include \"windows/photo_window.h\"\n\n"
                             "const Caption captionTable[" + std::to_string(captions::Count) + "] = {\n" + table + "};\n";
    std::string error;
    return writeWholeFile(files.out, text.data(), text.size(), {in}, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return captionTable(argc, argv); });
}
