// The decoder of PackedStream, the compressed format of every data file except the music.
//
// A stream is one plain first byte, then codes whose control bits come from tag bytes interleaved with
// the data bytes: a tag byte is taken from the input exactly when a bit is needed and the previous tag
// is used up. Each bit read shifts the tag byte left in the input buffer, so decoding alters the input
// and a buffer can be decoded once. The format is described in docs/pak-format.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/packed_stream.h"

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
// two buffers; on a fault it stops and leaves the bytes written so far. Of the output past `written`, up to
// 7 bytes may be set to zero (matches are copied in 8-byte blocks); the rest is untouched.
DepackResult depack(std::uint8_t* input, std::size_t inputSize, std::uint8_t* output, std::size_t outputSize);

// The byte and bit reads of the decoder. Past the end of the input every read yields 0 and the position
// keeps counting, so a whole code can be read before one check tells whether the input sufficed.
class PackedReader {
public:
    // Where a decode stands: the next unread byte, the current tag byte's place (null before the first) and its
    // unread bits, at the top.
    struct Cursor {
        std::uint8_t* next;
        std::uint8_t* tagAt;
        std::uint8_t tag;
        unsigned bitsLeft;
    };

    PackedReader(std::uint8_t* input, std::size_t size) : begin_(input), next_(input), end_(input + size) {}

    Cursor cursor() const { return {next_, tagAt_, tag_, bitsLeft_}; }
    void seek(const Cursor& c) {
        next_ = c.next;
        tagAt_ = c.tagAt;
        tag_ = c.tag;
        bitsLeft_ = c.bitsLeft;
    }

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

    // The code that the next bits open: 0 literal (bit 0), 1 gamma match (1 0), 2 short match (1 1 0),
    // 3 near byte (1 1 1). Read at once when the current tag byte holds the whole prefix.
    unsigned readPrefix() {
        if (bitsLeft_ >= 3) {
            const unsigned code = prefixCodes[tag_ >> 5];
            const unsigned used = code == 0 ? 1 : code == 1 ? 2 : 3;
            tag_ = static_cast<std::uint8_t>(tag_ << used);
            bitsLeft_ -= used;
            return code;
        }
        if (!readBit()) return 0;
        if (!readBit()) return 1;
        return 2 + readBit();
    }

    // Pairs of (value bit, continuation bit) onto v = 1; the smallest value is 2. The pairs that lie in the
    // current tag byte are taken at once from a table; the value saturates at 2^31 - 1, far above any length
    // or distance a buffer can hold, so a hostile stream cannot overflow it.
    std::uint32_t readGamma() {
        std::uint32_t v = 1;
        for (;;) {
            const GammaStep step = gammaSteps.steps[bitsLeft_][tag_];
            v = saturate((static_cast<std::uint64_t>(v) << step.pairs) | step.bits);
            tag_ = static_cast<std::uint8_t>(tag_ << (2 * step.pairs));
            bitsLeft_ -= 2 * step.pairs;
            if (step.done) return v;
            // the pair that crosses into the next tag byte
            v = saturate((static_cast<std::uint64_t>(v) << 1) | readBit());
            if (!readBit()) return v;
        }
    }

    // Four bits, most significant first.
    unsigned readNibble() {
        if (bitsLeft_ >= 4) {
            const unsigned nibble = tag_ >> 4;
            tag_ = static_cast<std::uint8_t>(tag_ << 4);
            bitsLeft_ -= 4;
            return nibble;
        }
        unsigned nibble = readBit() << 3;
        nibble |= readBit() << 2;
        nibble |= readBit() << 1;
        return nibble | readBit();
    }

    bool overran() const { return next_ > end_; }
    std::size_t consumed() const {
        return static_cast<std::size_t>((next_ < end_ ? next_ : end_) - begin_);
    }

    // Stores the current tag byte, shifted by the bits already read, back into the input.
    void finish() {
        if (tagAt_ != nullptr && tagAt_ < end_) *tagAt_ = tag_;
    }

    // What the unread bits of a tag byte hold of a gamma number: whole pairs, their value bits, and whether
    // the last of them ended the number. Indexed by bits left, then by the tag byte (unread bits at the top).
    struct GammaStep {
        std::uint8_t pairs;
        std::uint8_t bits;
        bool done;
    };
    struct GammaTable {
        GammaStep steps[9][256];
    };
    static const GammaTable gammaSteps;

private:
    static constexpr std::uint8_t prefixCodes[8] = {0, 0, 0, 0, 1, 1, 2, 3};

    static std::uint32_t saturate(std::uint64_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<std::uint32_t>(v); }

    // The tag byte is cleared as soon as it is taken; finish() gives the last one its unread bits.
    void fetchTag() {
        tagAt_ = next_;
        tag_ = readByte();
        if (tagAt_ < end_) *tagAt_ = 0;
        bitsLeft_ = 8;
    }

    std::uint8_t* begin_;
    std::uint8_t* next_;
    std::uint8_t* end_;
    std::uint8_t* tagAt_ = nullptr;
    std::uint8_t tag_ = 0;
    unsigned bitsLeft_ = 0;
};
