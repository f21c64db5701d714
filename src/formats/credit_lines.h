// The credits the show prints when Esc ends it: three UTF-8 lines (the maker's text/credits.txt, DATA's
// CREDITS.TXT) with every check that they show as written, for the maker's tool and the show alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/captions.h"

namespace credit_lines {

constexpr std::size_t Count = 3;
constexpr std::size_t Longest = 79;  // the text screen the credits are printed to is 80 columns

struct Checked {
    std::vector<std::string> lines;           // as written, without their line ends
    std::vector<captions::Problem> problems;  // in line order, named as the captions' are
    bool ok() const;
};

// The whole file (as the captions': not UTF-8 or CR line ends once, a BOM left out with a note), then each
// line's characters by the text's rules (the film's closing card and the page draw them in the font), its length
// and the count of lines.
Checked check(std::string_view source);

// The CREDITS.TXT form: each line and a line feed.
std::string dataForm(const Checked& checked);

}  // namespace credit_lines
