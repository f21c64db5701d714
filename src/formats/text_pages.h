// The page rules of the text window, by which the packer lays the invitation's UTF-8 text into its Mazovia
// pages: twelve pages of at most 2000 bytes, drawn from y 80 in lines of 8 pixels, at most 79 cells wide, clear
// of the "Page %d of %d" line at y 420 and above the bottom panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/invite_text.h"

constexpr std::size_t TextLineCells = 79;
constexpr std::size_t TextPageLines = 46;  // line 47 (y 448) would draw over the bottom panel's labels
constexpr int TextTopY = 80, TextLineHeight = 8;
// The screen lines of a page that cross the page line, and the columns of theirs under it.
constexpr std::size_t PageLineFirstLine = 43, PageLineLastLine = 44;
constexpr std::size_t PageLineFirstColumn = 2, PageLineLastColumn = 15;

struct TextNote {
    std::size_t page = 0;    // 1-based
    std::size_t line = 0;    // 1-based, in the UTF-8 source
    std::size_t column = 0;  // 1-based, in characters
    std::string message;
};

struct InviteTextBytes {
    std::vector<std::uint8_t> bytes;  // what InviteText receives; unusable while there are errors
    std::vector<TextNote> warnings;   // blank cells
    std::vector<TextNote> errors;     // everything that keeps the text from showing as written, in line order
    bool ok() const { return errors.empty(); }
};

// UTF-8 to Mazovia: line feeds kept, the carriage return of a CR LF dropped, a form feed ends the page and pads
// it with zero bytes to its 2000-byte boundary. Every problem is reported, not the first alone.
InviteTextBytes convertInviteText(std::string_view utf8);

// Mazovia to UTF-8, the inverse: the text of each of the twelve pages up to its first zero byte, a form feed
// between pages. Bytes without a character become U+FFFD and are counted in `unknown`; bytes hidden
// behind a zero on a page, or past the twelfth, are dropped and counted in `hidden`.
std::string inviteTextToUtf8(const std::uint8_t* bytes, std::size_t size, std::size_t& unknown, std::size_t& hidden);
