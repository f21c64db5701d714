/*
 * Turns a caption source into parsed captions, their Mazovia bytes and one sorted list of
 * problems, going on past a bad line so that a single run names them all. check() drives it:
 * readWhole() may end the work for the whole file, parse() cuts the lines up, checkCount()
 * compares their number with the photos, then each caption is converted and placed. These steps
 * share one problems vector, and the count of unread lines is taken from how much parse() adds to
 * it. The line and column kept in each caption let later steps point back into the source.
 */
#include "formats/captions.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "formats/mazovia.h"

namespace captions {

namespace {

// "123" as a number; false for anything else.
bool number(std::string_view s, int& out) {
    // Six digits at most keep the value within 999999, so the int cannot overflow. Signs and
    // spaces are refused too, so "10, 20" is no position. On a bad character out already holds the
    // digits before it.
    if (s.empty() || s.size() > 6) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// The caption's Mazovia bytes, with every character the font cannot show named as a problem.
std::string mazovia(const Caption& c, std::vector<Problem>& problems) {
    std::string out;
    std::size_t column = c.textColumn;
    for (std::size_t at = 0; at < c.text.size(); ++column) {
        char32_t cp = 0;
        if (!nextUtf8Char(c.text, at, cp)) {
            problems.push_back({c.line, column, "malformed UTF-8"});
            // At least one byte is passed, so the loop moves on even through malformed text, and
            // the bad byte takes one column.
            ++at;
            continue;
        }
        const std::optional<std::uint8_t> byte = mazoviaByte(cp);
        // Codes below 0x20 are refused like characters with no code: a zero byte would end the
        // zero-terminated text early.
        if (!byte || *byte < 0x20) {
            problems.push_back({c.line, column, describeChar(cp) + ": the font has no such character"});
        } else {
            if (*byte != ' ' && drawnBlank(*byte))
                problems.push_back({c.line, column, describeChar(cp) + " is drawn as a blank cell", Severity::Warning});
            out += static_cast<char>(*byte);
        }
    }
    return out;
}

// The longest caption, 79 cells, is 632 pixels wide and fits at x from 2 to 8. For y, up to 440 is
// clear, 441 to 470 reaches the panel and from 471 the shadow leaves the screen; only the first
// fault that applies is named.
void checkPlace(const Caption& c, std::vector<Problem>& problems) {
    const std::size_t length = cells(c.text);
    if (length == 0) problems.push_back({c.line, c.textColumn, "an empty caption"});
    if (length > LongestCaption)
        problems.push_back({c.line, c.textColumn + LongestCaption,
                            "the caption is " + std::to_string(length) + " characters, over " +
                                std::to_string(LongestCaption)});
    const std::string at = "at " + std::to_string(c.x) + "," + std::to_string(c.y) + " the caption ";
    // the shadow is drawn 2 pixels left of the letters and 2 below them
    const int right = c.x + CellWidth * static_cast<int>(length);
    if (c.x < 2 || right > ScreenWidth || c.y + CellHeight + 2 > ScreenHeight)
        problems.push_back({c.line, 1, at + "runs off the " + std::to_string(ScreenWidth) + "x" +
                                           std::to_string(ScreenHeight) + " screen"});
    else if (c.y + CellHeight > PanelTop)
        problems.push_back({c.line, 1, at + "would draw over the bottom panel (y " + std::to_string(PanelTop) +
                                           "); its y is at most " + std::to_string(PanelTop - CellHeight)});
}

// One caption a photo, in order: a tenth is named where it stands, a missing one at the end of the source.
void checkCount(const std::vector<Caption>& list, std::size_t unread, std::string_view source,
                std::vector<Problem>& problems) {
    // A last line without a line feed still counts: "a\nb" and "a\nb\n" both give 2. An empty
    // source gives 0, which describe() prints as a problem of the whole file.
    const std::size_t lastLine = static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) +
                                 (!source.empty() && source.back() != '\n');
    const std::size_t lines = list.size() + unread;  // a line that could not be read still counts as one
    const std::string photos = "the tour has " + std::to_string(Count) + " photos, one caption each";
    // The second test guards list[Count]. With Count + 1 lines of which one was unreadable, the
    // list has no such entry and the surplus is reported at the last line instead.
    if (lines > Count && list.size() > Count)
        problems.push_back({list[Count].line, 1, "caption " + std::to_string(Count + 1) + ": " + photos +
                                                     " (change a caption's line rather than add one)"});
    else if (lines > Count)
        problems.push_back({lastLine, 1, std::to_string(lines) + " captions: " + photos});
    else if (lines < Count)
        problems.push_back({lastLine, 1, std::to_string(lines) + (lines == 1 ? " caption: " : " captions: ") + photos});
}

}  // namespace

bool readWhole(std::string_view& source, std::vector<Problem>& problems) {
    if (std::string problem = wholeTextProblem(source); !problem.empty()) {
        problems.push_back({0, 0, std::move(problem)});
        return true;
    }
    if (startsWithBom(source)) {
        problems.push_back({0, 0, "starts with a BOM (a byte order mark), which is left out", Severity::Note});
        source.remove_prefix(BomBytes);
    }
    return false;
}

std::string_view takeLine(std::string_view& source) {
    const std::size_t end = source.find('\n');
    // With no line feed left, end is npos: the line is all that remains and the source becomes
    // empty, which ends the callers' loops. A final line feed gives no extra empty line.
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::size_t cells(std::string_view utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // once.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// A line that cannot be read adds exactly one problem and no caption, and a readable one adds no
// problem; check() depends on this for its count.
std::vector<Caption> parse(std::string_view source, std::vector<Problem>& problems) {
    std::vector<Caption> out;
    std::size_t lineNumber = 0;
    while (!source.empty()) {
        ++lineNumber;
        const std::string_view line = takeLine(source);
        // The blank test comes first, so line[0] is never read from an empty line. A '#' counts
        // only in the first column.
        if (line.find_first_not_of(' ') == std::string_view::npos || line[0] == '#') continue;
        // The first bar followed by a space divides the line, so the text may hold more of them:
        // "10,20 | a | b" has the text "a | b".
        const std::size_t bar = line.find("| ");
        if (bar == std::string_view::npos) {
            problems.push_back({lineNumber, 1, "a caption is \"x,y | text\" or \"| text\""});
            continue;
        }
        Caption c;
        c.text = std::string(line.substr(bar + 2));
        c.line = lineNumber;
        // For "10,20 | Hi" the part up to the text is 8 characters, so the text starts at column
        // 9.
        c.textColumn = cells(line.substr(0, bar + 2)) + 1;
        std::string_view place = line.substr(0, bar);
        while (!place.empty() && place.back() == ' ') place.remove_suffix(1);
        const std::size_t comma = place.find(',');
        if (place.empty()) {
            c.centred = true;
            // Ten cells are 80 pixels wide, so x is (640 - 80) / 2 = 280.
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

bool noErrors(const std::vector<Problem>& problems) {
    return std::none_of(problems.begin(), problems.end(), [](const Problem& p) { return p.severity == Severity::Error; });
}

bool Checked::ok() const { return noErrors(problems); }

Checked check(std::string_view source) {
    Checked result;
    if (readWhole(source, result.problems)) return result;
    std::vector<Problem>& problems = result.problems;
    // Taken after readWhole(), whose note on a byte order mark must not be counted as an unread
    // line.
    const std::size_t before = problems.size();
    result.list = parse(source, problems);
    checkCount(result.list, problems.size() - before, source, problems);
    for (const Caption& c : result.list) {
        // Pushed even when the caption has problems, so bytes[k] goes with list[k].
        result.bytes.push_back(mazovia(c, problems));
        checkPlace(c, problems);
    }
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return result;
}

std::string describe(const std::string& file, const Problem& p) {
    // Indexed by Severity, so the order must match the enumerators.
    static constexpr const char* Kinds[] = {"error", "warning", "note"};
    const std::string place = p.line == 0 ? "" : ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
    return file + place + ": " + Kinds[static_cast<int>(p.severity)] + ": " + p.message;
}

// A centred caption is written with its computed place. Call it on a result that is ok(): 100
// cells would centre at x -80, which number() cannot read back.
std::string dataForm(const Checked& checked) {
    std::string out;
    for (const Caption& c : checked.list)
        out += std::to_string(c.x) + "," + std::to_string(c.y) + " | " + c.text + "\n";
    return out;
}

}  // namespace captions
