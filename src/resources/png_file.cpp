/*
 * Reads PNG files into 8-bit RGBA and writes RGB ones through libpng's simplified interface. Both
 * directions report failure by returning false with the path and reason in error, and the RGB565
 * writer widens its pixels before passing them to the RGB one.
 */
#include "resources/png_file.h"

#include <png.h>

#include <cstring>


bool readPng(const std::string& path, RgbaImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    // Samples of 16 bits have component size 2 and are refused rather than silently reduced.
    if ((png.format & PNG_FORMAT_FLAG_COLORMAP) == 0 && PNG_IMAGE_SAMPLE_COMPONENT_SIZE(png.format) != 1) {
        png_image_free(&png);
        error = path + ": not an 8-bit PNG";
        return false;
    }
    // Must be set before the buffer is sized, as PNG_IMAGE_SIZE follows the format: 10 by 10
    // pixels now take 400 bytes.
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    // A failure here leaves image with its new size and unfinished pixels.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool writePngRgb(const std::string& path, const std::uint8_t* rgb, int width, int height, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb, 0, nullptr)) {
        error = path + ": " + png.message;
        return false;
    }
    return true;
}

bool writePngRgb565(const std::string& path, const Rgb565* pixels, int width, int height, std::string& error) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) rgb565ToRgb8(pixels[i], &rgb[i * 3]);
    return writePngRgb(path, rgb.data(), width, height, error);
}
