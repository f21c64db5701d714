// PNG reading for the tools in the studio page: the browser decodes the picture (the page has no libpng), and
// the tool is handed its pixels here, with the size checks and messages of the desktop's reader.
#include "browser_png.h"

#include <algorithm>
#include <map>

#include "resources/png_file.h"

namespace {

std::map<std::string, RgbaImage>& decoded() {
    static std::map<std::string, RgbaImage> pictures;
    return pictures;
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

void setDecodedPicture(const std::string& path, RgbaImage image) { decoded()[path] = std::move(image); }

bool looksLikePng(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::equal(Signature, Signature + 8, bytes.begin());
}

bool readPng(const std::string& path, RgbaImage& image, std::string& error, int wantWidth, int wantHeight) {
    const auto found = decoded().find(path);
    if (found == decoded().end() || found->second.width == 0) {
        error = path + ": not a PNG file, or cut short";
        return false;
    }
    const RgbaImage& picture = found->second;
    if (wantWidth > 0 && (picture.width != wantWidth || picture.height != wantHeight)) {
        error = path + ": picture is " + sizeText(picture.width, picture.height) + ", not " +
                sizeText(wantWidth, wantHeight);
        return false;
    }
    if (picture.width > LargestPictureWidth || picture.height > LargestPictureHeight) {
        error = path + ": picture is " + sizeText(picture.width, picture.height) + ", larger than the screen's " +
                sizeText(LargestPictureWidth, LargestPictureHeight) + ", the largest picture the program shows";
        return false;
    }
    image = picture;
    return true;
}
