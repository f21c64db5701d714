// lantern-fontsheet: draws the built-in font, every cell and a few lines of Polish text with the
// shadowed routine, into a PNG so that the design can be looked at.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/console.h"
#include "headless/headless.h"
#include "render/font.h"
#include "render/pixels.h"
#include "resources/png_file.h"

namespace {

constexpr int SheetWidth = 400, SheetHeight = 300;
constexpr Rgb565 Background = 0x0884, CellTile = 0x2126, LabelInk = 0x8C71;

void usage(std::FILE* out) {
    std::fputs("usage: lantern-fontsheet [-o FILE] [-s SCALE]\n"
               "Draws every cell of the built-in font and sample Polish text into a PNG.\n"
               "  -o, --output FILE  PNG to write (default docs/font.png)\n"
               "  -s, --scale N      pixel size in the picture, 1 to 8 (default 2)\n"
               "  -h, --help         show this help\n",
               out);
}

// UTF-8 to the Mazovia code page the font is laid out in; other characters become '?'.
std::string toMazovia(const char* utf8) {
    struct Letter { unsigned codePoint; char byte; };
    static const Letter letters[] = {
        {0x105, '\x86'}, {0x107, '\x8D'}, {0x119, '\x91'}, {0x142, '\x92'}, {0x144, '\xA4'}, {0xF3, '\xA2'},
        {0x15B, '\x9E'}, {0x17A, '\xA6'}, {0x17C, '\xA7'}, {0x104, '\x8F'}, {0x106, '\x95'}, {0x118, '\x90'},
        {0x141, '\x9C'}, {0x143, '\xA5'}, {0xD3, '\xA3'},  {0x15A, '\x98'}, {0x179, '\xA0'}, {0x17B, '\xA1'},
    };
    std::string out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
        if (*p < 0x80) {
            out += static_cast<char>(*p++);
            continue;
        }
        char byte = '?';
        if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            const unsigned codePoint = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            for (const Letter& l : letters)
                if (l.codePoint == codePoint) byte = l.byte;
            p += 2;
        } else {
            ++p;
        }
        out += byte;
    }
    return out;
}

void fill(Console& console, Surface& surface, int x, int y, int width, int height, Rgb565 colour) {
    for (int yy = y; yy < y + height; ++yy)
        for (int xx = x; xx < x + width; ++xx) putPixel(console, surface, xx, yy, colour);
}

void drawCellGrid(Console& console, Surface& sheet) {
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        drawGlyph(console, sheet, 40 + i * 16, 16, hex[i], LabelInk, NoPaper);
        drawGlyph(console, sheet, 16, 32 + i * 12, hex[i], LabelInk, NoPaper);
    }
    for (int glyph = 0; glyph < 256; ++glyph) {
        const int x = 40 + glyph % 16 * 16, y = 32 + glyph / 16 * 12;
        fill(console, sheet, x - 1, y - 1, 10, 10, CellTile);
        drawGlyph(console, sheet, x, y, glyph, TextInk, NoPaper);
    }
}

void drawSample(Console& console, Surface& sheet) {
    static const char* const lines[] = {
        "Zapraszamy na imprezę! lANtERn'99",
        "żółć, łódź, gęś, źrebię, ćma, Śląsk, Łódź, Ąę",
        "ŚLĄSKA ŁÓDKA, GĘŚ, zażółć gęślą jaźń.",
        "Z dworca idźcie prosto... potem w prawo (5 min).",
        "Weźcie śpiwory! Wstęp: 10 zł [#1-9 @ 18:30]",
    };
    int y = 236;
    for (const char* line : lines) {
        drawShadowedText(console, sheet, 16, y, toMazovia(line).c_str());
        y += 12;
    }
}

bool writeScaled(const std::string& path, const Surface& sheet, int scale, std::string& error) {
    const int width = sheet.width() * scale, height = sheet.height() * scale;
    std::vector<Rgb565> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = sheet.pixels()[(y / scale) * sheet.width() + x / scale];
    return writePngRgb565(path, pixels.data(), width, height, error);
}

}  // namespace

int main(int argc, char** argv) {
    std::string output = "docs/font.png";
    int scale = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        }
        const bool takesValue = arg == "-o" || arg == "--output" || arg == "-s" || arg == "--scale";
        if (!takesValue) {
            std::fprintf(stderr, "lantern-fontsheet: unknown option '%s' (try --help)\n", arg.c_str());
            return 2;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "lantern-fontsheet: %s needs a value\n", arg.c_str());
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "-o" || arg == "--output") {
            output = value;
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        if (*end != '\0' || n < 1 || n > 8) {
            std::fprintf(stderr, "lantern-fontsheet: scale must be 1 to 8, not '%s'\n", value);
            return 2;
        }
        scale = static_cast<int>(n);
    }

    initFont();
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    Surface sheet;
    sheet.create(console, SheetWidth, SheetHeight, PixelFormat::RGB565);
    fill(console, sheet, 0, 0, SheetWidth, SheetHeight, Background);
    drawText(console, sheet, 16, 4, "lANtERn'99 font: cells 00-FF, and sample text", LabelInk, NoPaper);
    drawCellGrid(console, sheet);
    drawSample(console, sheet);

    std::string error;
    if (!writeScaled(output, sheet, scale, error)) {
        std::fprintf(stderr, "lantern-fontsheet: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
