// The decoder fuzzers' input: three bytes choose the output size, up to the largest picture, then the stream.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t LargestPictureBytes = 640 * 480 * 2;

inline std::size_t fuzzOutputSize(const std::uint8_t* data) {
    const std::size_t claim = data[0] | (data[1] << 8) | (static_cast<std::size_t>(data[2]) << 16);
    return claim % (LargestPictureBytes + 1);
}
