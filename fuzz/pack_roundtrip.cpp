// Any non-empty input packs into a stream that decodes back to exactly the input and uses all of it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/pack.h"
#include "resources/depack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> packed = pack(data, size);
    std::vector<std::uint8_t> out(size);
    const DepackResult r = depack(packed.data(), packed.size(), out.data(), out.size());
    if (!r.ok() || r.written != size || r.inputOffset != packed.size()) std::abort();
    if (!std::equal(out.begin(), out.end(), data)) std::abort();
    return 0;
}
