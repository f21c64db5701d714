#include "formats/mazovia.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace {

struct Letter {
    std::uint8_t byte;
    char32_t c;
};

constexpr std::array<Letter, 18> PolishLetters = {{
    {0x86, U'ą'}, {0x8D, U'ć'}, {0x8F, U'Ą'}, {0x90, U'Ę'}, {0x91, U'ę'}, {0x92, U'ł'},
    {0x95, U'Ć'}, {0x98, U'Ś'}, {0x9C, U'Ł'}, {0x9E, U'ś'}, {0xA0, U'Ź'}, {0xA1, U'Ż'},
    {0xA2, U'ó'}, {0xA3, U'Ó'}, {0xA4, U'ń'}, {0xA5, U'Ń'}, {0xA6, U'ź'}, {0xA7, U'ż'},
}};

constexpr std::uint8_t FormFeed = 0x0C;
constexpr std::uint8_t LineFeed = 0x0A;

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

// Lays the text out as the text window draws it: each page from its own 2000-byte slot, line 1 at y 80.
class PageLayout {
public:
    explicit PageLayout(InviteTextBytes& result) : result_(result) {}

    void error(std::size_t line, std::size_t column, std::string message) {
        result_.errors.push_back({page_, line, column, std::move(message)});
    }
    void warning(std::size_t line, std::size_t column, std::string message) {
        result_.warnings.push_back({page_, line, column, std::move(message)});
    }

    void lineFeed() {
        endLine();
        bytes_.push_back(LineFeed);
        ++screenLine_;
        cells_ = 0;
        reportedLine_ = false;
    }

    void cell(std::uint8_t byte, std::size_t line, std::size_t column) {
        ++cells_;
        if (screenLine_ > TextPageLines) {
            if (!reportedBottom_)
                error(line, column, "screen line " + std::to_string(screenLine_) + " would draw over the bottom panel (y " +
                                        std::to_string(TextTopY + TextLineHeight * static_cast<int>(screenLine_ - 1)) +
                                        "); a page holds " + std::to_string(TextPageLines) + " lines");
            reportedBottom_ = true;
        } else if (screenLine_ >= PageLineFirstLine && screenLine_ <= PageLineLastLine && !drawnBlank(byte) &&
                   cells_ >= PageLineFirstColumn && cells_ <= PageLineLastColumn && !reportedLine_) {
            reportedLine_ = true;
            error(line, column, "screen line " + std::to_string(screenLine_) +
                                    " overprints the \"Page %d of %d\" line (keep lines " +
                                    std::to_string(PageLineFirstLine) + " and " + std::to_string(PageLineLastLine) +
                                    " clear in columns " + std::to_string(PageLineFirstColumn) + " to " +
                                    std::to_string(PageLineLastColumn) + ")");
        }
        if (cells_ == TextLineCells + 1 && !reportedLine_) {
            reportedLine_ = true;
            wide_ = result_.errors.size();
            error(line, column, "");
        }
        bytes_.push_back(byte);
    }

    // The width of a long line is known only at its end.
    void endLine() {
        if (wide_ != NoWideLine)
            result_.errors[wide_].message = "the line is " + std::to_string(cells_) + " cells wide, over " +
                                            std::to_string(TextLineCells);
        wide_ = NoWideLine;
    }

    // At the form feed that ends the page, or at the end of the text.
    void endPage(std::size_t line, std::size_t column, bool last) {
        endLine();
        if (bytes_.size() > TextPageBytes)
            error(line, column, "the page is " + std::to_string(bytes_.size()) + " bytes, over " +
                                    std::to_string(TextPageBytes));
        if (page_ <= TextPageCount) {
            auto& out = result_.bytes;
            out.resize((page_ - 1) * TextPageBytes, 0);
            const std::size_t kept = std::min(bytes_.size(), TextPageBytes);
            out.insert(out.end(), bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        if (last) {
            if (page_ != TextPageCount)
                error(line, column, "the text has " + std::to_string(page_) + (page_ == 1 ? " page" : " pages") +
                                        "; the program shows " + std::to_string(TextPageCount) +
                                        " (a form feed ends each page but the last)");
            return;
        }
        if (page_ == TextPageCount)
            error(line, column, "this form feed starts page " + std::to_string(page_ + 1) + "; the program shows " +
                                    std::to_string(TextPageCount));
        ++page_;
        bytes_.clear();
        screenLine_ = 1;
        cells_ = 0;
        reportedLine_ = reportedBottom_ = false;
    }

private:
    InviteTextBytes& result_;
    std::vector<std::uint8_t> bytes_;  // the page so far, in Mazovia
    std::size_t page_ = 1;
    std::size_t screenLine_ = 1;
    std::size_t cells_ = 0;
    bool reportedLine_ = false;    // one error a line is enough
    bool reportedBottom_ = false;  // and one a page for running over the panel
    static constexpr std::size_t NoWideLine = SIZE_MAX;
    std::size_t wide_ = NoWideLine;  // the error of the line being laid out, when it is too wide
};

}  // namespace

bool nextUtf8Char(std::string_view s, std::size_t& at, char32_t& c) {
    const auto lead = static_cast<std::uint8_t>(s[at]);
    std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || at + extra >= s.size()) return false;
    static constexpr std::uint8_t LeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    static constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
    c = lead & LeadMask[extra];
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<std::uint8_t>(s[at + k]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < Smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    at += extra + 1;
    return true;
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

InviteTextBytes convertInviteText(std::string_view utf8) {
    InviteTextBytes result;
    PageLayout layout(result);
    std::size_t line = 1, column = 1;
    std::size_t at = 0;
    if (startsWithBom(utf8)) at = BomBytes;
    while (at < utf8.size()) {
        char32_t c;
        if (!nextUtf8Char(utf8, at, c)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(utf8[at])));
            layout.error(line, column, std::string("malformed UTF-8 (byte ") + byte + ")");
            ++at;  // the next byte may start a character again
            ++column;
            continue;
        }
        if (c == U'\r') {
            if (at < utf8.size() && utf8[at] == '\n') continue;  // CR LF: the line feed alone ends the line
            layout.error(line, column, "a carriage return without a line feed");
            ++column;
            continue;
        }
        if (c == U'\n') {
            layout.lineFeed();
            ++line;
            column = 1;
            continue;
        }
        const std::optional<std::uint8_t> byte = mazoviaByte(c);
        if (!byte) {
            layout.error(line, column, describeChar(c) + ": the font has no such character");
        } else if (*byte == 0) {
            layout.error(line, column, "a zero byte would end the page on screen");
        } else if (*byte == FormFeed) {
            layout.endPage(line, column, false);
        } else {
            if (*byte != ' ' && drawnBlank(*byte)) layout.warning(line, column, describeChar(c) + " is drawn as a blank cell");
            layout.cell(*byte, line, column);
        }
        ++column;
    }
    layout.endPage(line, column, true);
    return result;
}

std::string inviteTextToUtf8(const std::uint8_t* bytes, std::size_t size, std::size_t& unknown, std::size_t& hidden) {
    unknown = hidden = 0;
    std::string out;
    for (std::size_t page = 0; page < TextPageCount; ++page) {
        if (page > 0) out += static_cast<char>(FormFeed);
        const std::size_t start = std::min(size, page * TextPageBytes);
        const std::size_t end = std::min(size, start + TextPageBytes);
        std::size_t k = start;
        for (; k < end && bytes[k] != 0; ++k) {
            const std::optional<char32_t> c = mazoviaChar(bytes[k]);
            if (!c) ++unknown;
            appendUtf8(out, c.value_or(U'\uFFFD'));
        }
        for (; k < end; ++k) hidden += bytes[k] != 0;
    }
    for (std::size_t k = TextPageCount * TextPageBytes; k < size; ++k) hidden += bytes[k] != 0;
    return out;
}
