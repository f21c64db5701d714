// The decoder against the plain one beside the tests: whichever of its paths a stream takes, the output
// buffer, `written`, the status, the offset and the input left behind must all be the reference's.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../tests/reference_depack.h"
#include "output_size.h"
#include "resources/depack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t outputSize = fuzzOutputSize(data);
    std::vector<std::uint8_t> input(data + 3, data + size), expectedInput = input;
    std::vector<std::uint8_t> output(outputSize, 0xA5), expected(outputSize, 0xA5);
    const DepackResult r = depack(input.data(), input.size(), output.data(), output.size());
    const DepackResult e = reference::depack(expectedInput.data(), expectedInput.size(), expected.data(), expected.size());
    if (r.status != e.status || r.written != e.written || r.inputOffset != e.inputOffset) std::abort();
    if (input != expectedInput || output != expected) std::abort();
    return 0;
}
