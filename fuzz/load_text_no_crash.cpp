// Any file as DATA\INVITE.PAK: the text loader reports or loads, leaves InviteText all zero when it refuses
// the stream, and never reads or writes out of bounds or leaks (the sanitizers watch).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/console.h"
#include "display/headless.h"
#include "resources/datapath.h"
#include "resources/loaders.h"

namespace {

std::string root;

void removeRoot() { std::filesystem::remove_all(root); }

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/lantern-fuzz-text-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    root = folder;
    std::filesystem::create_directories(root + "/DATA");
    std::atexit(removeRoot);
    setDataRoot(root);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();  // the loader's error lines
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFile(root + "/DATA/INVITE.PAK", data, size);
    HeadlessDisplay display;
    Console console(display);
    console.open(640, 480, VIRTUAL16);
    loadInviteText(console);
    if (InviteText == nullptr) std::abort();  // the file exists, so the buffer must have been allocated
    // a refused stream leaves no half text behind
    if (!console.isValid())
        for (std::size_t k = 0; k < InviteTextSize; ++k)
            if (InviteText[k] != 0) std::abort();
    freeInviteText();
    return 0;
}
