// The photo captions: the records the photo window draws, and their UTF-8 source ("x,y | text" or "| text",
// centred; '#' lines and blank lines left out) with every check that the caption can be shown as written. The
// maker's tool, the build's built-in table, the show (DATA's CAPTIONS.TXT) and the site all read them here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pictures.h"

// One caption as the photo window draws it.
struct Caption {
    const char* text;  // Mazovia bytes, zero-terminated
    int x;
    int y;
};

namespace captions {

constexpr int ScreenWidth = 640, ScreenHeight = 480, CellWidth = 8, CellHeight = 8;
constexpr int PanelTop = 448;  // the bottom panel's labels: a caption's letters stay above them
constexpr int CentredY = 350;  // the line every shipped caption stands on
constexpr std::size_t Count = PhotoCount;  // one caption a photo
constexpr std::size_t LongestCaption = 79;  // the window's caption buffer holds 79 bytes and the zero
constexpr std::size_t LargestSource = std::size_t(1) << 20;  // a few lines, and far below this

struct Caption {
    std::string text;  // UTF-8, as written
    int x = 0, y = 0;
    bool centred = false;
    std::size_t line = 0;        // in the source, 1-based
    std::size_t textColumn = 0;  // where the text starts on its line, 1-based, in characters
};

enum class Severity { Error, Warning, Note };

struct Problem {
    std::size_t line = 0;  // 0: the whole file
    std::size_t column = 1;
    std::string message;
    Severity severity = Severity::Error;
};

// Whether none of the problems is an error: what a checked source needs to be used.
bool noErrors(const std::vector<Problem>& problems);

// The next line of a source, stepping past it; its line feed and the CR of a CR LF are left out.
std::string_view takeLine(std::string_view& source);

// Characters, not bytes: each takes one cell.
std::size_t cells(std::string_view utf8);

inline int centredX(std::size_t cellCount) { return (ScreenWidth - CellWidth * static_cast<int>(cellCount)) / 2; }

// The captions of a source in order; what cannot be read as a caption goes to problems, each with its line.
std::vector<Caption> parse(std::string_view source, std::vector<Problem>& problems);

struct Checked {
    std::vector<Caption> list;        // as parsed
    std::vector<std::string> bytes;   // each caption's Mazovia bytes, as the font draws them
    std::vector<Problem> problems;    // in line order
    bool ok() const;
};

// What spoils the whole file, named once as the text's is (not UTF-8, CR line ends): true, and nothing more
// is read. A BOM is left out of the source, with a note.
bool readWhole(std::string_view& source, std::vector<Problem>& problems);

// Every check there is: the whole file (a byte order mark is left out with a note; not UTF-8 or CR line ends,
// named once, stop there), each line's form, one caption a photo, the font's characters, the length, and the caption's
// place on the screen, clear of the bottom panel.
Checked check(std::string_view source);

// "FILE:LINE:COLUMN: error: ..." as editors jump to it; "FILE: error: ..." for the whole file.
std::string describe(const std::string& file, const Problem& problem);

// The checked captions in the form DATA's CAPTIONS.TXT holds them: their source's form, one "x,y | text" line
// each, places written out, nothing else.
std::string dataForm(const Checked& checked);

}  // namespace captions
