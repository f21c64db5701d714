// Any file as DATA\INVITE.PAK: the text loader fails or loads, leaves the text all zero when it refuses the
// stream, and never reads or writes out of bounds or leaks (the sanitizers watch).
#include <cstdint>

#include <memory>

#include "resources/loaders.h"
#include "data_root.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFuzzRoot("text", "DATA");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFuzzFile("DATA/INVITE.PAK", data, size);
    std::unique_ptr<std::uint8_t[]> text;
    const Failure failure = loadInviteText(fuzzData(), text);
    if (text == nullptr) std::abort();  // the file exists, so the buffer must have been allocated
    // a refused stream leaves no half text behind
    if (failure)
        for (std::size_t k = 0; k < InviteTextSize; ++k)
            if (text[k] != 0) std::abort();
    return 0;
}
