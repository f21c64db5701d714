// lantern-make's checks for the studio page: the build tools it runs, compiled to WebAssembly with their mains
// renamed, run on the maker's file in memory. Each run gives back the lines the tool prints (FILE:LINE:COLUMN:
// error|warning|note: ..., or FILE: ... for the whole file), which the page sets beside the lines they are about,
// and the file it writes (a packed picture, DATA's credits).
#include <emscripten/bind.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser_png.h"
#include "formats/pictures.h"

int lanternPackMain(int argc, char** argv);
int lanternCreditsMain(int argc, char** argv);
int lanternUnpackMain(int argc, char** argv);
int lanternOwnModuleMain(int argc, char** argv);

namespace {

using emscripten::val;

constexpr const char* Messages = "/studio/messages";
constexpr const char* Printed = "/studio/printed";
constexpr const char* Output = "/studio/output";

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a tool as lantern-make's build runs it: `args` one a line, OUT standing for the file it writes; the file
// `path` holds `bytes`. Gives { status, messages, printed, output } (messages: its standard error, printed: its
// standard output, output: the bytes written, or null). lantern-own-module needs Module.openmpt set first.
val runBuildTool(const std::string& name, const std::string& args, const std::string& path, const std::string& bytes) {
    int (*main)(int, char**) = name == "lantern-pack"       ? lanternPackMain
                               : name == "lantern-credits"    ? lanternCreditsMain
                               : name == "lantern-unpack"     ? lanternUnpackMain
                               : name == "lantern-own-module" ? lanternOwnModuleMain
                                                              : nullptr;
    val result = val::object();
    if (main == nullptr) return result;
    umask(022);  // as a shell sets it: the runtime's own mask (0777) leaves a written file unreadable
    std::filesystem::create_directories("/studio");
    writeFile(path, bytes);
    std::remove(Output);
    std::vector<std::string> words = {name};
    for (std::size_t at = 0; at <= args.size();) {
        std::size_t end = args.find('\n', at);
        if (end == std::string::npos) end = args.size();
        const std::string word = args.substr(at, end - at);
        words.push_back(word == "OUT" ? Output : word);
        at = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::freopen(Messages, "w", stderr);
    std::freopen(Printed, "w", stdout);
    result.set("status", main(static_cast<int>(words.size()), argv.data()));
    std::fflush(stderr);
    std::fflush(stdout);
    result.set("messages", readFile(Messages));
    result.set("printed", readFile(Printed));
    if (std::filesystem::exists(Output)) {
        const std::string out = readFile(Output);
        result.set("output", val::global("Uint8Array").new_(emscripten::typed_memory_view(out.size(), out.data())));
    } else {
        result.set("output", val::null());
    }
    return result;
}

// The pixels the page decoded for a picture file, before lantern-pack reads it; width 0 when it could not.
void setPicture(const std::string& path, int width, int height, const std::string& rgba, bool reducedFrom16Bits) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(rgba.begin(), rgba.end());
    image.reducedFrom16Bits = reducedFrom16Bits;
    setDecodedPicture(path, std::move(image));
}

// The photo of the tour that shows PHTn (photos 4 and 5 show each other's), 0 for a picture that is no photo.
int photoShowing(const PictureFile& picture) {
    for (int photo = 1; photo <= PhotoCount; ++photo)
        if (&photoFile(FileOfPhoto[photo - 1]) == &picture) return photo;
    return 0;
}

// The picture table: name, size and colour key of each picture the program shows, and the photo it is.
val pictureTable() {
    val list = val::array();
    for (const PictureFile& p : Pictures) {
        val picture = val::object();
        picture.set("photo", photoShowing(p));
        picture.set("name", std::string(p.name));
        picture.set("width", p.width);
        picture.set("height", p.height);
        picture.set("key", std::string(!p.key ? "" : *p.key == ColourKey::Green ? "green" : "black"));
        list.call<void>("push", picture);
    }
    return list;
}

}  // namespace

EMSCRIPTEN_BINDINGS(studio_checks) {
    emscripten::function("runTool", &runBuildTool);
    emscripten::function("setPicture", &setPicture);
    emscripten::function("pictureTable", &pictureTable);
}
