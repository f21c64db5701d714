// lantern-credits: checks the credits a group prints at the end (text/credits.txt: three lines of UTF-8) and
// writes them to DATA/CREDITS.TXT with plain line feeds. Used by the build (cmake/data.cmake).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../../tools/tool_files.h"
#include "resources/mazovia.h"

namespace {


constexpr std::size_t CreditLines = 3;
constexpr std::size_t LongestCredit = 79;  // the text screen the credits are printed to is 80 columns

struct Checker {
    const std::string& file;
    bool failed = false;

    void error(std::size_t line, std::size_t column, const std::string& message) {
        std::fprintf(stderr, "%s:%zu:%zu: error: %s\n", file.c_str(), line, column, message.c_str());
        failed = true;
    }

    void checkLine(const std::string& text, std::size_t line) {
        std::size_t column = 0;
        for (std::size_t at = 0; at < text.size(); ++column) {
            char32_t c = 0;
            if (!nextUtf8Char(text, at, c)) {
                error(line, column + 1, "malformed UTF-8");
                ++at;
                continue;
            }
            if (c < 0x20 || c == 0x7F) error(line, column + 1, "a control character; a credit is one line of text");
        }
        if (column > LongestCredit)
            error(line, LongestCredit + 1, "the line is " + std::to_string(column) + " characters, over " +
                                               std::to_string(LongestCredit));
    }
};

constexpr BuildTool tool{{"lantern-credits"},
                           "Usage: lantern-credits CREDITS.txt OUT\n"
                           "Checks the three credit lines the invitation prints at the end (UTF-8, at most 79 characters\n"
                           "each) and writes them to OUT; every problem is named as FILE:LINE:COLUMN: error: ...\n",
                           "CREDITS.txt and OUT", LargestTextSource};

int credits(int argc, char** argv) {
    InOut files;
    std::string source;
    if (int r = readInToOut(tool, argc, argv, files, source); r >= 0) return r;
    const std::string& in = files.in;

    std::vector<std::string> lines;
    for (std::size_t at = 0; at < source.size();) {
        std::size_t end = source.find('\n', at);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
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

    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::string error;
    return writeWholeFile(files.out, text.data(), text.size(), {in}, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return credits(argc, argv); });
}
