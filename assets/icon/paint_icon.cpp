// Paints the desktop icon: a lit lantern on a see-through ground, written as an 8-bit RGBA PNG.
//   lantern-paint-icon OUT.png [SIZE]     (SIZE 16 to 256, default 256)
// Smaller icons are the 256-pixel painting reduced by area, so every size shows the same lantern.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../tools/tool_files.h"
#include "../gfx/canvas.h"

using namespace gfx;

namespace {

constexpr int Size = 256;

const Rgb Iron = hex(0x2a2320), IronLight = hex(0x5a4a3c), Brass = hex(0xb07a2c), BrassLight = hex(0xe6b65a);
const Rgb GlassWarm = hex(0xffcf6a), GlassEdge = hex(0xc46a16), Flame = hex(0xfff6c8), FlameEdge = hex(0xff9a1e);

// Metal lit from the left: light at the left edge of a part, dark at the right.
Shader metal(Rgb light, Rgb dark, float x0, float x1) {
    return [=](float x, float) { return mix(light, dark, smoothstep(x0, x1, x)); };
}

void paintLantern(Canvas& c) {
    // A soft halo of its light behind it.
    for (int i = 0; i < 24; ++i) fillEllipse(c, 128, 150, 120 - i * 3.5f, 110 - i * 3, hex(0xffc860), 0.02f);

    // The ring it hangs from, and the cap.
    for (float a = 0; a < 6.2832f; a += 0.02f) {
        float x = 128 + 20 * std::cos(a), y = 30 + 18 * std::sin(a);
        fillEllipse(c, x, y, 4.5f, 4.5f, Iron);
    }
    fillPolygon(c, {{104, 48}, {152, 48}, {176, 78}, {80, 78}}, metal(IronLight, Iron, 80, 176));
    fillRoundRect(c, 70, 74, 186, 90, 5, metal(BrassLight, Brass, 70, 186));

    // The glass with the light inside it, brightest round the flame.
    fillRoundRect(c, 82, 90, 174, 200, 8, [](float x, float y) {
        float d = std::hypot((x - 128) / 46, (y - 150) / 58);
        return mix(GlassWarm, GlassEdge, smoothstep(0.2f, 1.1f, d));
    });

    // The flame.
    fillEllipse(c, 128, 158, 13, 26, FlameEdge);
    fillEllipse(c, 128, 162, 7, 17, Flame);

    // The frame: corner posts and a cross bar, over the glass.
    fillRect(c, 78, 90, 88, 200, metal(IronLight, Iron, 78, 88));
    fillRect(c, 168, 90, 178, 200, metal(IronLight, Iron, 168, 178));
    fillRect(c, 123, 90, 133, 118, metal(IronLight, Iron, 123, 133));
    fillRect(c, 82, 114, 174, 120, Iron);

    // The base.
    fillRoundRect(c, 70, 198, 186, 214, 5, metal(BrassLight, Brass, 70, 186));
    fillPolygon(c, {{84, 214}, {172, 214}, {160, 232}, {96, 232}}, metal(IronLight, Iron, 84, 172));
}

// Each pixel of the smaller canvas is the average of the part of the painting it covers. Colour is kept
// multiplied by coverage, so colour and coverage average alike.
Canvas reduced(const Canvas& from, int size) {
    if (size == from.width) return from;
    Canvas to(size, size, {}, 0);
    const double step = static_cast<double>(from.width) / size;
    auto overlap = [](double a0, double a1, int i) {
        return std::max(0.0, std::min(a1, i + 1.0) - std::max(a0, static_cast<double>(i)));
    };
    for (int ty = 0; ty < size; ++ty) {
        const double y0 = ty * step, y1 = y0 + step;
        for (int tx = 0; tx < size; ++tx) {
            const double x0 = tx * step, x1 = x0 + step;
            double r = 0, g = 0, b = 0, a = 0;
            for (int y = static_cast<int>(y0); y < std::ceil(y1); ++y)
                for (int x = static_cast<int>(x0); x < std::ceil(x1); ++x) {
                    const double w = overlap(x0, x1, x) * overlap(y0, y1, y);
                    const Rgb& p = from.color[static_cast<size_t>(y) * from.width + x];
                    r += w * p.r, g += w * p.g, b += w * p.b;
                    a += w * from.alpha[static_cast<size_t>(y) * from.width + x];
                }
            const double area = step * step;
            to.at(tx, ty) = Rgb{static_cast<float>(r / area), static_cast<float>(g / area),
                                static_cast<float>(b / area)};
            to.alphaAt(tx, ty) = static_cast<float>(a / area);
        }
    }
    return to;
}

bool writeRgba(const std::string& path, const Canvas& c, std::string& error) {
    std::vector<png_byte> rows(static_cast<size_t>(c.width) * c.height * 4);
    for (int i = 0; i < c.width * c.height; ++i) {
        // The canvas keeps colour multiplied by coverage; PNG wants it straight.
        float a = c.alpha[i];
        Rgb p = a > 0 ? c.color[i] * (1 / a) : Rgb{};
        rows[i * 4 + 0] = static_cast<png_byte>(clamp01(p.r) * 255 + 0.5f);
        rows[i * 4 + 1] = static_cast<png_byte>(clamp01(p.g) * 255 + 0.5f);
        rows[i * 4 + 2] = static_cast<png_byte>(clamp01(p.b) * 255 + 0.5f);
        rows[i * 4 + 3] = static_cast<png_byte>(clamp01(a) * 255 + 0.5f);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = c.width;
    image.height = c.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> png;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr)) {
        png.resize(size);
        if (png_image_write_to_memory(&image, png.data(), &size, 0, rows.data(), 0, nullptr))
            return writeWholeFile(path, png.data(), size, error);
    }
    error = path + ": " + image.message;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr Tool tool{"lantern-paint-icon"};
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return runTool(tool.name, [] {
            std::printf("Usage: lantern-paint-icon OUT.png [SIZE]\nPaints the desktop icon, SIZE 16 to %d pixels square "
                        "(default %d)\n", Size, Size);
            return 0;
        });
    }
    long long size = Size;
    const bool option = argc > 1 && argv[1][0] == '-' && argv[1][1] != 0;
    if (argc < 2 || argc > 3 || option || (argc == 3 && (!parseCount(argv[2], Size, size) || size < 16)))
        return tool.usageError("expected an output file and a size of 16 to " + std::to_string(Size) + " (see --help)");
    return runTool(tool.name, [&] {
        Canvas canvas(Size, Size, {}, 0);
        paintLantern(canvas);
        std::string error;
        return writeRgba(argv[1], reduced(canvas, static_cast<int>(size)), error) ? 0 : tool.fail(error);
    });
}
