// lantern-credits: checks the credits a group prints at the end (text/credits.txt: three lines of UTF-8) and
// writes them to DATA/CREDITS.TXT with plain line feeds. Used by the build (cmake/data.cmake).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t CreditLines = 3;
constexpr std::size_t LongestCredit = 79;  // the text screen the credits are printed to is 80 columns

int fail(const std::string& message) {
    std::fprintf(stderr, "lantern-credits: %s\n", message.c_str());
    return 1;
}

// The length of the UTF-8 sequence at s[at], or 0 when it is malformed.
std::size_t sequenceLength(const std::string& s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || at + length > s.size() || (length == 2 && lead < 0xC2)) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 0;
    return length;
}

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
            const std::size_t length = sequenceLength(text, at);
            const auto byte = static_cast<unsigned char>(text[at]);
            if (length == 0) {
                error(line, column + 1, "malformed UTF-8");
                ++at;
                continue;
            }
            if (byte < 0x20 || byte == 0x7F) error(line, column + 1, "a control character; a credit is one line of text");
            at += length;
        }
        if (column > LongestCredit)
            error(line, LongestCredit + 1, "the line is " + std::to_string(column) + " characters, over " +
                                               std::to_string(LongestCredit));
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::puts("usage: lantern-credits CREDITS.txt OUT\n"
                  "Checks the three credit lines the invitation prints at the end (UTF-8, at most 79 characters\n"
                  "each) and writes them to OUT; every problem is named as FILE:LINE:COLUMN: error: ...");
        return 0;
    }
    if (argc != 3) return fail("needs CREDITS.txt and OUT (see --help)");
    const std::string in = argv[1], outPath = argv[2];
    std::ifstream file(in, std::ios::binary);
    std::string source;
    if (file) source.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file || file.bad()) return fail(in + ": cannot read");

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
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return fail(outPath + ": cannot write");
    return 0;
}
