// lantern-pack: makes the packed DATA files from a maker's sources: a PNG picture, the UTF-8 invitation
// text, or any file as it is; and the checked captions and site lines DATA holds as UTF-8.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/captions.h"
#include "formats/image_convert.h"
#include "formats/pack.h"
#include "formats/png_file.h"
#include "formats/site_text.h"
#include "formats/text_pages.h"
#include "resources/depack.h"
#include "tool_files.h"

namespace {

// Turns one source into one output, choosing the route from the options and from what the input
// is. packTool() checks the output path first; a captions or site source is then checked and
// written unpacked, while a picture, a text or raw bytes become one plain buffer that is packed.
// The converters print notes about the maker's source themselves, and other failures travel in an
// error string that packTool() reports. The packed stream is decoded again and compared before it
// is written, so writing the output is the last step that can fail.
void usage(std::FILE* out) {
    std::fputs("Usage: lantern-pack [options] IN OUT.PAK\n"
               "Packs IN into a PAK stream (OUT.PAK may be - for standard output). By what IN is:\n"
               "  a PNG  a picture of at most 640x480 (16-bit channels reduced to 8), as ARGB1555 words for the loader;\n"
               "         alpha 1 to 254 is drawn opaque, with a warning\n"
               "  *.txt  the UTF-8 invitation text, as Mazovia pages (a form feed ends a page); every problem is\n"
               "         named with its page, line and column, and nothing is written until all are gone; a file\n"
               "         that is not UTF-8 or ends its lines with CR alone is named once (a BOM is left out)\n"
               "  other  refused, unless --raw is given\n"
               "  --key black|green  the picture is drawn with a colour key (the panel and the loading picture:\n"
               "                     black 0x0000; the arrows: pure green 0x03E0): alpha 0 becomes the key and no\n"
               "                     opaque pixel lands on it. Without --key alpha 0 shows black, with a warning.\n"
               "  --size WxH         refuse a picture of another size\n"
               "  --raw              pack IN as it is, whatever it holds\n"
               "  --captions         IN is the photo captions (text/captions.txt): check them and write OUT, DATA's\n"
               "                     CAPTIONS.TXT (UTF-8, not packed)\n"
               "  --site             IN is the site's title and description (text/site.txt): check them and write\n"
               "                     OUT, DATA's SITE.TXT (UTF-8, not packed)\n"
               "  -q, --quiet        no summary line (warnings are still shown)\n"
               "  -h, --help         show this help\n"
               "The output is written whole or not at all; an output that is the input, a directory, a pipe or a\n"
               "device other than /dev/null is refused.\n",
               out);
}

constexpr Tool tool{"lantern-pack"};


// Just s is folded to lower case, so the suffix must be given in lower case: PHOTO.PNG matches
// ".png". The length test keeps s.size() - n from wrapping round, and the cast is there because
// tolower() is undefined for negative values.
bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + k])) != suffix[k]) return false;
    return true;
}

struct Options {
    std::string in, out;
    // Empty when --key was not given, which differs from black: transparent pixels then bring a
    // warning.
    std::optional<ColourKey> key;
    // Zero means no --size was given; packTool() tests width > 0 for that.
    int width = 0, height = 0;
    bool raw = false, quiet = false;
    bool captions = false, site = false;  // a checked UTF-8 source, written as DATA holds it
};

// Returns 0 to go on, -1 after --help, else the exit code of a usage error.
int parseOptions(int argc, char** argv, Options& o) {
    // File names may stand anywhere among the options; their order alone tells IN from OUT.
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value is matched only when one follows, so argv[++i] stays within
        // the arguments.
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return -1;
        } else if (a == "--raw") {
            o.raw = true;
        } else if (a == "--captions") {
            o.captions = true;
        } else if (a == "--site") {
            o.site = true;
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "--key" && hasValue) {
            const std::string k = argv[++i];
            if (k != "black" && k != "green") return tool.usageError("--key takes black or green, not '" + k + "'");
            o.key = k == "green" ? ColourKey::Green : ColourKey::Black;
        } else if (a == "--size" && hasValue) {
            // The increment happens in the condition, so argv[i] in the message is already the
            // refused value.
            if (!parseSize(argv[++i], LargestPictureWidth, LargestPictureHeight, o.width, o.height))
                return tool.usageError(std::string("--size takes WxH up to 640x480, not '") + argv[i] + "'");
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return tool.usageError("unknown option '" + a + "' (see --help)");
        } else {
            // A lone - lands here too, as a file name, and so does an empty argument.
            files.push_back(a);
        }
    }
    if (files.size() != 2) return tool.usageError("needs IN and OUT.PAK (see --help)");
    // The bools add up as integers, so a sum above 1 means two of the modes were given together.
    if (o.captions + o.site + o.raw > 1 || ((o.captions || o.site) && (o.key || o.width > 0)))
        return tool.usageError("--captions, --site and --raw each take IN alone, without --key or --size");
    o.in = files[0];
    o.out = files[1];
    return 0;
}

// Notes and warnings about a picture name the file alone: FILE: note|warning: ...
void pictureNote(const std::string& file, const char* kind, std::size_t count, const char* one, const char* many,
                 const char* rest) {
    // Callers pass their counts without testing them; zero prints nothing. A count of 1 gives
    // "pic.png: note: 1 opaque pixel moved one step off the colour key".
    if (count == 0) return;
    std::fprintf(stderr, "%s: %s: %zu %s%s\n", file.c_str(), kind, count, count == 1 ? one : many, rest);
}

bool pictureSource(const Options& o, Bytes& plain, std::string& error) {
    RgbaImage image;
    // The size goes to the reader, so a picture of the wrong size fails before it is converted or
    // any note is printed.
    if (!readPng(o.in, image, error, o.width, o.height)) return false;
    if (image.reducedFrom16Bits) std::fprintf(stderr, "%s: note: 16 bits a channel, reduced to 8\n", o.in.c_str());
    ImageWords words = convertImage(image, o.key);
    pictureNote(o.in, "note", words.movedOffKey, "opaque pixel", "opaque pixels", " moved one step off the colour key");
    pictureNote(o.in, "warning", words.partlyTransparent, "partly transparent pixel", "partly transparent pixels",
                " (alpha 1 to 254) will show opaque");
    // With a key, transparent pixels become the key as asked, so they are worth a warning only
    // without one.
    if (!o.key)
        pictureNote(o.in, "warning", words.transparent, "transparent pixel", "transparent pixels",
                    " will show black: without --key the picture is drawn whole");
    plain = std::move(words.bytes);
    return true;
}

// Every note in line order, in the one form editors jump to: FILE:LINE:COLUMN: error|warning: page N: ...
void printNotes(const std::string& file, const InviteTextBytes& text) {
    struct Note {
        // Points into the error and warning lists of the text, which must stay unchanged while the
        // notes are in use.
        const TextNote* note;
        const char* kind;
    };
    std::vector<Note> notes;
    for (const TextNote& e : text.errors) notes.push_back({&e, "error"});
    for (const TextNote& w : text.warnings) notes.push_back({&w, "warning"});
    // Errors were added first and the sort is stable, so an error and a warning at the same line
    // and column come out with the error first.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return a.note->line != b.note->line ? a.note->line < b.note->line : a.note->column < b.note->column;
    });
    for (const Note& n : notes)
        std::fprintf(stderr, "%s:%zu:%zu: %s: page %zu: %s\n", file.c_str(), n.note->line, n.note->column, n.kind,
                     n.note->page, n.note->message.c_str());
}

// False when the text has errors; they are printed already.
bool textSource(const Options& o, const Bytes& source, Bytes& plain) {
    // A view of source, not a copy; source has to outlive the conversion.
    std::string_view utf8(reinterpret_cast<const char*>(source.data()), source.size());
    if (!readsAsText(o.in, utf8)) return false;
    InviteTextBytes text = convertInviteText(utf8);
    // Printed before the test below, so warnings show on success as well, --quiet or not.
    printNotes(o.in, text);
    if (!text.ok()) return false;
    plain = std::move(text.bytes);
    return true;
}

// Every problem in line order; the checked lines written as DATA holds them unless there is an error.
template <typename Checked>
int writeChecked(const Options& o, const Checked& checked) {
    // The problems of both checkers can be read as captions::Problem, which lets one template
    // serve captions and site text. They are printed even when the check passes.
    for (const captions::Problem& p : checked.problems) std::fprintf(stderr, "%s\n", captions::describe(o.in, p).c_str());
    if (!checked.ok()) return ToolFailure;
    const std::string text = dataForm(checked);
    std::string error;
    return writeWholeFile(o.out, text.data(), text.size(), {o.in}, error) ? 0 : tool.fail(error);
}

int packTool(int argc, char** argv) {
    Options o;
    // -1 after --help has to become exit code 0, since 0 from parseOptions() already means go on.
    if (int r = parseOptions(argc, argv, o)) return r < 0 ? 0 : r;
    std::string error;
    // Checked before IN is read, so a refused output is reported before any work or notes about
    // the source.
    if (!checkOutputPath(o.out, {o.in}, error)) return tool.fail(error);
    if (o.captions || o.site) {
        std::string source;
        if (!readWholeFile(o.in, source, LargestTextSource, error)) return tool.fail(error);
        // The two checks may return different types, hence a template call in each branch rather
        // than one shared variable.
        return o.captions ? writeChecked(o, captions::check(source)) : writeChecked(o, site_text::check(source));
    }

    Bytes source;
    if (!readWholeFile(o.in, source, LargestInputFile, error)) return tool.fail(error);
    // Content or name is enough, and picture wins over text: a PNG named notes.txt is a picture,
    // and a .png file that does not look like one still goes to the PNG reader for its message.
    const bool picture = !o.raw && (looksLikePng(source) || endsWith(o.in, ".png"));
    const bool text = !o.raw && !picture && endsWith(o.in, ".txt");
    // Has to wait until the kind of input is known, so parseOptions() cannot do it.
    if (!picture && (o.key || o.width > 0)) return tool.usageError("--key and --size apply to PNG pictures only");
    if (!o.raw && !picture && !text)
        return tool.fail(o.in + ": not a PNG picture nor a .txt text; --raw packs its bytes as they are");

    Bytes plain;
    bool ok = true;
    if (picture) {
        // The PNG is read again from its path; source served just to recognise it.
        ok = pictureSource(o, plain, error);
        // what is wrong with the maker's picture, in the form of the text's problems
        const std::string place = o.in + ": ";
        // A message that begins with the file's name is the picture's own trouble: "pic.png: too
        // wide" is printed as "pic.png: error: too wide". Other messages go on to tool.fail()
        // below.
        if (!ok && error.compare(0, place.size(), place) == 0) {
            std::fprintf(stderr, "%serror: %s\n", place.c_str(), error.c_str() + place.size());
            return 1;
        }
    } else if (text) {
        if (!textSource(o, source, plain)) return 1;
    } else {
        plain = std::move(source);
    }
    if (!ok) return tool.fail(error);
    // This also keeps the percentage in the summary from dividing by zero.
    if (plain.empty()) return tool.fail(o.in + ": nothing to pack (no stream decodes to zero bytes)");

    Bytes packed = pack(plain);
    // The stream is checked before it is trusted to a file: decoding alters its input, so on a copy.
    Bytes check = packed, decoded(plain.size());
    DepackResult r = depack(check.data(), check.size(), decoded.data(), decoded.size());
    // The written count is needed beside the comparison: decoded starts out as zeros, so a stream
    // that stopped short would compare equal if the missing tail of plain were zeros.
    if (!r.ok() || r.written != plain.size() || decoded != plain) return tool.fail(o.in + ": internal error: the stream does not decode back");

    if (!writeWholeFile(o.out, packed.data(), packed.size(), {o.in}, error)) return tool.fail(error);
    // With - the stream itself goes to standard output, and a summary line would end up inside it.
    // 1000 bytes packed to 250 show as 25.0%.
    if (!o.quiet && o.out != "-")
        std::printf("%s: %zu bytes packed to %zu (%.1f%%)\n", o.out.c_str(), plain.size(), packed.size(),
                    100.0 * static_cast<double>(packed.size()) / static_cast<double>(plain.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return packTool(argc, argv); });
}
