// Any file as DATA\INVITE.PAK: the text loader reports or loads, leaves InviteText all zero when it refuses
// the stream, and never reads or writes out of bounds or leaks (the sanitizers watch).
#include <cstdint>

#include "display/console.h"
#include "headless/headless.h"
#include "resources/loaders.h"
#include "data_root.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFuzzRoot("text", "DATA");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFuzzFile("DATA/INVITE.PAK", data, size);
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
