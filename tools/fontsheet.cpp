// lantern-fontsheet: draws the built-in font, every cell and a few lines of Polish text with the
// shadowed routine, into a PNG so that the design can be looked at.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/console.h"
#include "formats/mazovia.h"
#include "formats/png_file.h"
#include "headless/headless.h"
#include "render/font.h"
#include "render/pixels.h"
#include "tool_files.h"

namespace {

// Draws a fixed 400 by 300 sheet in memory and writes it enlarged as a PNG. fontSheet() settles
// the options first, then opens a console on a headless display, because the sheet's surface is
// created from one. The background goes down first, then the title, the cell grid and the sample
// lines, since each fill covers what lies under it. writeScaled() does the enlarging at the end,
// so the drawing code works in unscaled pixels throughout.
constexpr Tool tool{"lantern-fontsheet"};
// The grid's tiles end at row 220 and the last sample line starts at 284, so another line of text
// needs a taller sheet.
constexpr int SheetWidth = 400, SheetHeight = 300;
constexpr Rgb565 Background = 0x0884, CellTile = 0x2126, LabelInk = 0x8C71;

void usage(std::FILE* out) {
    std::fputs("Usage: lantern-fontsheet [-o FILE] [-s SCALE]\n"
               "Draws every cell of the built-in font and sample Polish text into a PNG.\n"
               "  -o, --output FILE  PNG to write (default font.png in the current folder)\n"
               "  -s, --scale N      pixel size in the picture, 1 to 8 (default 2)\n"
               "  -h, --help         show this help\n",
               out);
}

// UTF-8 to the Mazovia code page the font is laid out in; other characters become '?'.
std::string toMazovia(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        // Stepping one byte by hand gets the loop past a byte that does not decode.
        if (!nextUtf8Char(utf8, at, c)) ++at;
        out += static_cast<char>(mazoviaByte(c).value_or('?'));
    }
    return out;
}

void fill(Surface& surface, int x, int y, int width, int height, Rgb565 colour) {
    for (int yy = y; yy < y + height; ++yy)
        for (int xx = x; xx < x + width; ++xx) putPixel(surface, xx, yy, colour);
}

void drawCellGrid(Surface& sheet) {
    const char* hex = "0123456789ABCDEF";
    // The top labels are a cell's low hex digit, the left ones its high digit.
    for (int i = 0; i < 16; ++i) {
        drawGlyph(sheet, 40 + i * 16, 16, hex[i], LabelInk, NoPaper);
        drawGlyph(sheet, 16, 32 + i * 12, hex[i], LabelInk, NoPaper);
    }
    for (int glyph = 0; glyph < 256; ++glyph) {
        // Cell 0x4B is 75: column 75 % 16 = 11 gives x = 216, row 75 / 16 = 4 gives y = 80.
        const int x = 40 + glyph % 16 * 16, y = 32 + glyph / 16 * 12;
        // The tile must come before its glyph, which it would otherwise paint over. It is 10
        // pixels square on a 16 by 12 pitch, leaving gaps of 6 and 2.
        fill(sheet, x - 1, y - 1, 10, 10, CellTile);
        drawGlyph(sheet, x, y, glyph, TextInk, NoPaper);
    }
}

void drawSample(Surface& sheet) {
    static const char* const lines[] = {
        "Zapraszamy na imprezę! lANtERn'99",
        "żółć, łódź, gęś, źrebię, ćma, Śląsk, Łódź, Ąę",
        "ŚLĄSKA ŁÓDKA, GĘŚ, zażółć gęślą jaźń.",
        "Z dworca idźcie prosto... potem w prawo (5 min).",
        "Weźcie śpiwory! Wstęp: 10 zł [#1-9 @ 18:30]",
    };
    int y = 236;
    for (const char* line : lines) {
        // The literals are UTF-8 while the font is laid out in Mazovia, so each line is converted
        // before it is drawn.
        drawShadowedText(sheet, 16, y, toMazovia(line).c_str());
        y += 12;
    }
}

bool writeScaled(const std::string& path, const Surface& sheet, int scale, std::string& error) {
    const int width = sheet.width() * scale, height = sheet.height() * scale;
    // Integer division repeats each source pixel in a square: at scale 2, columns 4 and 5 both
    // read source column 2. The source index takes the surface's rows to be exactly width() pixels
    // apart.
    std::vector<Rgb565> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = sheet.pixels()[(y / scale) * sheet.width() + x / scale];
    return writePngRgb565(path, pixels.data(), width, height, error);
}

int fontSheet(int argc, char** argv) {
    std::string output = "font.png";
    int scale = 2;
    // Options act in the order given: a repeated one overrides the earlier, and --help ends the
    // loop before later arguments are looked at.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        }
        const bool takesValue = arg == "-o" || arg == "--output" || arg == "-s" || arg == "--scale";
        if (!takesValue) {
            return tool.usageError("unknown option '" + arg + "' (try --help)");
        }
        // Must precede argv[++i], which would otherwise step past the last argument.
        if (i + 1 >= argc) {
            return tool.usageError(arg + " needs a value");
        }
        const char* value = argv[++i];
        if (arg == "-o" || arg == "--output") {
            output = value;
            continue;
        }
        long long n = 0;
        if (!parseCount(value, 8, n)) return tool.usageError(std::string("scale must be 1 to 8, not '") + value + "'");
        scale = static_cast<int>(n);
    }

    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    Surface sheet;
    sheet.create(console, SheetWidth, SheetHeight, PixelFormat::RGB565);
    fill(sheet, 0, 0, SheetWidth, SheetHeight, Background);
    drawText(sheet, 16, 4, "lANtERn'99 font: cells 00-FF, and sample text", LabelInk, NoPaper);
    drawCellGrid(sheet);
    drawSample(sheet);

    std::string error;
    return writeScaled(output, sheet, scale, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return fontSheet(argc, argv); });
}
