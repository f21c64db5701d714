// The encoder of PackedStream: the inverse of depack, for the maker's tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes codes in the order the decoder reads them: each tag byte is reserved at the spot where the
// decoder will fetch it, that is, when a bit is written and the previous tag byte is full.
// The caller keeps every code legal (lengths and distances within what the format and the bytes
// already produced allow).
class PackedWriter {
public:
    explicit PackedWriter(std::uint8_t firstByte) { out_.push_back(firstByte); }

    void literal(std::uint8_t byte);
    // distance 1..127, length 2 or 3
    void shortMatch(std::size_t distance, std::size_t length);
    // distance >= 1; length at least 2 more than the band's bonus (see docs/pak-format.md)
    void gammaMatch(std::size_t distance, std::size_t length);
    // length >= 2, at the last offset
    void repeatMatch(std::size_t length);
    // distance 1..15 copies one byte; 0 writes a zero byte
    void nearByte(unsigned distance);
    void end();

    // Raw pieces, for building streams the codes above would refuse.
    void putBit(unsigned bit);
    void putByte(std::uint8_t byte) { out_.push_back(byte); }
    void putGamma(std::uint32_t value);  // value >= 2

    const std::vector<std::uint8_t>& bytes() const { return out_; }

private:
    std::vector<std::uint8_t> out_;
    std::size_t tagAt_ = 0;
    unsigned bitsLeft_ = 0;
};

// The smallest stream the parser finds for data: an optimal parse over the format's bit costs with the
// last offset as part of the state. Every non-empty input round-trips through depack; an empty input
// gives an empty result, as no stream decodes to nothing.
std::vector<std::uint8_t> pack(const std::uint8_t* data, std::size_t size);
inline std::vector<std::uint8_t> pack(const std::vector<std::uint8_t>& data) { return pack(data.data(), data.size()); }
