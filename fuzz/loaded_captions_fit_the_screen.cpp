// Any file as DATA\CAPTIONS.TXT and as DATA\CREDITS.TXT: the show either refuses it (a failure, the built-in
// captions or lines kept) or takes nine captions that are drawn whole on the screen, above the bottom
// panel and within the caption buffer, and three credit lines of at most 79 characters; never out of bounds and
// never a leak (the sanitizers watch).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/captions.h"
#include "formats/credit_lines.h"
#include "resources/loaders.h"
#include "data_root.h"
#include "display/console.h"
#include "formats/captions.h"
#include "formats/credit_lines.h"
#include "headless/headless.h"
#include "resources/loaders.h"

namespace {

const Caption BuiltIn[captions::Count] = {{"a", 10, 10}, {"b", 10, 10}, {"c", 10, 10}, {"d", 10, 10}, {"e", 10, 10},
                                          {"f", 10, 10}, {"g", 10, 10}, {"h", 10, 10}, {"i", 10, 10}};
const char* const Fallback[credit_lines::Count] = {"x\n", "y\n", "z\n"};

bool fits(const Caption& c) {
    const std::size_t length = std::strlen(c.text);  // Mazovia: a byte a cell
    return length >= 1 && length <= captions::LongestCaption && c.x >= 2 &&
           c.x + captions::CellWidth * static_cast<int>(length) <= captions::ScreenWidth &&
           c.y + captions::CellHeight <= captions::PanelTop;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFuzzRoot("captions", "DATA");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFuzzFile("DATA/CAPTIONS.TXT", data, size);
    writeFuzzFile("DATA/CREDITS.TXT", data, size);
    const DataFolder folder = fuzzData();
    PhotoCaptions captions;
    const bool refused = bool(loadCaptions(folder, BuiltIn, captions));
    if (refused != (captions.table == BuiltIn)) std::abort();  // the built-in ones exactly when refused
    if (!refused)
        for (std::size_t k = 0; k < captions::Count; ++k)
            if (!fits(captions.table[k])) std::abort();

    std::vector<std::string> lines;
    const Failure failure = loadCredits(folder, Fallback, lines);
    if (lines.size() != credit_lines::Count) std::abort();
    if (failure && lines[0] != Fallback[0]) std::abort();  // what is refused is never printed
    for (const std::string& line : lines)
        if (captions::cells(line) > credit_lines::Longest + 1 || line.back() != '\n') std::abort();
    return 0;
}
