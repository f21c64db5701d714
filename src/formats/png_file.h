// PNG files for the maker's tools: reading sources, writing what the screen shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/pixel_format.h"

// The largest picture the program can show: the screen.
constexpr int LargestPictureWidth = 640;
constexpr int LargestPictureHeight = 480;

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top-down
    bool reducedFrom16Bits = false;  // the file had 16 bits a channel
};

// Reads a PNG of any colour type as 8-bit RGBA (no alpha gives 255; 16 bits a channel are reduced to 8). The size the file claims is checked before any pixel
// memory is taken: against wantWidth x wantHeight when they are given, and always against the largest picture.
// On failure returns false with a one-line reason.
bool readPng(const std::string& path, RgbaImage& image, std::string& error, int wantWidth = 0, int wantHeight = 0);

// Whether bytes begin with the PNG signature.
bool looksLikePng(const std::vector<std::uint8_t>& bytes);

// Writes 8-bit RGB rows (3 bytes a pixel), all or nothing (see writeWholeFile).
bool writePngRgb(const std::string& path, const std::uint8_t* rgb, int width, int height, std::string& error);

// Writes RGB565 pixels as the screen shows them, each channel widened to 8 bits by bit replication.
bool writePngRgb565(const std::string& path, const Rgb565* pixels, int width, int height, std::string& error);

// The same, with pixels equal to `key` written fully transparent (alpha 0) and the rest opaque.
bool writePngRgb565Keyed(const std::string& path, const Rgb565* pixels, int width, int height, Rgb565 key,
                         std::string& error);
