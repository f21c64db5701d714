/*
 * Converts the invitation text both ways between UTF-8 and Mazovia bytes and holds it to the page
 * limits of the text window. Going in, each character is decoded, looked up in the letter table
 * and handed to PageLayout, which appends it to the result while tracking the current page's lines
 * and cells. The first error ends the conversion, while warnings pile up and let it go on. Going
 * out, the bytes are walked in page-sized steps, so both directions rely on pages starting at
 * multiples of TextPageBytes.
 */
#include "resources/mazovia.h"

#include <array>
#include <cstdio>

namespace {

struct Letter {
    std::uint8_t byte;
    char32_t c;
};

// Searched by either field, so bytes and characters must both stay unique or the two directions
// stop being inverses.
constexpr std::array<Letter, 18> PolishLetters = {{
    {0x86, U'ą'}, {0x8D, U'ć'}, {0x8F, U'Ą'}, {0x90, U'Ę'}, {0x91, U'ę'}, {0x92, U'ł'},
    {0x95, U'Ć'}, {0x98, U'Ś'}, {0x9C, U'Ł'}, {0x9E, U'ś'}, {0xA0, U'Ź'}, {0xA1, U'Ż'},
    {0xA2, U'ó'}, {0xA3, U'Ó'}, {0xA4, U'ń'}, {0xA5, U'Ń'}, {0xA6, U'ź'}, {0xA7, U'ż'},
}};

constexpr std::uint8_t FormFeed = 0x0C;
constexpr std::uint8_t LineFeed = 0x0A;

// Reads one UTF-8 sequence; returns false on a malformed one.
bool nextChar(std::string_view s, std::size_t& at, char32_t& c) {
    const auto lead = static_cast<std::uint8_t>(s[at]);
    // The count of leading one bits gives the continuation bytes; 4 marks a byte that cannot start
    // a sequence, such as a stray 0x80.
    std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || at + extra >= s.size()) return false;
    static constexpr std::uint8_t LeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    static constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
    // The lead's payload comes first, then six bits per byte: 0xC4 0x85 gives 4, then 4 * 64 + 5 =
    // 0x105, which is ą.
    c = lead & LeadMask[extra];
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<std::uint8_t>(s[at + k]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, such as 0xC0 0x80 for zero, and surrogates. Since at moves only
    // after this check, a failure leaves it on the lead byte.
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
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string describe(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string out = code;
    // Control characters are named by code alone, so that they cannot disturb the message they
    // appear in.
    if (c >= 0x20 && c != 0x7F) {
        out += " '";
        appendUtf8(out, c);
        out += "'";
    }
    return out;
}

// Places bytes on the pages as the text window draws them and checks every cell against the screen.
class PageLayout {
public:
    explicit PageLayout(InviteTextBytes& result) : result_(result) {}

    bool put(std::uint8_t byte, std::size_t line, std::size_t column) {
        auto& bytes = result_.bytes;
        if (bytes.size() >= TextPageBytes * TextPageCount)
            return fail(line, column, "text runs past the end of page " + std::to_string(TextPageCount));
        // A multiple of 2000 means this byte starts a page, so the counts restart even when no
        // form feed came before. Text flowing over in mid-line only warns; a line feed or padding
        // at the boundary splits nothing.
        if (bytes.size() % TextPageBytes == 0) {
            if (byte != LineFeed && !bytes.empty() && bytes.back() != 0 && bytes.back() != LineFeed)
                result_.warnings.push_back({line, column, "line split between pages " + std::to_string(page()) +
                                                              " and " + std::to_string(page() + 1)});
            lines_ = 0;
            cells_ = 0;
        }
        if (byte == LineFeed) {
            ++lines_;
            cells_ = 0;
        } else {
            if (lines_ >= TextPageLines)
                return fail(line, column, "page " + std::to_string(page() + 1) + " has more than " +
                                              std::to_string(TextPageLines) + " lines");
            if (cells_ >= TextLineCells)
                return fail(line, column, "line wider than " + std::to_string(TextLineCells) + " cells");
            ++cells_;
        }
        bytes.push_back(byte);
        return true;
    }

    bool endPage(std::size_t line, std::size_t column) {
        auto& bytes = result_.bytes;
        if (bytes.size() >= TextPageBytes * TextPageCount)
            return fail(line, column, "form feed past the end of page " + std::to_string(TextPageCount));
        // Always moves to the next boundary: 10 bytes grow to 2000, and exactly 2000 grow to 4000,
        // which adds a blank page.
        bytes.resize((bytes.size() / TextPageBytes + 1) * TextPageBytes, 0);
        lines_ = 0;
        cells_ = 0;
        return true;
    }

    // Returns false so that callers can record the error and stop in one statement.
    bool fail(std::size_t line, std::size_t column, std::string message) {
        result_.error = TextNote{line, column, std::move(message)};
        return false;
    }

private:
    std::size_t page() const { return result_.bytes.size() / TextPageBytes; }

    InviteTextBytes& result_;
    std::size_t lines_ = 0;
    std::size_t cells_ = 0;
};

}  // namespace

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
    // The four bytes named here do have letters in the table, yet draw as empty cells, so having a
    // character is not enough to be visible.
    return byte == 0x95 || byte == 0xA0 || byte == 0xA1 || byte == 0xA5 || !mazoviaChar(byte);
}

InviteTextBytes convertInviteText(std::string_view utf8) {
    InviteTextBytes result;
    PageLayout layout(result);
    std::size_t line = 1, column = 1;
    std::size_t at = 0;
    // A byte order mark is skipped before counting starts; as a character it has no Mazovia byte
    // and would be refused.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    while (at < utf8.size()) {
        char32_t c;
        if (!nextChar(utf8, at, c)) {
            layout.fail(line, column, "malformed UTF-8");
            break;
        }
        if (c == U'\r') continue;
        const std::optional<std::uint8_t> byte = mazoviaByte(c);
        bool placed = true;
        if (!byte) {
            placed = layout.fail(line, column, describe(c) + " has no Mazovia byte");
        } else if (*byte == 0) {
            placed = layout.fail(line, column, "a zero byte would end the page on screen");
        } else if (*byte == FormFeed) {
            placed = layout.endPage(line, column);
        } else {
            // Line feeds and spaces are meant to be blank; others, such as Ć, are still placed but
            // leave a warning.
            if (*byte != LineFeed && *byte != ' ' && drawnBlank(*byte))
                result.warnings.push_back({line, column, describe(c) + " is drawn as a blank cell"});
            placed = layout.put(*byte, line, column);
        }
        if (!placed) break;
        if (c == U'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return result;
}

std::string inviteTextToUtf8(const std::uint8_t* bytes, std::size_t size, std::size_t& unknown, std::size_t& hidden) {
    unknown = hidden = 0;
    while (size > 0 && bytes[size - 1] == 0) --size;  // the padding behind the last page
    std::string out;
    for (std::size_t start = 0; start < size; start += TextPageBytes) {
        const std::size_t end = std::min(size, start + TextPageBytes);
        std::size_t k = start;
        for (; k < end && bytes[k] != 0; ++k) {
            const std::optional<char32_t> c = mazoviaChar(bytes[k]);
            if (!c) ++unknown;
            appendUtf8(out, c.value_or(U'\uFFFD'));
        }
        // A full page gets no form feed, because converting back would then add a blank page. The
        // last page ends here too once its padding is cut: A, 1999 zeros and B come out as A, a
        // form feed and B.
        if (k == end) continue;  // the page is full and flows on
        for (; k < end; ++k) hidden += bytes[k] != 0;
        out += static_cast<char>(FormFeed);
    }
    return out;
}
