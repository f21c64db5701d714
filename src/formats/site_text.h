// What an invitation says about itself on the web (text/site.txt, UTF-8): "title: ..." and "description: ..."
// lines, '#' lines and blank lines left out; either may be left out for the default. DATA's SITE.TXT holds the
// checked lines in the same form, for the site assembler.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/captions.h"

namespace site_text {

constexpr std::size_t LongestTitle = 100, LongestDescription = 300;

struct Checked {
    std::string title, description;  // empty where the source leaves them to the defaults
    std::vector<captions::Problem> problems;  // in line order, as the captions' are named
    bool ok() const;
};

Checked check(std::string_view source);

// The SITE.TXT form: the given lines, title first.
std::string dataForm(const Checked& checked);

}  // namespace site_text
