/*
 * Turns UTF-8 text into characters and back, and characters into the font's single bytes and back.
 * Decoding goes through nextUtf8Char, which wholeTextProblem calls until the text ends or a
 * problem shows. The two lookups between byte and character share one table, so each undoes the
 * other. Nothing is kept between calls.
 */
#include "formats/mazovia.h"

#include <array>
#include <cstdio>

namespace {

struct Letter {
    std::uint8_t byte;
    char32_t c;
};

// Both lookups take the first hit, so a byte or a character entered twice would break the round
// trip.
constexpr std::array<Letter, 18> PolishLetters = {{
    {0x86, U'ą'}, {0x8D, U'ć'}, {0x8F, U'Ą'}, {0x90, U'Ę'}, {0x91, U'ę'}, {0x92, U'ł'},
    {0x95, U'Ć'}, {0x98, U'Ś'}, {0x9C, U'Ł'}, {0x9E, U'ś'}, {0xA0, U'Ź'}, {0xA1, U'Ż'},
    {0xA2, U'ó'}, {0xA3, U'Ó'}, {0xA4, U'ń'}, {0xA5, U'Ń'}, {0xA6, U'ź'}, {0xA7, U'ż'},
}};

}  // namespace

// The caller keeps `at` below s.size(), as the lead byte is read before any length check. After
// false, c may hold a partial value.
bool nextUtf8Char(std::string_view s, std::size_t& at, char32_t& c) {
    const auto lead = static_cast<std::uint8_t>(s[at]);
    // 4 marks a byte that can't start a character: a continuation byte, or 0xF8 and up.
    std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || at + extra >= s.size()) return false;
    static constexpr std::uint8_t LeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    static constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
    c = lead & LeadMask[extra];
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<std::uint8_t>(s[at + k]);
        if ((b & 0xC0) != 0x80) return false;
        // For 'ą', 0xC4 0x85: the lead leaves 4, then 4 * 64 + 5 = 261, U+0105.
        c = (c << 6) | (b & 0x3F);
    }
    // 0xC0 0x80 would decode to 0, below the 0x80 a two-byte form must reach, and is refused as
    // overlong.
    if (c < Smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    at += extra + 1;
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::uint8_t> mazoviaByte(char32_t c) {
    if (c < 0x80) return static_cast<std::uint8_t>(c);
    for (const Letter& l : PolishLetters)
        if (l.c == c) return l.byte;
    return std::nullopt;
}

std::optional<char32_t> mazoviaChar(std::uint8_t byte) {
    if (byte < 0x80) return byte;
    for (const Letter& l : PolishLetters)
        if (l.byte == byte) return l.c;
    return std::nullopt;
}

bool drawnBlank(std::uint8_t byte) {
    if (byte <= 32 || (byte >= 123 && byte <= 127)) return true;
    if (byte < 128) return false;
    // Four letters have a byte but an empty cell, so a successful mazoviaByte doesn't mean the
    // letter shows.
    return byte == 0x95 || byte == 0xA0 || byte == 0xA1 || byte == 0xA5 || !mazoviaChar(byte);
}

bool startsWithBom(std::string_view text) { return text.substr(0, BomBytes) == "\xEF\xBB\xBF"; }

std::string wholeTextProblem(std::string_view text) {
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c;
        if (!nextUtf8Char(text, at, c)) {
            char where[64];
            std::snprintf(where, sizeof where, "line %zu has the byte 0x%02X", line,
                          static_cast<unsigned>(static_cast<std::uint8_t>(text[at])));
            return std::string("not UTF-8 (") + where + "): save it as UTF-8";
        }
        // `at` is already past the carriage return here, so text[at] is the byte after it.
        if (c == U'\r' && (at == text.size() || text[at] != '\n'))
            return "CR line ends (line " + std::to_string(line) +
                   " ends with a carriage return alone): save it with LF or CR LF line ends";
        line += c == U'\n';
    }
    return {};
}

std::string describeChar(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string out = code;
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
        out += " '";
        appendUtf8(out, c);
        out += "'";
    }
    return out;
}
