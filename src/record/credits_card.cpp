/*
 * Credit lines are converted to font bytes, cut at their first colon and measured in one pass; a
 * second pass places them, since the shared colon column depends on the widest label and the
 * widest rest. Drawing repeats the layout on each call and keeps no state.
 */
#include "record/credits_card.h"

#include <algorithm>

#include "render/font.h"
#include "formats/mazovia.h"

namespace {

constexpr int CardWidth = 640, CardHeight = 480, LineStep = 2 * BitmapFont::glyphHeight;
constexpr char32_t ByteOrderMark = 0xFEFF;

std::string toMazovia(const std::string& utf8, bool first) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        if (!nextUtf8Char(utf8, at, c)) {
            // Stepping past the byte keeps malformed input from stalling the loop.
            ++at;
            out += '?';
            continue;
        }
        if (c == '\n' || c == '\r' || (first && out.empty() && c == ByteOrderMark)) continue;
        out += static_cast<char>(mazoviaByte(c).value_or('?'));
    }
    return out;
}

int widthOf(const std::string& bytes) {
    int width = 0;
    // Unsigned, so that bytes above 127 do not turn negative.
    for (unsigned char c : bytes) width += glyphAdvance(c);
    return width;
}

struct Split {
    std::string label, rest;  // rest from the colon on; empty without one
};

Split splitAtColon(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return {line, ""};
    std::string label = line.substr(0, colon);
    // For a label of spaces alone, npos + 1 wraps to 0 and the label becomes empty.
    label.erase(label.find_last_not_of(' ') + 1);
    return {label, line.substr(colon)};
}

}  // namespace

std::vector<CardText> layOutCredits(const std::vector<std::string>& lines) {
    std::vector<Split> split;
    int labels = 0, rests = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        split.push_back(splitAtColon(toMazovia(lines[i], i == 0)));
        // Lines without a colon do not widen the block.
        if (split.back().rest.empty()) continue;
        labels = std::max(labels, widthOf(split.back().label));
        rests = std::max(rests, widthOf(split.back().rest));
    }
    // With labels 100, a space 8 and rests 200 wide, the block starts at 166 and the colons at
    // 274.
    const int colonX = (CardWidth - (labels + glyphAdvance(' ') + rests)) / 2 + labels + glyphAdvance(' ');
    // The last line has no gap below it: three lines take five glyph heights.
    int y = (CardHeight - (static_cast<int>(lines.size()) * LineStep - BitmapFont::glyphHeight)) / 2;
    std::vector<CardText> card;
    for (const Split& s : split) {
        if (s.rest.empty()) {
            card.push_back({(CardWidth - widthOf(s.label)) / 2, y, s.label});
        } else {
            if (!s.label.empty()) card.push_back({colonX - glyphAdvance(' ') - labels, y, s.label});
            card.push_back({colonX, y, s.rest});
        }
        y += LineStep;
    }
    return card;
}

void drawCredits(Surface& surface, const std::vector<std::string>& lines) {
    for (const CardText& line : layOutCredits(lines))
        drawText(surface, line.x, line.y, line.bytes.c_str(), TextInk, NoPaper);
}
