// lantern-paint: paints every picture of the data set from scratch and writes them as PNG sources.
// The output is the same on every run: all randomness comes from fixed seeds.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../tools/tool_files.h"
#include "formats/captions.h"
#include "formats/pictures.h"
#include "lettering.h"
#include "output.h"
#include "photos.h"
#include "screens.h"
#include "windows/screen_places.h"

namespace {

using namespace gfx;

// Paints a fixed list of pictures, reduces each to screen steps and writes it as a marked PNG,
// leaving alone a file that was edited since. The command line is read first, then the pictures
// are handled one by one in list order. The reduced pictures are also kept in memory, in the same
// order as the list, and the optional previews are composed from them and not from the files on
// disk. The order of the list therefore matters: the photos come last, in the order they are
// shown.
struct Picture {
    const char* name;
    std::function<Canvas()> paint;
    Key key;
};

// PHT4 holds the photo shown fifth (the stop) and PHT5 the one shown fourth (the billboard).
std::vector<Picture> pictures() {
    std::vector<Picture> list = {
        {"LTN", paintLogo, Key::Black},
        {"LP", paintLoading, Key::Black},
        {"LB", paintBlock, Key::Black},
        {"MAINPAGE", paintMainPage, Key::Black},
        {"PANEL", paintPanel, Key::Black},
        {"LOGOSIK", paintSmallLogo, Key::Black},
        {"AR_R", [] { return paintArrow(true); }, Key::Green},
        {"AR_L", [] { return paintArrow(false); }, Key::Green},
    };
    // The file name comes through FileOfPhoto while the list keeps the shown order. The number is
    // captured by value, so each function keeps its own after the loop moves on.
    for (int shown = 1; shown <= PhotoCount; ++shown)
        list.push_back({photoFile(FileOfPhoto[shown - 1]).name, [shown] { return paintPhoto(shown); }, Key::Black});
    return list;
}

// The screen as the program would compose it, for looking at the set together.
struct Screen {
    int width = 640, height = 480;
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(640 * 480 * 3, 0);

    // Leaves out see-through pixels and those showing as `key` (an RGB565 value, or -1 for none).
    void blit(const Levels& img, int x0, int y0, int key, int alpha = 256) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                int sx = x0 + x, sy = y0 + y;
                // Clips pixel by pixel, so a picture may hang over any edge of the screen.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                const std::uint8_t* s = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
                // A key of -1 matches nothing, because shownRgb565 gives 0 to 65535.
                if (s[3] == 0 || shownRgb565(s) == key) continue;
                std::uint8_t* d = &rgb[(static_cast<size_t>(sy) * width + sx) * 3];
                // An alpha of 256 copies the source exactly. At 250, a 200 over a 100 becomes
                // (50000 + 600) >> 8 = 197.
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<std::uint8_t>((s[k] * alpha + d[k] * (256 - alpha)) >> 8);
            }
    }

    // White text with a black shadow 2 left and 2 down, one 8-pixel cell a letter.
    void text(int x, int y, const std::string& utf8) {
        std::u32string chars = decodeUtf8(utf8);
        // The shadow of the whole string is drawn before any white, so no letter's shadow darkens
        // its neighbour.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < chars.size(); ++i) {
                Bits b = layoutText(std::u32string_view(&chars[i], 1));
                // The row above y holds the accents, so the tops of plain capitals land on y
                // itself.
                int ox = x + static_cast<int>(i) * 8 - (pass == 0 ? 2 : 0), oy = y - 1 + (pass == 0 ? 2 : 0);
                // 247 is what shownRedBlue makes of the top step, 30: 240 | 7.
                std::uint8_t v = pass == 0 ? 0 : 247;
                for (int gy = 0; gy < b.h; ++gy)
                    for (int gx = 0; gx < b.w; ++gx)
                        if (b.at(gx, gy) && ox + gx >= 0 && ox + gx < width && oy + gy >= 0 && oy + gy < height)
                            std::memset(&rgb[(static_cast<size_t>(oy + gy) * width + ox + gx) * 3], v, 3);
            }
    }
};

#ifndef LANTERN_CAPTIONS_FILE
// Must be a string literal, since usage joins it into its help text.
#define LANTERN_CAPTIONS_FILE "assets/text/captions.txt"  // from the top of the repository
#endif

// The photo window's captions, from the same source the program's table is made from.
bool readCaptions(const std::string& path, std::vector<captions::Caption>& out, std::string& error) {
    std::string source;
    if (!readWholeFile(path, source, LargestTextSource, error)) return false;
    std::vector<captions::Problem> problems;
    out = captions::parse(source, problems);
    // Any problem refuses the whole file, but only the first is reported.
    if (!problems.empty()) {
        error = path + ":" + std::to_string(problems[0].line) + ": " + problems[0].message;
        return false;
    }
    // writePreviews indexes the captions by photo number without a check, so a wrong count has to
    // stop here.
    if (out.size() != captions::Count) {
        error = path + ": " + std::to_string(out.size()) + " captions, not " + std::to_string(captions::Count);
        return false;
    }
    return true;
}

// Previews get no mark and no check for edits, unlike the picture sources.
bool writeScreen(const std::string& path, const Screen& s, std::string& error) {
    std::vector<std::uint8_t> png;
    if (!encodeRows(s.width, s.height, PNG_FORMAT_RGB, s.rgb, png, error)) {
        error = path + ": " + error;
        return false;
    }
    return writeWholeFile(path, png.data(), png.size(), error);
}

// Loading screen at its end, a text page, and each photo as the photo window shows it.
bool writePreviews(const std::string& dir, const std::vector<Picture>& list, const std::vector<Levels>& img,
                   const std::vector<captions::Caption>& captions, std::string& error) {
    auto get = [&](const char* name) -> const Levels& {
        // Relies on list and img running in parallel. The search stops at the last entry at the
        // latest, so the list must not be empty.
        size_t i = 0;
        while (i + 1 < list.size() && std::strcmp(list[i].name, name) != 0) ++i;
        return img[i];
    };
    Screen loading;
    loading.blit(get("LTN"), 0, 0, -1);
    Levels lp = get("LP");
    // Shortening the copy makes blit draw just the top 35 rows; the pixel data can stay, as rows
    // are addressed by width alone.
    lp.height = 35;
    loading.blit(lp, LoadingPlate.x, LoadingPlate.y, 0, 250);
    for (int i = 0; i < ProgressBlocks; ++i)
        loading.blit(get("LB"), progressBlockPlace(i).x, progressBlockPlace(i).y, -1);
    if (!writeScreen(dir + "/loading.png", loading, error)) return false;

    Screen page;
    page.blit(get("MAINPAGE"), 0, 0, -1);
    page.blit(get("PANEL"), PanelPlace.x, PanelPlace.y, 0);
    // Every seventh line is blank, to part the paragraphs. The sentence has 86 letters, 688
    // pixels, so its end is clipped at the right edge.
    for (int line = 0; line < 49; ++line)
        page.text(4, 80 + line * 8,
                  line % 7 == 6
                      ? ""
                      : "Zapraszamy na party lANtERn'99! Konkursy: demo, intro, muzyka, grafika. Wpisowe 20 zł.");
    page.text(StatusLine.x, StatusLine.y, "Page 1 of 12");
    if (!writeScreen(dir + "/page.png", page, error)) return false;

    for (int n = 0; n < PhotoCount; ++n) {
        Screen s;
        s.blit(get("MAINPAGE"), 0, 0, -1);
        s.blit(get("PANEL"), PanelPlace.x, PanelPlace.y, 0);
        // 1920 is how pure green at step 30 shows: shownGreen gives 243, and (243 >> 2) * 32 =
        // 1920. quantize moves opaque pixels off that value by setting blue to step 1, which shows
        // as 1921.
        s.blit(get("AR_R"), PrevArrowPlace.x, PrevArrowPlace.y, 1920);
        s.blit(get("AR_L"), NextArrowPlace.x, NextArrowPlace.y, 1920);
        s.blit(img[list.size() - PhotoCount + n], PhotoPlace.x, PhotoPlace.y, -1);  // the list's last, as shown
        s.text(captions[n].x, captions[n].y, captions[n].text);
        s.text(StatusLine.x, StatusLine.y, "Photo " + std::to_string(n + 1) + " of " + std::to_string(PhotoCount));
        if (!writeScreen(dir + "/photo" + std::to_string(n + 1) + ".png", s, error)) return false;
    }
    return true;
}

void usage(FILE* to) {
    std::fprintf(to,
                 "Usage: lantern-paint [--out DIR] [--preview DIR] [--captions FILE] [--overwrite-edited]\n"
                 "Paints the pictures of the data set and writes them as PNG sources.\n"
                 "  --out DIR           where the PNG sources go (default: current directory)\n"
                 "  --preview DIR       also write screen composites (loading, a text page, each photo with its\n"
                 "                      caption), drawn in the painter's own lettering\n"
                 "  --captions FILE     the captions for the previews (default: " LANTERN_CAPTIONS_FILE ")\n"
                 "  --overwrite-edited  also repaint the pictures changed since they were painted; without it\n"
                 "                      each is named and left as it is\n"
                 "  --help              show this help\n");
}

// Returns 0 when done, 1 when encoding, writing or a preview fails, and 2 for a bad option. A
// picture left alone because it was edited does not change the result.
int paint(int argc, char** argv) {
    std::string out = ".", preview, captionFile = LANTERN_CAPTIONS_FILE;
    bool overwriteEdited = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (a == "--overwrite-edited") {
            overwriteEdited = true;
            continue;
        }
        // An option given last, without its value, falls through to the error below. When one is
        // repeated, the last value wins.
        if ((a == "--out" || a == "--preview" || a == "--captions") && i + 1 < argc) {
            (a == "--out" ? out : a == "--preview" ? preview : captionFile) = argv[++i];
            continue;
        }
        std::fprintf(stderr, "lantern-paint: unknown or incomplete option '%s' (try --help)\n", a.c_str());
        return 2;
    }
    std::vector<Picture> list = pictures();
    std::vector<Levels> done;
    std::string error;
    for (const Picture& p : list) {
        // Kept before any skip, so that done stays in step with list and the previews show the new
        // painting even where the edited file remains.
        done.push_back(quantize(p.paint(), p.key));
        const std::string path = out + "/" + p.name + ".png";
        std::vector<std::uint8_t> png;
        if (!encodePng(done.back(), png, error)) {
            std::fprintf(stderr, "lantern-paint: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        // Compares the bytes without a mark, because existingPicture strips the mark from the file
        // on disk first. The mark is added only afterwards.
        if (!overwriteEdited && existingPicture(path, png) == Existing::Edited) {
            std::fprintf(stderr, "lantern-paint: %s was changed since it was painted; left as it is "
                                 "(--overwrite-edited repaints it)\n", path.c_str());
            continue;
        }
        const std::vector<std::uint8_t> marked = withMark(png);
        // The first failure ends the run; pictures written before it stay on disk.
        if (!writeWholeFile(path, marked.data(), marked.size(), error)) {
            std::fprintf(stderr, "lantern-paint: %s\n", error.c_str());
            return 1;
        }
    }
    std::vector<captions::Caption> captions;
    // The captions are read only when a preview is asked for, so painting alone works without that
    // file.
    if (!preview.empty() && !(readCaptions(captionFile, captions, error) && writePreviews(preview, list, done, captions, error))) {
        std::fprintf(stderr, "lantern-paint: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runTool("lantern-paint", [&] { return paint(argc, argv); });
}
