// The photo captions' source, assets/text/captions.txt, as the caption table generator and the painter read
// it: UTF-8 lines "x,y | text" or "| text" (centred), '#' lines and blank lines left out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/pictures.h"

namespace captions {

constexpr int ScreenWidth = 640, ScreenHeight = 480, CellWidth = 8, CellHeight = 8;
constexpr int CentredY = 350;  // the line every shipped caption stands on
constexpr std::size_t Count = PhotoCount;  // one caption a photo

struct Caption {
    std::string text;  // UTF-8, as written
    int x = 0, y = 0;
    bool centred = false;
    std::size_t line = 0;        // in the source, 1-based
    std::size_t textColumn = 0;  // where the text starts on its line, 1-based, in characters
};

struct Problem {
    std::size_t line = 0;
    std::size_t column = 1;
    std::string message;
    bool warning = false;
};

// Characters, not bytes: each takes one cell.
inline std::size_t cells(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

inline int centredX(std::size_t cellCount) { return (ScreenWidth - CellWidth * static_cast<int>(cellCount)) / 2; }

// "123" as a number; false for anything else.
inline bool number(std::string_view s, int& out) {
    if (s.empty() || s.size() > 6) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// The captions of a source in order; what cannot be read as a caption goes to problems, each with its line.
inline std::vector<Caption> parse(std::string_view source, std::vector<Problem>& problems) {
    std::vector<Caption> out;
    std::size_t lineNumber = 0;
    while (!source.empty()) {
        ++lineNumber;
        const std::size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos || line[0] == '#') continue;
        const std::size_t bar = line.find("| ");
        if (bar == std::string_view::npos) {
            problems.push_back({lineNumber, 1, "a caption is \"x,y | text\" or \"| text\""});
            continue;
        }
        Caption c;
        c.text = std::string(line.substr(bar + 2));
        c.line = lineNumber;
        c.textColumn = cells(line.substr(0, bar + 2)) + 1;
        std::string_view place = line.substr(0, bar);
        while (!place.empty() && place.back() == ' ') place.remove_suffix(1);
        const std::size_t comma = place.find(',');
        if (place.empty()) {
            c.centred = true;
            c.x = centredX(cells(c.text));
            c.y = CentredY;
        } else if (comma == std::string_view::npos || !number(place.substr(0, comma), c.x) ||
                   !number(place.substr(comma + 1), c.y)) {
            problems.push_back({lineNumber, 1, "the position before '|' is x,y in pixels, not '" + std::string(place) + "'"});
            continue;
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace captions
