#include "record/film_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "display/pixel_format.h"

namespace {

// RGB565 to 8-bit BT.709 studio-range Y, Cb and Cr, and to 32-bit RGB, for every pixel value, the channels
// widened as the PNGs of the capture tool show them.
struct PixelTables {
    std::array<std::uint8_t, 65536> y, cb, cr;
    std::array<std::uint32_t, 65536> rgb32;
    PixelTables() {
        for (unsigned p = 0; p < 65536; ++p) {
            std::uint8_t rgb[3];
            rgb565ToRgb8(static_cast<Rgb565>(p), rgb);
            double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
            double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            y[p] = static_cast<std::uint8_t>(std::lround(16 + 219 * luma));
            cb[p] = static_cast<std::uint8_t>(std::lround(128 + 224 * (b - luma) / 1.8556));
            cr[p] = static_cast<std::uint8_t>(std::lround(128 + 224 * (r - luma) / 1.5748));
            rgb32[p] = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        }
    }
};

const PixelTables& pixelTables() {
    static const PixelTables tables;
    return tables;
}

constexpr int PaddedWidth = FilmWriter::Width + 1;  // a black column and row past the picture

// The picture with a black row and column added, so every film pixel is one look-up.
void pad(const Rgb565* in, std::vector<Rgb565>& out) {
    out.assign(static_cast<std::size_t>(PaddedWidth) * (FilmWriter::Height + 1), 0);
    for (int y = 0; y < FilmWriter::Height; ++y)
        std::copy(in + y * FilmWriter::Width, in + (y + 1) * FilmWriter::Width, out.begin() + y * PaddedWidth);
}

// Fills one plane of the film frame, each pixel the table's value of the picture's pixel it shows; rows that
// show the same picture row are copied.
template <typename Out, typename Table>
void fillPlane(const FrameMap& map, const std::vector<Rgb565>& padded, const Table& table, Out* plane, int stride) {
    for (std::size_t y = 0; y < map.rows.size(); ++y) {
        Out* line = reinterpret_cast<Out*>(reinterpret_cast<std::uint8_t*>(plane) + y * stride);
        if (y > 0 && map.rows[y] == map.rows[y - 1]) {
            std::copy_n(reinterpret_cast<Out*>(reinterpret_cast<std::uint8_t*>(plane) + (y - 1) * stride),
                        map.columns.size(), line);
            continue;
        }
        const Rgb565* row = padded.data() + map.rows[y] * PaddedWidth;
        for (std::size_t x = 0; x < map.columns.size(); ++x) line[x] = table[row[map.columns[x]]];
    }
}

// Each chroma sample of 4:2:0 is the mean of the four pixels it covers (with an even scale and offset, four
// copies of one).
void fillHalfChroma(const FrameMap& map, const std::vector<Rgb565>& padded, const std::array<std::uint8_t, 65536>& t,
                    std::uint8_t* plane, int stride) {
    for (std::size_t cy = 0; cy < map.rows.size() / 2; ++cy) {
        const Rgb565* top = padded.data() + map.rows[2 * cy] * PaddedWidth;
        const Rgb565* bottom = padded.data() + map.rows[2 * cy + 1] * PaddedWidth;
        std::uint8_t* line = plane + cy * stride;
        for (std::size_t cx = 0; cx < map.columns.size() / 2; ++cx) {
            int a = map.columns[2 * cx], b = map.columns[2 * cx + 1];
            line[cx] = static_cast<std::uint8_t>((t[top[a]] + t[top[b]] + t[bottom[a]] + t[bottom[b]] + 2) / 4);
        }
    }
}

}  // namespace

FrameMap::FrameMap(const FilmFrame& f) {
    for (int y = 0; y < f.height; ++y) {
        int sy = y - f.top;
        rows.push_back(sy >= 0 && sy < FilmWriter::Height * f.scale ? sy / f.scale : FilmWriter::Height);
    }
    for (int x = 0; x < f.width; ++x) {
        int sx = x - f.left;
        columns.push_back(sx >= 0 && sx < FilmWriter::Width * f.scale ? sx / f.scale : FilmWriter::Width);
    }
}

void PictureConverter::convert(const Rgb565* in, AVFrame* out) {
    const PixelTables& t = pixelTables();
    pad(in, padded_);
    if (format_ == AV_PIX_FMT_RGB32) {
        fillPlane(map_, padded_, t.rgb32, reinterpret_cast<std::uint32_t*>(out->data[0]), out->linesize[0]);
        return;
    }
    fillPlane(map_, padded_, t.y, out->data[0], out->linesize[0]);
    if (format_ == AV_PIX_FMT_YUV444P) {
        fillPlane(map_, padded_, t.cb, out->data[1], out->linesize[1]);
        fillPlane(map_, padded_, t.cr, out->data[2], out->linesize[2]);
    } else {
        fillHalfChroma(map_, padded_, t.cb, out->data[1], out->linesize[1]);
        fillHalfChroma(map_, padded_, t.cr, out->data[2], out->linesize[2]);
    }
}

FilmFrame FilmFrame::scaled(int scale) {
    return FilmFrame{FilmWriter::Width * scale, FilmWriter::Height * scale, scale, 0, 0};
}

bool FilmFrame::fit(int width, int height, FilmFrame& out, std::string& error) {
    int scale = std::min(width / FilmWriter::Width, height / FilmWriter::Height);
    if (scale < 1) {
        error = "a film frame holds the whole 640x480 picture; " + std::to_string(width) + "x" +
                std::to_string(height) + " is too small";
        return false;
    }
    if (width % 2 != 0 || height % 2 != 0) {
        error = "a film frame's sides are even numbers, not " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    // Even offsets keep every 2x2 block of colour samples inside one picture pixel at even scales.
    out = FilmFrame{width, height, scale, (width - FilmWriter::Width * scale) / 2 & ~1,
                    (height - FilmWriter::Height * scale) / 2 & ~1};
    return true;
}

std::vector<std::uint8_t> composeRgb(const Rgb565* picture, const FilmFrame& frame) {
    std::vector<Rgb565> padded;
    pad(picture, padded);
    std::vector<std::array<std::uint8_t, 3>> rgb(65536);
    for (unsigned p = 0; p < 65536; ++p) rgb565ToRgb8(static_cast<Rgb565>(p), rgb[p].data());
    std::vector<std::array<std::uint8_t, 3>> out(static_cast<std::size_t>(frame.width) * frame.height);
    fillPlane(FrameMap(frame), padded, rgb, out.data(), frame.width * 3);
    return std::vector<std::uint8_t>(out.front().data(), out.front().data() + out.size() * 3);
}
