// lantern-credits: checks the credits a group prints at the end (text/credits.txt: three lines of UTF-8) and
// writes them to DATA/CREDITS.TXT with plain line feeds. Used by the build (cmake/data.cmake).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools/tool_files.h"
#include "resources/mazovia.h"

namespace {


constexpr std::size_t CreditLines = 3;
constexpr std::size_t LongestCredit = 79;  // the text screen the credits are printed to is 80 columns

struct Checker {
    const std::string& file;
    bool failed = false;

    void note(const char* kind, std::size_t line, std::size_t column, const std::string& message) {
        std::fprintf(stderr, "%s:%zu:%zu: %s: %s\n", file.c_str(), line, column, kind, message.c_str());
    }
    void error(std::size_t line, std::size_t column, const std::string& message) {
        note("error", line, column, message);
        failed = true;
    }

    // The characters of the text's rules: the film's closing card and the page draw the credits in the font.
    void checkLine(std::string_view text, std::size_t line) {
        std::size_t column = 0;
        for (std::size_t at = 0; at < text.size(); ++column) {
            char32_t c = 0;
            if (!nextUtf8Char(text, at, c)) {
                error(line, column + 1, "malformed UTF-8");
                ++at;
                continue;
            }
            const std::optional<std::uint8_t> byte = mazoviaByte(c);
            if (c < 0x20 || c == 0x7F)
                error(line, column + 1, "a control character; a credit is one line of text");
            else if (!byte)
                error(line, column + 1, describeChar(c) + ": the font has no such character");
            else if (*byte != ' ' && drawnBlank(*byte))
                note("warning", line, column + 1, describeChar(c) + " is drawn as a blank cell");
        }
        if (column > LongestCredit)
            error(line, LongestCredit + 1, "the line is " + std::to_string(column) + " characters, over " +
                                               std::to_string(LongestCredit));
    }
};

constexpr BuildTool tool{{"lantern-credits"},
                           "Usage: lantern-credits CREDITS.txt OUT\n"
                           "Checks the three credit lines the invitation prints at the end (UTF-8, at most 79 characters\n"
                           "each, the characters the font draws, as in the text) and writes them to OUT, without a BOM;\n"
                           "every problem is named as FILE:LINE:COLUMN: error: ..., one of the whole file as FILE: error: ...\n",
                           "CREDITS.txt and OUT", LargestTextSource};

int credits(int argc, char** argv) {
    InOut files;
    std::string source;
    if (int r = readInToOut(tool, argc, argv, files, source); r >= 0) return r;
    const std::string& in = files.in;
    std::string_view text = source;
    if (!readsAsText(in, text)) return 1;

    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    Checker check{in};
    for (std::size_t k = 0; k < lines.size(); ++k) check.checkLine(lines[k], k + 1);
    if (lines.size() != CreditLines)
        check.error(lines.size() > CreditLines ? CreditLines + 1 : std::max<std::size_t>(lines.size(), 1), 1,
                    std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
                        "; the invitation prints three credit lines");
    if (check.failed) return 1;

    std::string out;
    for (std::string_view line : lines) (out += line) += '\n';
    std::string error;
    return writeWholeFile(files.out, out.data(), out.size(), {in}, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return credits(argc, argv); });
}
