/*
 * Reads "key: value" lines into a Checked and writes them back out in a fixed order. check cuts
 * the source into lines and hands those that are neither blank nor '#' lines to readLine, which
 * looks the key up in Fields, has checkValue test the value and stores it through the row's member
 * pointer. Fields serves reading and writing alike, so a further key takes a row there and a
 * member in Checked. A value is stored even when a problem was found in it, so ok() has to be
 * asked before the text is used.
 */
#include "formats/site_text.h"

#include <algorithm>
#include <optional>

#include "formats/mazovia.h"

namespace site_text {

namespace {

using captions::Problem;

struct Field {
    const char* key;
    std::size_t longest;
    std::string Checked::*value;
};

constexpr Field Fields[] = {
    {"title", LongestTitle, &Checked::title},
    {"description", LongestDescription, &Checked::description},
};

// Its characters, or the first one that does not belong on one line of a web page.
void checkValue(std::string_view value, std::size_t line, std::size_t column, const Field& field,
                std::vector<Problem>& problems) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < value.size(); ++count) {
        char32_t c = 0;
        nextUtf8Char(value, at, c);  // the whole file is UTF-8 by now
        if (c < 0x20 || c == 0x7F) {
            problems.push_back({line, column + count, "a control character; the " + std::string(field.key) + " is one line"});
            return;
        }
    }
    if (count == 0) problems.push_back({line, column, "an empty " + std::string(field.key) + " (leave the line out for the default)"});
    // Lengths are counted in characters, not bytes, and the column named is that of the first
    // character too many: a title starting in column 8 is reported at 8 + 100 = 108.
    if (count > field.longest)
        problems.push_back({line, column + field.longest, "the " + std::string(field.key) + " is " + std::to_string(count) +
                                                              " characters, over " + std::to_string(field.longest)});
}

void readLine(std::string_view line, std::size_t number, std::vector<bool>& seen, Checked& out) {
    const std::size_t colon = line.find(':');
    const std::string_view key = line.substr(0, colon);
    // Without a colon, substr(0, npos) is the whole line, so a bare "title" would match its key;
    // the npos test keeps it out.
    const auto field = std::find_if(std::begin(Fields), std::end(Fields),
                                    [&](const Field& f) { return colon != std::string_view::npos && key == f.key; });
    if (field == std::end(Fields)) {
        out.problems.push_back({number, 1, "a line is \"title: ...\" or \"description: ...\""});
        return;
    }
    const std::size_t index = static_cast<std::size_t>(field - std::begin(Fields));
    if (seen[index]) out.problems.push_back({number, 1, "a second " + std::string(field->key) + " line"});
    seen[index] = true;
    // With nothing but blanks after the colon the search gives npos, and min turns that into an
    // empty value at the line's end. For "title:  Hi" the value starts at index 8, thus in column
    // 9.
    const std::size_t start = std::min(line.find_first_not_of(' ', colon + 1), line.size());
    std::string_view value = line.substr(start);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    checkValue(value, number, captions::cells(line.substr(0, start)) + 1, *field, out.problems);
    out.*(field->value) = std::string(value);
}

}  // namespace

bool Checked::ok() const { return captions::noErrors(problems); }

Checked check(std::string_view source) {
    Checked out;
    if (captions::readWhole(source, out.problems)) return out;
    // One flag for each row of Fields, by the same index.
    std::vector<bool> seen(std::size(Fields));
    std::size_t number = 0;
    while (!source.empty()) {
        ++number;
        const std::string_view line = captions::takeLine(source);
        if (line.find_first_not_of(' ') == std::string_view::npos || line[0] == '#') continue;
        readLine(line, number, seen, out);
    }
    return out;
}

std::string dataForm(const Checked& checked) {
    std::string out;
    for (const Field& f : Fields)
        if (!(checked.*(f.value)).empty()) out += std::string(f.key) + ": " + checked.*(f.value) + "\n";
    return out;
}

}  // namespace site_text
