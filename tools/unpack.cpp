// lantern-unpack: opens PAK streams for makers and for anyone holding an old DATA folder: raw bytes, the
// picture as the program shows it, the invitation text as UTF-8, or just a check of the stream.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/image_convert.h"
#include "formats/pictures.h"
#include "formats/png_file.h"
#include "formats/text_pages.h"
#include "resources/depack.h"
#include "resources/loaders.h"
#include "tool_files.h"

namespace {

// This is 268435456 bytes, the number spelled out in the help and in the --size message, so the
// three must change together. It caps both --size and the buffer that decode grows.
constexpr std::size_t LargestOutput = std::size_t(1) << 28;
// Two bytes a pixel: 614400 bytes at the 640x480 the help names.
constexpr std::size_t LargestPictureBytes = std::size_t(LargestPictureWidth) * LargestPictureHeight * 2;

// The list of keyed pictures is printed from the Pictures table between two fixed pieces of text,
// so the help follows the table when a key there changes.
void usage(std::FILE* out) {
    std::fputs("Usage: lantern-unpack [--size N] IN.PAK OUT\n"
               "   or: lantern-unpack --image WxH IN.PAK OUT.png\n"
               "   or: lantern-unpack --text IN.PAK OUT.txt\n"
               "   or: lantern-unpack --check IN.PAK [--size N]\n"
               "Writes the decoded bytes, the picture as the program shows it or the invitation text as UTF-8,\n"
               "or tells whether the stream is well-formed.\n"
               "  --size N     the stream must decode to at most N bytes (the loader's buffer; at most 268435456)\n"
               "  --image WxH  at most 640x480; the stream must decode to exactly W x H x 2 bytes\n"
               "  --key black|green|none\n"
               "               with --image: the colour key, whose pixels are written transparent, so that\n"
               "               lantern-pack --key gives the same stream back. By default a picture named as\n"
               "               in DATA takes the key the show draws it over:\n"
               "               ",
               out);
    const char* comma = "";
    for (const PictureFile& picture : Pictures) {
        // Pictures without a key are covered by "any other none" after the loop.
        if (!picture.key) continue;
        std::fprintf(out, "%s%s %s", comma, picture.name, *picture.key == ColourKey::Green ? "green" : "black");
        comma = ", ";
    }
    std::fputs("; any other none.\n"
               "  -h, --help   show this help\n"
               "OUT may be - for standard output. A malformed stream is named with its fault and input offset; no\n"
               "output is written and the exit status is 1. The output is written whole or not at all; one that\n"
               "is the input, a directory, a pipe or a device other than /dev/null is refused.\n",
               out);
}

constexpr Tool tool{"lantern-unpack"};


struct Decoded {
    DepackResult result;
    Bytes bytes;  // the whole output buffer: written bytes, then zeros
};

// With a capacity the stream must fit it, as in the loader; without one the buffer grows until it fits.
Decoded decode(const Bytes& packed, std::size_t capacity) {
    // A capacity of 0 stands for "not given". This cannot clash with --size, since parseCount
    // refuses 0.
    const bool grow = capacity == 0;
    // The first guess is 16 times the packed size, held between 65536 and LargestOutput: 1000
    // packed bytes start at 65536, 10000 at 160000.
    if (grow) capacity = std::min(LargestOutput, std::max<std::size_t>(1 << 16, packed.size() * 16));
    for (;;) {
        // Each attempt needs an intact copy, or a retry would read tags the last attempt had
        // shifted.
        Bytes input = packed;  // decoding shifts the tag bytes in place
        Decoded d{{}, Bytes(capacity)};
        d.result = depack(input.data(), input.size(), d.bytes.data(), d.bytes.size());
        // Only an overrun is worth a larger buffer; another fault, or an overrun at LargestOutput,
        // is returned to the caller as it is.
        if (grow && d.result.status == DepackStatus::OutputOverrun && capacity < LargestOutput) {
            // From 65536 the fourfold steps reach LargestOutput after six retries, and the clamp
            // ends the loop for other starting sizes.
            capacity = std::min(capacity * 4, LargestOutput);
            continue;
        }
        // A buffer of given capacity keeps its full length, so callers must go by result.written
        // and not by bytes.size().
        if (grow) d.bytes.resize(d.result.written);
        return d;
    }
}

// The capacity must be the one passed to decode: 0 again means the buffer could grow, and the
// limit named is then LargestOutput.
std::string faultText(const std::string& in, const DepackResult& r, std::size_t capacity) {
    std::string text = in + ": ";
    if (r.status == DepackStatus::OutputOverrun)
        text += "stream decodes to more than " + std::to_string(capacity > 0 ? capacity : LargestOutput) + " bytes";
    else
        text += depackStatusText(r.status);
    return text + " at input offset " + std::to_string(r.inputOffset);
}

enum class Form { Raw, Image, Text, Check };

// After parseOptions succeeds, files[0] is IN and files[1] is OUT, except with --check, where
// files has one entry. Width and height are positive only for the Image form.
struct Options {
    Form form = Form::Raw;
    int width = 0, height = 0;
    std::size_t size = 0;
    // An empty outer optional leaves the choice to keyByName, while an outer one holding an empty
    // key turns the key off even for a picture the table gives one.
    std::optional<std::optional<ColourKey>> key;  // given: a key, or none
    std::vector<std::string> files;
};

// Returns 0 to go on, -1 after --help, else the exit code of a usage error.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value but stands last fails its own branch and ends in the '-'
        // branch below, as a usage error.
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return -1;
        } else if (a == "--image" && hasValue) {
            o.form = Form::Image;
            // The increment consumes the value, so the loop does not take it for a file name, and
            // argv[i] in the message is already that value.
            if (!parseSize(argv[++i], LargestPictureWidth, LargestPictureHeight, o.width, o.height))
                return tool.usageError(std::string("--image takes WxH up to 640x480, not '") + argv[i] + "'");
        } else if (a == "--text") {
            o.form = Form::Text;
        } else if (a == "--check") {
            o.form = Form::Check;
        } else if (a == "--size" && hasValue) {
            long long size = 0;
            if (!parseCount(argv[++i], LargestOutput, size))
                return tool.usageError(std::string("--size takes a byte count up to 268435456, not '") + argv[i] + "'");
            o.size = static_cast<std::size_t>(size);
        } else if (a == "--key" && hasValue) {
            const std::string k = argv[++i];
            if (k != "black" && k != "green" && k != "none") return tool.usageError("--key takes black, green or none, not '" + k + "'");
            // The whole conditional has the type of the inner optional, so "none" fills the outer
            // one with an empty key instead of clearing it.
            o.key = k == "none" ? std::optional<ColourKey>() : k == "green" ? ColourKey::Green : ColourKey::Black;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return tool.usageError("unknown option '" + a + "' (see --help)");
        } else {
            o.files.push_back(a);
        }
    }
    // Counted after the loop because options and files may come in any order, as in "--check
    // IN.PAK --size N".
    const std::size_t needed = o.form == Form::Check ? 1 : 2;
    if (o.files.size() != needed) return tool.usageError(needed == 1 ? "--check needs IN.PAK (see --help)" : "needs IN.PAK and OUT (see --help)");
    // These two forms decode into buffers of their own fixed size, so --size would have no effect
    // on them.
    if (o.size > 0 && (o.form == Form::Image || o.form == Form::Text)) return tool.usageError("--size goes with the raw and --check forms");
    if (o.key && o.form != Form::Image) return tool.usageError("--key goes with --image");
    return 0;
}

// The key the program draws a picture over, by its DATA name.
std::optional<ColourKey> keyByName(const std::string& path) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path. "old/data/x.pak" becomes "x.pak", then "X.PAK" below.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const PictureFile& picture : Pictures)
        if (name == std::string(picture.name) + ".PAK") return picture.key;
    return std::nullopt;
}

int writeImage(const Options& o, const Bytes& packed) {
    const std::size_t bytes = static_cast<std::size_t>(o.width) * static_cast<std::size_t>(o.height) * 2;
    // Decoded into room for the largest picture, so that a wrong size can be told by the real one.
    const Decoded d = decode(packed, LargestPictureBytes);
    if (!d.result.ok()) return tool.fail(faultText(o.files[0], d.result, LargestPictureBytes));
    // A stream can be well-formed and still have another size: 128000 bytes against --image
    // 640x480 is reported as 64000 pixels, not the 614400 bytes asked for.
    if (d.result.written != bytes)
        return tool.fail(o.files[0] + ": decodes to " + std::to_string(d.result.written) + " bytes (" +
                    std::to_string(d.result.written / 2) + " pixels), not the " + std::to_string(bytes) + " of " +
                    std::to_string(o.width) + "x" + std::to_string(o.height));
    const std::vector<Rgb565> screen = screenPixels(d.bytes.data(), bytes / 2);
    // An explicit --key, "none" included, goes before the name of the input file.
    const std::optional<ColourKey> key = o.key ? *o.key : keyByName(o.files[0]);
    std::string error;
    // The pixels have been through screenPixels, so the key is given as its screen value too;
    // otherwise the two could not be compared.
    const bool ok = key ? writePngRgb565Keyed(o.files[1], screen.data(), o.width, o.height, keyScreenValue(*key), error)
                        : writePngRgb565(o.files[1], screen.data(), o.width, o.height, error);
    return ok ? 0 : tool.fail(error);
}

// Both counts are only reported on standard error: the text is still written, and the status
// depends on the write alone.
int writeText(const Options& o, const Decoded& d) {
    std::size_t unknown = 0, hidden = 0;
    const std::string text = inviteTextToUtf8(d.bytes.data(), d.result.written, unknown, hidden);
    if (unknown > 0)
        std::fprintf(stderr, "lantern-unpack: %s: %zu bytes without a Mazovia letter written as U+FFFD\n",
                     o.files[0].c_str(), unknown);
    if (hidden > 0)
        std::fprintf(stderr, "lantern-unpack: %s: dropped %zu bytes that stand behind a zero byte and never show\n",
                     o.files[0].c_str(), hidden);
    std::string error;
    return writeWholeFile(o.files[1], text.data(), text.size(), {o.files[0]}, error) ? 0 : tool.fail(error);
}

// The order is command line, output path, input, decoding, writing, so a refused output path costs
// no work and a stream that fails to decode leaves nothing written.
int unpackTool(int argc, char** argv) {
    Options o;
    if (int r = parseOptions(argc, argv, o)) return r < 0 ? 0 : r;
    const std::string& in = o.files[0];
    std::string error;
    // The test of the form must come first, as files[1] does not exist with --check.
    if (o.form != Form::Check && !checkOutputPath(o.files[1], {in}, error)) return tool.fail(error);

    Bytes packed;
    if (!readWholeFile(in, packed, LargestInputFile, error)) return tool.fail(error);
    // The Image form leaves here because writeImage decodes with its own capacity, to be able to
    // tell the real size.
    if (o.form == Form::Image) return writeImage(o, packed);
    const std::size_t capacity = o.form == Form::Text ? InviteTextSize : o.size;

    const Decoded d = decode(packed, capacity);
    if (!d.result.ok()) return tool.fail(faultText(in, d.result, capacity));

    switch (o.form) {
        case Form::Check: {
            std::printf("%s: well-formed, decodes to %zu bytes", in.c_str(), d.result.written);
            // After a good decode inputOffset is where the stream ended. Bytes behind it are
            // mentioned but do not make the check fail.
            if (d.result.inputOffset < packed.size())
                std::printf(", %zu bytes after the end marker", packed.size() - d.result.inputOffset);
            std::printf("\n");
            return 0;
        }
        case Form::Text: return writeText(o, d);
        // Image has already returned above; its label keeps the switch complete over Form.
        case Form::Image:
        case Form::Raw: break;
    }
    return writeWholeFile(o.files[1], d.bytes.data(), d.result.written, {o.files[0]}, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return unpackTool(argc, argv); });
}
