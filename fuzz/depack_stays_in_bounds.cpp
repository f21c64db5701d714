// Any bytes as a stream, into an output of any size up to the largest picture: the decoder must stay inside
// both exact-size buffers (the sanitizers watch), report a written count within the output and do the same on
// a second run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "output_size.h"
#include "resources/depack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t outputSize = fuzzOutputSize(data);
    std::vector<std::uint8_t> first(data + 3, data + size), second = first;
    std::vector<std::uint8_t> out1(outputSize), out2(outputSize);
    const DepackResult a = depack(first.data(), first.size(), out1.data(), out1.size());
    const DepackResult b = depack(second.data(), second.size(), out2.data(), out2.size());
    if (a.written > outputSize || a.inputOffset > size - 3) std::abort();
    if (a.status != b.status || a.written != b.written || a.inputOffset != b.inputOffset || out1 != out2) std::abort();
    return 0;
}
