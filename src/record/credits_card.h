// The film's closing card: the credit lines the program prints at its end, drawn in white in the show's font
// and code page, centred as one block whose colons stand under each other as they do in the printed lines.
#pragma once

#include <string>
#include <vector>

#include "display/console.h"

// A piece of the card's text: a whole line, or the part of one before or from its colon.
struct CardText {
    int x = 0, y = 0;
    std::string bytes;  // Mazovia, as the font draws it
};

// Where the credit lines go on a 640x480 picture. The lines are UTF-8 as the program prints them (a line
// feed or CR LF at the end, a byte order mark before the first line are dropped); a character the code page
// lacks becomes '?'. The text before each line's first colon, its padding trimmed, starts at the block's left
// edge and the colons share one column; a line without a colon is centred on its own.
std::vector<CardText> layOutCredits(const std::vector<std::string>& lines);

void drawCredits(Surface& surface, const std::vector<std::string>& lines);
