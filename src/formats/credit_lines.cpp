/*
 * Splits the credits source into lines and checks the characters and length of each and then their
 * number. The whole-file checks, the line splitting and the problem type are those of the
 * captions, so both sources are judged and reported alike.
 */
#include "formats/credit_lines.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "formats/mazovia.h"

namespace credit_lines {

namespace {

using captions::Problem;

void checkLine(std::string_view text, std::size_t line, std::vector<Problem>& problems) {
    // Counts characters from 0, so reports add 1; after the loop it is the line's length.
    std::size_t column = 0;
    for (std::size_t at = 0; at < text.size(); ++column) {
        char32_t c = 0;
        if (!nextUtf8Char(text, at, c)) {  // not met once the whole file is UTF-8; kept for a single line
            problems.push_back({line, column + 1, "malformed UTF-8"});
            ++at;
            continue;
        }
        const std::optional<std::uint8_t> byte = mazoviaByte(c);
        // Tested before the font's answer, so a tab is named as a control character whatever the
        // table holds for it.
        if (c < 0x20 || c == 0x7F)
            problems.push_back({line, column + 1, "a control character; a credit is one line of text"});
        else if (!byte)
            problems.push_back({line, column + 1, describeChar(c) + ": the font has no such character"});
        else if (*byte != ' ' && drawnBlank(*byte))
            problems.push_back({line, column + 1, describeChar(c) + " is drawn as a blank cell", captions::Severity::Warning});
    }
    if (column > Longest)
        problems.push_back({line, Longest + 1, "the line is " + std::to_string(column) + " characters, over " +
                                                   std::to_string(Longest)});
}

}  // namespace

bool Checked::ok() const { return captions::noErrors(problems); }

Checked check(std::string_view source) {
    // Blank lines are kept and counted here, unlike in a caption source.
    Checked out;
    if (captions::readWhole(source, out.problems)) return out;
    while (!source.empty()) out.lines.emplace_back(captions::takeLine(source));
    for (std::size_t k = 0; k < out.lines.size(); ++k) checkLine(out.lines[k], k + 1, out.problems);
    const std::size_t n = out.lines.size();
    if (n != Count)
        out.problems.push_back({n > Count ? Count + 1 : std::max<std::size_t>(n, 1), 1,
                                std::to_string(n) + (n == 1 ? " line" : " lines") + "; the invitation prints three credit lines"});
    return out;
}

std::string dataForm(const Checked& checked) {
    std::string out;
    // The last line gets a line feed even if the source had none.
    for (const std::string& line : checked.lines) (out += line) += '\n';
    return out;
}

}  // namespace credit_lines
