// The Mazovia code page the font draws, and the UTF-8 a maker edits: characters to bytes and back, and what
// keeps a UTF-8 file from being read at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reads the UTF-8 character at `at` and steps past it; false, `at` unchanged, for a malformed, overlong or
// surrogate sequence (a caller goes on at the next byte).
bool nextUtf8Char(std::string_view s, std::size_t& at, char32_t& c);
// Writes a character as UTF-8.
void appendUtf8(std::string& out, char32_t c);

// The Mazovia byte of a character: ASCII as it is, plus the eighteen Polish letters.
std::optional<std::uint8_t> mazoviaByte(char32_t c);
// The character of a Mazovia byte, or nothing for a byte above 127 that is not a Polish letter.
std::optional<char32_t> mazoviaChar(std::uint8_t byte);
// Whether the font draws the byte as an empty cell (controls, { | } ~ 127, Ć Ź Ż Ń, most bytes above 127).
bool drawnBlank(std::uint8_t byte);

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
