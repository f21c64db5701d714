// lantern-unpack: opens PAK streams for makers and for anyone holding an old DATA folder: raw bytes, the
// picture as the program shows it, the invitation text as UTF-8, or just a check of the stream.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/depack.h"
#include "resources/image_convert.h"
#include "resources/loaders.h"
#include "resources/mazovia.h"
#include "resources/png_file.h"
#include "tool_files.h"

namespace {

constexpr std::size_t LargestOutput = std::size_t(1) << 28;

void usage(std::FILE* out) {
    std::fputs("usage: lantern-unpack [--size N] IN.PAK OUT           the decoded bytes\n"
               "       lantern-unpack --image WxH IN.PAK OUT.png       the picture as the program shows it\n"
               "       lantern-unpack --text IN.PAK OUT.txt            the invitation text as UTF-8\n"
               "       lantern-unpack --check IN.PAK [--size N]        whether the stream is well-formed\n"
               "  --size N    the stream must decode to at most N bytes (the loader's buffer)\n"
               "  -h, --help  show this help\n"
               "A malformed stream is named with its fault and input offset; no output is written and the exit\n"
               "status is 1.\n",
               out);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "lantern-unpack: %s\n", message.c_str());
    return 1;
}

struct Decoded {
    DepackResult result;
    Bytes bytes;  // the whole output buffer: written bytes, then zeros
};

// With a capacity the stream must fit it, as in the loader; without one the buffer grows until it fits.
Decoded decode(const Bytes& packed, std::size_t capacity) {
    const bool grow = capacity == 0;
    if (grow) capacity = std::max<std::size_t>(1 << 16, packed.size() * 16);
    for (;;) {
        Bytes input = packed;  // decoding shifts the tag bytes in place
        Decoded d{{}, Bytes(capacity)};
        d.result = depack(input.data(), input.size(), d.bytes.data(), d.bytes.size());
        if (grow && d.result.status == DepackStatus::OutputOverrun && capacity < LargestOutput) {
            capacity = std::min(capacity * 4, LargestOutput);
            continue;
        }
        if (grow) d.bytes.resize(d.result.written);
        return d;
    }
}

std::string faultText(const std::string& in, const DepackResult& r, std::size_t capacity) {
    std::string text = in + ": ";
    if (r.status == DepackStatus::OutputOverrun)
        text += "stream decodes to more than " + std::to_string(capacity > 0 ? capacity : LargestOutput) + " bytes";
    else
        text += depackStatusText(r.status);
    return text + " at input offset " + std::to_string(r.inputOffset);
}

bool parseCount(const char* text, std::size_t& n) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v == 0 || v > LargestOutput) return false;
    n = static_cast<std::size_t>(v);
    return true;
}

enum class Form { Raw, Image, Text, Check };

struct Options {
    Form form = Form::Raw;
    int width = 0, height = 0;
    std::size_t size = 0;
    std::vector<std::string> files;
};

// Returns 0 to go on, 1 on a usage error, 2 after --help.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 2;
        } else if (a == "--image" && hasValue) {
            o.form = Form::Image;
            if (!parseSize(argv[++i], o.width, o.height)) return fail(std::string("--image takes WxH, not '") + argv[i] + "'");
        } else if (a == "--text") {
            o.form = Form::Text;
        } else if (a == "--check") {
            o.form = Form::Check;
        } else if (a == "--size" && hasValue) {
            if (!parseCount(argv[++i], o.size)) return fail(std::string("--size takes a byte count, not '") + argv[i] + "'");
        } else if (!a.empty() && a[0] == '-') {
            return fail("unknown option '" + a + "' (see --help)");
        } else {
            o.files.push_back(a);
        }
    }
    const std::size_t needed = o.form == Form::Check ? 1 : 2;
    if (o.files.size() != needed) return fail(needed == 1 ? "--check needs IN.PAK (see --help)" : "needs IN.PAK and OUT (see --help)");
    if (o.size > 0 && (o.form == Form::Image || o.form == Form::Text)) return fail("--size goes with the raw and --check forms");
    return 0;
}

int writeImage(const Options& o, const Decoded& d) {
    const std::size_t pixels = static_cast<std::size_t>(o.width) * static_cast<std::size_t>(o.height);
    if (d.result.written < pixels * 2)
        std::fprintf(stderr, "lantern-unpack: %s: decodes to %zu bytes, %dx%d needs %zu; the rest shows black\n",
                     o.files[0].c_str(), d.result.written, o.width, o.height, pixels * 2);
    const std::vector<Rgb565> screen = screenPixels(d.bytes.data(), pixels);
    std::string error;
    if (!writePngRgb565(o.files[1], screen.data(), o.width, o.height, error)) return fail(error);
    return 0;
}

int writeText(const Options& o, const Decoded& d) {
    std::size_t unknown = 0, hidden = 0;
    const std::string text = inviteTextToUtf8(d.bytes.data(), d.result.written, unknown, hidden);
    if (unknown > 0)
        std::fprintf(stderr, "lantern-unpack: %s: %zu bytes without a Mazovia letter written as U+FFFD\n",
                     o.files[0].c_str(), unknown);
    if (hidden > 0)
        std::fprintf(stderr, "lantern-unpack: %s: dropped %zu bytes that stand behind a zero byte and never show\n",
                     o.files[0].c_str(), hidden);
    if (!writeFile(o.files[1], text.data(), text.size())) return fail(o.files[1] + ": cannot write: " + std::strerror(errno));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (int r = parseOptions(argc, argv, o)) return r == 2 ? 0 : 1;
    const std::string& in = o.files[0];

    Bytes packed;
    if (!readFile(in, packed)) return fail(in + ": cannot read: " + std::strerror(errno));
    std::size_t capacity = o.size;
    if (o.form == Form::Image) capacity = static_cast<std::size_t>(o.width) * static_cast<std::size_t>(o.height) * 2;
    if (o.form == Form::Text) capacity = InviteTextSize;

    const Decoded d = decode(packed, capacity);
    if (!d.result.ok()) return fail(faultText(in, d.result, capacity));

    switch (o.form) {
        case Form::Check: {
            std::printf("%s: well-formed, decodes to %zu bytes", in.c_str(), d.result.written);
            if (d.result.inputOffset < packed.size())
                std::printf(", %zu bytes after the end marker", packed.size() - d.result.inputOffset);
            std::printf("\n");
            return 0;
        }
        case Form::Image: return writeImage(o, d);
        case Form::Text: return writeText(o, d);
        case Form::Raw: break;
    }
    if (!writeFile(o.files[1], d.bytes.data(), d.result.written))
        return fail(o.files[1] + ": cannot write: " + std::strerror(errno));
    return 0;
}
