// The invitation text between UTF-8 (what a maker edits) and the Mazovia bytes the font draws, with the page
// rules of the text window: pages of 2000 bytes, at most 49 lines of at most 79 cells, at most 12 pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t TextPageBytes = 2000;
constexpr std::size_t TextPageCount = 12;
constexpr std::size_t TextLineCells = 79;
constexpr std::size_t TextPageLines = 49;

// The Mazovia byte of a character: ASCII as it is, plus the eighteen Polish letters.
std::optional<std::uint8_t> mazoviaByte(char32_t c);
// The character of a Mazovia byte, or nothing for a byte above 127 that is not a Polish letter.
std::optional<char32_t> mazoviaChar(std::uint8_t byte);
// Whether the font draws the byte as an empty cell (controls, { | } ~ 127, Ć Ź Ż Ń, most bytes above 127).
bool drawnBlank(std::uint8_t byte);

struct TextNote {
    std::size_t line = 0;    // 1-based, in the UTF-8 source
    std::size_t column = 0;  // 1-based, in characters
    std::string message;
};

struct InviteTextBytes {
    std::vector<std::uint8_t> bytes;    // what InviteText receives
    std::vector<TextNote> warnings;     // blank cells, lines split between pages
    std::optional<TextNote> error;      // set when the text cannot be shown as written; bytes are then unusable
};

// UTF-8 to Mazovia: line feeds kept, carriage returns dropped, a form feed ends the page and pads it with
// zero bytes to its 2000-byte boundary.
InviteTextBytes convertInviteText(std::string_view utf8);

// Mazovia to UTF-8, the inverse: the text of each page up to its first zero byte; a page that ends in zero
// padding gets a form feed. Bytes without a character become U+FFFD and are counted in `unknown`; bytes hidden
// behind a zero on a page are dropped and counted in `hidden`.
std::string inviteTextToUtf8(const std::uint8_t* bytes, std::size_t size, std::size_t& unknown, std::size_t& hidden);
