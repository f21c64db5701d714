/*
 * Reads PNG files into 8-bit RGBA pictures and writes RGB, RGBA or RGB565 pixels as PNG, through
 * libpng's simplified API. Reading loads the whole file, checks the signature, has libpng parse
 * the header, checks the size and only then decodes the pixels. The writers all end in writePng,
 * the RGB565 ones after widening their pixels to 8 bits. A failure returns false with a message in
 * error.
 */
#include "formats/png_file.h"

#include <png.h>

#include <cstring>

#include "files/file_io.h"

namespace {

std::string sizeText(png_uint_32 width, png_uint_32 height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Encodes in memory and touches the file only once that has succeeded. The row stride of 0 tells
// libpng that rows follow each other without padding.
bool writePng(const std::string& path, const std::uint8_t* pixels, int width, int height, png_uint_32 format,
              std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = format;
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and only sets size to the bytes needed; the second
    // call fills a buffer of that size.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, nullptr)) {
        error = path + ": " + png.message;
        return false;
    }
    std::vector<std::uint8_t> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, pixels, 0, nullptr)) {
        error = path + ": " + png.message;
        return false;
    }
    return writeWholeFile(path, encoded.data(), size, error);
}

}  // namespace

bool looksLikePng(const std::vector<std::uint8_t>& bytes) {
    // The length is tested first because png_sig_cmp reads eight bytes.
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

// A wantWidth of 0 or less takes any size up to the largest, whatever wantHeight says. The image
// is left alone until the size is accepted, but a failed decode leaves it with the new size and
// unfinished pixels.
bool readPng(const std::string& path, RgbaImage& image, std::string& error, int wantWidth, int wantHeight) {
    std::vector<std::uint8_t> file;
    // a PNG of the largest picture, stored without compression, is well under this
    constexpr std::size_t LargestPngFile = std::size_t(16) << 20;
    if (!readWholeFile(path, file, LargestPngFile, error)) return false;
    // one line for a file that is no picture at all, whatever libpng stumbles on first
    const std::string notPng = path + ": not a PNG file, or cut short";
    if (!looksLikePng(file)) {
        error = notPng;
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
        error = notPng + " (libpng: " + png.message + ")";
        return false;
    }
    // Once the header has been read, png owns libpng's read state, so leaving before the decode
    // must free it.
    auto refuse = [&](std::string why) {
        png_image_free(&png);
        error = path + ": " + why;
        return false;
    };
    if (wantWidth > 0 && (png.width != static_cast<png_uint_32>(wantWidth) || png.height != static_cast<png_uint_32>(wantHeight)))
        return refuse("picture is " + sizeText(png.width, png.height) + ", not " +
                      sizeText(static_cast<png_uint_32>(wantWidth), static_cast<png_uint_32>(wantHeight)));
    if (png.width > LargestPictureWidth || png.height > LargestPictureHeight)
        return refuse("picture is " + sizeText(png.width, png.height) + ", larger than the screen's " +
                      sizeText(LargestPictureWidth, LargestPictureHeight) + ", the largest picture the program shows");
    // 16-bit channels are taken as sRGB like 8-bit ones (libpng would assume linear light and brighten them), so
    // each value v becomes round(v / 257).
    image.reducedFrom16Bits = (png.format & PNG_FORMAT_FLAG_COLORMAP) == 0 && PNG_IMAGE_SAMPLE_COMPONENT_SIZE(png.format) == 2;
    // The file's own format is needed up to here; the next line replaces it with the layout wanted
    // from the decode.
    if (image.reducedFrom16Bits) png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // PNG_IMAGE_SIZE works from png.format, so RGBA must be set before it: a 2x3 picture takes 2 *
    // 3 * 4 = 24 bytes.
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        error = notPng + " (libpng: " + png.message + ")";
        png_image_free(&png);
        return false;
    }
    return true;
}

bool writePngRgb(const std::string& path, const std::uint8_t* rgb, int width, int height, std::string& error) {
    return writePng(path, rgb, width, height, PNG_FORMAT_RGB, error);
}

bool writePngRgb565(const std::string& path, const Rgb565* pixels, int width, int height, std::string& error) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) rgb565ToRgb8(pixels[i], &rgb[i * 3]);
    return writePngRgb(path, rgb.data(), width, height, error);
}

bool writePngRgb565Keyed(const std::string& path, const Rgb565* pixels, int width, int height, Rgb565 key,
                         std::string& error) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgb565ToRgb8(pixels[i], &rgba[i * 4]);
        // The key is compared as RGB565, before widening, so every pixel of that value turns
        // transparent; its colour stays in the file under alpha 0.
        rgba[i * 4 + 3] = pixels[i] == key ? 0 : 255;
    }
    return writePng(path, rgba.data(), width, height, PNG_FORMAT_RGBA, error);
}
