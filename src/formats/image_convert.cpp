/*
 * Converts 8-bit RGBA pixels to 16-bit file words with five bits a channel, and such words back to
 * screen pixels. convertImage() gives fully transparent pixels the key's word and sends the others
 * through fileWordFor(), which looks up the nearest screen levels and steps off the key's colour
 * where a visible pixel would land on it.
 */
#include "formats/image_convert.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// A channel's screen level: 0..30, since the loader turns file values 0 and 1 into 0 and 31 into 30.
constexpr int Levels = 31;

// Screen levels widened to 8 bits by bit replication, as the unpacker and a 16-bit screen show them.
int redBlueShown(int level) { return (level << 3) | (level >> 2); }
// Green has six bits on screen, so the level is doubled first: 30 becomes 60 and shows as 243,
// where red and blue show 247.
int greenShown(int level) { return ((2 * level) << 2) | ((2 * level) >> 4); }

// A tie keeps the lower level: red 4 lies between the shown 0 and 8 and gets level 0.
int nearestLevel(int value, int (*shown)(int)) {
    int best = 0;
    for (int l = 1; l < Levels; ++l)
        if (std::abs(shown(l) - value) < std::abs(shown(best) - value)) best = l;
    return best;
}

struct Tables {
    std::array<std::uint8_t, 256> redBlue{}, green{};
    Tables() {
        for (int v = 0; v < 256; ++v) {
            redBlue[v] = static_cast<std::uint8_t>(nearestLevel(v, redBlueShown));
            green[v] = static_cast<std::uint8_t>(nearestLevel(v, greenShown));
        }
    }
};

const Tables& tables() {
    // Built once, on first use.
    static const Tables t;
    return t;
}

// Undoes the loader's shift: level 1 is written as 2 and level 30 as 31, so file value 1 is not
// used.
int fileChannel(int level) { return level == 0 ? 0 : level + 1; }

std::uint16_t fileWord(const int level[3]) {
    return static_cast<std::uint16_t>((fileChannel(level[0]) << 10) | (fileChannel(level[1]) << 5) | fileChannel(level[2]));
}

int error(const int level[3], const std::uint8_t rgb[3]) {
    const int shown[3] = {redBlueShown(level[0]), greenShown(level[1]), redBlueShown(level[2])};
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += (shown[c] - rgb[c]) * (shown[c] - rgb[c]);
    return sum;
}

}  // namespace

std::uint16_t fileWordFor(const std::uint8_t rgb[3], std::optional<ColourKey> key, bool& moved) {
    const Tables& t = tables();
    int level[3] = {t.redBlue[rgb[0]], t.green[rgb[1]], t.redBlue[rgb[2]]};
    // Compared as screen values, after the same conversion the pixels get. Without a key, && stops
    // before *key is read.
    moved = key && argb1555ToRgb565(fileWord(level)) == keyScreenValue(*key);
    if (!moved) return fileWord(level);

    // One step on one channel, whichever strays least; blue first on a tie, as the eye minds it least.
    int best[3] = {-1, -1, -1};
    int bestError = 0;
    for (int channel : {2, 0, 1})
        for (int step : {1, -1}) {
            int candidate[3] = {level[0], level[1], level[2]};
            candidate[channel] += step;
            if (candidate[channel] < 0 || candidate[channel] >= Levels) continue;
            if (argb1555ToRgb565(fileWord(candidate)) == keyScreenValue(*key)) continue;
            const int e = error(candidate, rgb);
            // The strict comparison lets the earlier candidate win. If levels 0,0,0 match the key
            // for a black pixel, one step up costs 64 on any channel, so blue stays.
            if (best[0] < 0 || e < bestError) {
                std::copy(candidate, candidate + 3, best);
                bestError = e;
            }
        }
    return fileWord(best);
}

ImageWords convertImage(const RgbaImage& image, std::optional<ColourKey> key) {
    ImageWords out;
    // Widened before multiplying, so the product is not computed in int.
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    out.bytes.reserve(count * 2);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* px = &image.rgba[k * 4];
        bool moved = false;
        std::uint16_t word = 0;
        if (px[3] == 0) {
            // Without a key, black's word stands in for transparent pixels.
            word = keyFileWord(key.value_or(ColourKey::Black));
            ++out.transparent;
        } else {
            word = fileWordFor(px, key, moved);
            // Partial alpha is only counted; the pixel is written at its full colour, unblended.
            out.partlyTransparent += px[3] != 255;
        }
        out.movedOffKey += moved;
        // Low byte first, the order screenPixels() reads.
        out.bytes.push_back(static_cast<std::uint8_t>(word));
        out.bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return out;
}

// The bytes must hold two for each pixel; no length is passed to check this.
std::vector<Rgb565> screenPixels(const std::uint8_t* bytes, std::size_t pixelCount) {
    std::vector<Rgb565> out(pixelCount);
    for (std::size_t k = 0; k < pixelCount; ++k)
        out[k] = argb1555ToRgb565(static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
    return out;
}
