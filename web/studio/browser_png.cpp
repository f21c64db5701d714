// PNG files for the tools in the studio page, which has no libpng: a picture the browser decoded is handed to
// the tool here, with the size checks and messages of the desktop's reader.
#include "browser_png.h"

#include <algorithm>
#include <map>

#include "files/file_io.h"
#include "formats/png_file.h"

namespace {

// The map is built on the first call and shared by setDecodedPicture and readPng. Its keys are
// paths compared as plain strings, so both must spell a path the same way.
std::map<std::string, RgbaImage>& decoded() {
    static std::map<std::string, RgbaImage> pictures;
    return pictures;
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

// Must run before the tool reads that path; a second call for the same path replaces the picture.
void setDecodedPicture(const std::string& path, RgbaImage image) { decoded()[path] = std::move(image); }

// The size is tested first, so std::equal never reads past the end of a short file.
bool looksLikePng(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::equal(Signature, Signature + 8, bytes.begin());
}

// On failure `error` is set and `image` is left as it was. A wantWidth of 0 or less accepts any
// size up to the largest picture, whatever wantHeight is.
bool readPng(const std::string& path, RgbaImage& image, std::string& error, int wantWidth, int wantHeight) {
    const auto found = decoded().find(path);
    // A path never handed over and one the browser could not decode get the same message.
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
    // Copied, not moved, so the same path can be read again.
    image = picture;
    return true;
}

// Writing: PNG files of stored (uncompressed) deflate blocks, for the unpacker's pictures; the page's own
// encoder squeezes them when it keeps them.
namespace {

// The CRC-32 that PNG uses, bit by bit. Because it is inverted on entry and on return, an earlier
// result can be passed as `crc` to continue over more data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG and the zlib checksum want the high byte first: 640 becomes 00 00 02 80.
void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers type and data, so `start` is taken after
// the length is written.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks.
std::vector<std::uint8_t> storedZlib(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        // Adler-32 over the raw bytes, not the blocks. Reducing at each step keeps both sums below
        // 65521, so b fits the upper 16 bits at the end.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // The at == 0 case gives empty input one final block of length 0, as a deflate stream needs at
    // least one block.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        // A stored block's length field has 16 bits, so 100000 bytes are split into 65535 and
        // 34465.
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        const auto byte = [](std::size_t v) { return static_cast<std::uint8_t>(v); };
        // A byte that is 1 only for the last block, then the length and its complement, low bytes
        // first: a last block of 34465 (0x86A1) starts 01 A1 86 5E 79.
        out.insert(out.end(), {byte(last), byte(n), byte(n >> 8), byte(~n), byte(~n >> 8)});
        const auto from = raw.begin() + static_cast<std::ptrdiff_t>(at);
        out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(n));
        at += n;
        if (last) break;
    }
    putBig32(out, (b << 16) | a);
    return out;
}

bool writePng(const std::string& path, const std::uint8_t* pixels, int width, int height, int channels,
              std::string& error) {
    std::vector<std::uint8_t> raw;
    const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y) {
        // Each PNG row starts with its filter type; 0 means the pixels follow unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), pixels + y * row, pixels + (y + 1) * row);
    }
    std::vector<std::uint8_t> header;
    putBig32(header, static_cast<std::uint32_t>(width));
    putBig32(header, static_cast<std::uint32_t>(height));
    // Eight bits a channel, colour type 6 (RGBA) or 2 (RGB), then the standard compression and
    // filter methods and no interlacing.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", storedZlib(raw));
    putChunk(file, "IEND", {});
    return writeWholeFile(path, file.data(), file.size(), error);
}

}  // namespace

bool writePngRgb(const std::string& path, const std::uint8_t* rgb, int width, int height, std::string& error) {
    return writePng(path, rgb, width, height, 3, error);
}

bool writePngRgb565(const std::string& path, const Rgb565* pixels, int width, int height, std::string& error) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) rgb565ToRgb8(pixels[i], &rgb[i * 3]);
    return writePngRgb(path, rgb.data(), width, height, error);
}

bool writePngRgb565Keyed(const std::string& path, const Rgb565* pixels, int width, int height, Rgb565 key,
                         std::string& error) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
        rgb565ToRgb8(pixels[i], &rgba[i * 4]);
        // Only an exact match becomes transparent, and it keeps its colour under the zero alpha.
        rgba[i * 4 + 3] = pixels[i] == key ? 0 : 255;
    }
    return writePng(path, rgba.data(), width, height, 4, error);
}
