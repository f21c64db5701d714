// The invitation text between UTF-8 (what a maker edits) and the Mazovia bytes the font draws, with the page
// rules of the text window: twelve pages of at most 2000 bytes, drawn from y 80 in lines of 8 pixels, at most
// 79 cells wide, clear of the "Page %d of %d" line at y 420 and above the bottom panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Reads the UTF-8 character at `at` and steps past it; false, `at` unchanged, for a malformed, overlong or
// surrogate sequence (a caller goes on at the next byte).
bool nextUtf8Char(std::string_view s, std::size_t& at, char32_t& c);

// The Mazovia byte of a character: ASCII as it is, plus the eighteen Polish letters.
std::optional<std::uint8_t> mazoviaByte(char32_t c);
// The character of a Mazovia byte, or nothing for a byte above 127 that is not a Polish letter.
std::optional<char32_t> mazoviaChar(std::uint8_t byte);
// Whether the font draws the byte as an empty cell (controls, { | } ~ 127, Ć Ź Ż Ń, most bytes above 127).
bool drawnBlank(std::uint8_t byte);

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

// What keeps a maker's UTF-8 file from being read line by line, said once for the whole file rather than at every
// letter: "not UTF-8: save it as UTF-8" (an editor saved it in another code page) or "CR line ends: ..." (a
// carriage return alone ends a line). Empty when the file reads. A BOM at the start is no such problem: the
// readers leave it out (see startsWithBom).
std::string wholeTextProblem(std::string_view text);
// Whether the text starts with the UTF-8 byte order mark some editors write.
bool startsWithBom(std::string_view text);
constexpr std::size_t BomBytes = 3;

// "U+00E7 'ç'": a character's code and, unless it is a control, its UTF-8 bytes as written.
std::string describeChar(char32_t c);

// Mazovia to UTF-8, the inverse: the text of each of the twelve pages up to its first zero byte, a form feed
// between pages. Bytes without a character become U+FFFD and are counted in `unknown`; bytes hidden
// behind a zero on a page, or past the twelfth, are dropped and counted in `hidden`.
std::string inviteTextToUtf8(const std::uint8_t* bytes, std::size_t size, std::size_t& unknown, std::size_t& hidden);
