/*
 * Converts the invitation's text between UTF-8 and fixed-size Mazovia pages. convertInviteText
 * decodes one character at a time and keeps the position in the source, while PageLayout keeps the
 * position on the screen, collects the current page's bytes and records errors and warnings.
 * Layout goes on after an error so that later ones are found too, and the last endPage call must
 * come after the whole text, since it stores the final page and checks the page count.
 * inviteTextToUtf8 goes the other way, slot by slot.
 */
#include "formats/text_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "formats/mazovia.h"

namespace {

constexpr std::uint8_t FormFeed = 0x0C;
constexpr std::uint8_t LineFeed = 0x0A;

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

    // The line feed takes a byte of the page but no cell. endLine has to run before cells_ is
    // cleared, because its message needs the finished width.
    void lineFeed() {
        endLine();
        bytes_.push_back(LineFeed);
        ++screenLine_;
        cells_ = 0;
        reportedLine_ = false;
    }

    // Takes one character cell of the current screen line. The byte is kept even when an error is
    // reported, so the page size checked in endPage counts it.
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
            // Sharing this flag with the width check below means that a line reported for
            // overprinting is not reported again as too wide.
            reportedLine_ = true;
            error(line, column, "screen line " + std::to_string(screenLine_) +
                                    " overprints the \"Page %d of %d\" line (keep lines " +
                                    std::to_string(PageLineFirstLine) + " and " + std::to_string(PageLineLastLine) +
                                    " clear in columns " + std::to_string(PageLineFirstColumn) + " to " +
                                    std::to_string(PageLineLastColumn) + ")");
        }
        // Equality, not "greater than", picks the first cell over the limit, the 80th, as the
        // place to report. The empty message holds the error's place in the order until endLine
        // fills it in.
        if (cells_ == TextLineCells + 1 && !reportedLine_) {
            reportedLine_ = true;
            wide_ = result_.errors.size();
            error(line, column, "");
        }
        bytes_.push_back(byte);
    }

    // The width of a long line is known only at its end.
    void endLine() {
        // wide_ is an index rather than a pointer because other errors may be added before the
        // line ends, and the vector may then move its elements.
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
        // Pages past the last one are still laid out for their errors, but their bytes are not
        // stored.
        if (page_ <= TextPageCount) {
            auto& out = result_.bytes;
            // Pads the page before this one up to its boundary: if page 1 held 1200 bytes, storing
            // page 2 first grows the result to 2000. It cannot cut anything off, as at most
            // TextPageBytes are kept of each page. The last page stored gets no padding here.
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
        // True at one form feed only, since page_ moves on; the final count in the last call
        // reports the total as well.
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

InviteTextBytes convertInviteText(std::string_view utf8) {
    InviteTextBytes result;
    PageLayout layout(result);
    std::size_t line = 1, column = 1;
    std::size_t at = 0;
    if (startsWithBom(utf8)) at = BomBytes;
    while (at < utf8.size()) {
        char32_t c;
        // A failed call is expected to leave `at` on the offending byte, which is printed and then
        // stepped over here. Such a byte takes no cell, so it does not widen the screen line.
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
            // The screen line starts again at 1, but the source line and column run on, because a
            // form feed does not end a line of the source. A line break straight after it
            // therefore leaves the new page's first screen line empty.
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
        // Clamping both ends to size makes pages beyond short input empty, yet their form feeds
        // are still written, so the result has TextPageCount pages whatever the size.
        const std::size_t start = std::min(size, page * TextPageBytes);
        const std::size_t end = std::min(size, start + TextPageBytes);
        std::size_t k = start;
        for (; k < end && bytes[k] != 0; ++k) {
            const std::optional<char32_t> c = mazoviaChar(bytes[k]);
            if (!c) ++unknown;
            appendUtf8(out, c.value_or(U'\uFFFD'));
        }
        // Goes on from the first zero, so padding adds nothing and only non-zero bytes count: a
        // page of 'A', 0, 'B' gives "A" and one hidden byte.
        for (; k < end; ++k) hidden += bytes[k] != 0;
    }
    for (std::size_t k = TextPageCount * TextPageBytes; k < size; ++k) hidden += bytes[k] != 0;
    return out;
}
