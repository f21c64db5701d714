// The decoder of PackedStream, the compressed format of every data file except the music.
//
// A stream is one plain first byte, then codes whose control bits come from tag bytes interleaved with
// the data bytes: a tag byte is taken from the input exactly when a bit is needed and the previous tag
// is used up. Each bit read shifts the tag byte left in the input buffer, so decoding alters the input
// and a buffer can be decoded once. The format is described in docs/pak-format.md.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DepackStatus {
    Ok,
    InputTruncated,       // the input ended before the end marker
    OutputOverrun,        // the stream decodes to more bytes than the output holds
    BadDistance,          // a copy from distance 0 or from before the first output byte
    RepeatWithoutOffset,  // a repeat of the last offset before any code set one
};

struct DepackResult {
    DepackStatus status = DepackStatus::Ok;
    std::size_t written = 0;      // bytes written, counting the first byte
    std::size_t inputOffset = 0;  // input bytes consumed when decoding stopped: the stream's length, or where it broke
    bool ok() const { return status == DepackStatus::Ok; }
};

// A short English phrase for a status ("input ends before the end marker", ...).
const char* depackStatusText(DepackStatus status);

// Decodes the stream in input[0, inputSize) into output[0, outputSize). Never reads or writes outside the
// two buffers; on a fault it stops and leaves the bytes written so far. Output past `written` is untouched.
DepackResult depack(std::uint8_t* input, std::size_t inputSize, std::uint8_t* output, std::size_t outputSize);

// The byte and bit reads of the decoder. Past the end of the input every read yields 0 and the position
// keeps counting, so a whole code can be read before one check tells whether the input sufficed.
class PackedReader {
public:
    PackedReader(std::uint8_t* input, std::size_t size) : begin_(input), next_(input), end_(input + size) {}

    std::uint8_t readByte() {
        std::uint8_t b = next_ < end_ ? *next_ : 0;
        ++next_;
        return b;
    }

    // The next bit of the tag byte, most significant first; fetches a new tag byte when none is left.
    unsigned readBit() {
        if (bitsLeft_ == 0) fetchTag();
        --bitsLeft_;
        unsigned bit = tag_ >> 7;
        tag_ = static_cast<std::uint8_t>(tag_ << 1);
        return bit;
    }

    // Pairs of (value bit, continuation bit) onto v = 1; the smallest value is 2. Saturates far above any
    // length or distance a buffer can hold, so a hostile stream cannot overflow it.
    std::uint32_t readGamma() {
        std::uint32_t v = 1;
        do {
            v = v < 0x40000000u ? (v << 1) | readBit() : (readBit(), 0x7FFFFFFFu);
        } while (readBit());
        return v;
    }

    bool overran() const { return next_ > end_; }
    std::size_t consumed() const {
        return static_cast<std::size_t>((next_ < end_ ? next_ : end_) - begin_);
    }

    // Stores the current tag byte, shifted by the bits already read, back into the input.
    void finish() {
        if (tagAt_ != nullptr && tagAt_ < end_) *tagAt_ = tag_;
    }

private:
    void fetchTag() {
        if (tagAt_ != nullptr && tagAt_ < end_) *tagAt_ = 0;  // all eight bits were shifted out
        tagAt_ = next_;
        tag_ = readByte();
        bitsLeft_ = 8;
    }

    std::uint8_t* begin_;
    std::uint8_t* next_;
    std::uint8_t* end_;
    std::uint8_t* tagAt_ = nullptr;
    std::uint8_t tag_ = 0;
    unsigned bitsLeft_ = 0;
};
