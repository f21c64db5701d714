// A plain decoder of PackedStream, one bit and one byte at a time, shifting each tag byte in its place in
// the input as it is read. It is the yardstick the real decoder is measured against (its fast path and its
// careful path alike): same output bytes, same `written`, same status and offset, same input bytes after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/depack.h"

namespace reference {

class Decoder {
public:
    Decoder(std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize)
        : in_(in), inSize_(inSize), out_(out), outSize_(outSize) {}

    DepackResult run() {
        if (inSize_ == 0) return {DepackStatus::InputTruncated, 0, 0};
        if (outSize_ == 0) return {DepackStatus::OutputOverrun, 0, 0};
        out_[written_++] = byte();
        DepackStatus status = DepackStatus::Ok;
        while (code(status)) {
        }
        // Matches may be copied in 8-byte blocks; the decoder clears what they could have touched.
        for (std::size_t k = written_; k < outSize_ && k < written_ + 7; ++k) out_[k] = 0;
        return {status, written_, at_ < inSize_ ? at_ : inSize_};
    }

private:
    // Past the end every byte reads as 0, and the position goes on counting.
    std::uint8_t byte() {
        const std::uint8_t b = at_ < inSize_ ? in_[at_] : 0;
        ++at_;
        return b;
    }

    unsigned bit() {
        if (bitsLeft_ == 0) {
            tagAt_ = at_++;
            bitsLeft_ = 8;
        }
        --bitsLeft_;
        if (tagAt_ >= inSize_) return 0;
        const unsigned b = in_[tagAt_] >> 7;
        in_[tagAt_] = static_cast<std::uint8_t>(in_[tagAt_] << 1);
        return b;
    }

    std::uint32_t gamma() {
        std::uint64_t v = 1;
        do {
            v = 2 * v + bit();
            if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
        } while (bit());
        return static_cast<std::uint32_t>(v);
    }

    bool truncated() const { return at_ > inSize_; }

    bool stop(DepackStatus& status, DepackStatus why) {
        status = why;
        return false;
    }

    bool code(DepackStatus& status) {
        std::size_t distance = 0, length = 0;
        if (!bit()) {
            const std::uint8_t b = byte();
            if (truncated()) return stop(status, DepackStatus::InputTruncated);
            if (written_ == outSize_) return stop(status, DepackStatus::OutputOverrun);
            out_[written_++] = b;
            return true;
        }
        if (!bit()) {
            const std::uint32_t high = gamma();
            if (high == 2) {
                length = gamma();
                if (truncated()) return stop(status, DepackStatus::InputTruncated);
                if (lastOffset_ == 0) return stop(status, DepackStatus::RepeatWithoutOffset);
                distance = lastOffset_;
            } else {
                distance = (static_cast<std::size_t>(high - 3) << 8) | byte();
                // Its own copy of the band bonus, not gammaLengthBonus: a slip there would then pass unseen, as the
                // decoder and the packer share it.
                length = gamma() + (distance >= 32000) + (distance >= 1280) + 2 * (distance < 128);
                if (truncated()) return stop(status, DepackStatus::InputTruncated);
                lastOffset_ = distance;
            }
        } else if (!bit()) {
            const std::uint8_t b = byte();
            if (truncated()) return stop(status, DepackStatus::InputTruncated);
            distance = b >> 1;
            if (distance == 0) return false;  // the end marker
            length = 2 + (b & 1);
            lastOffset_ = distance;
        } else {
            unsigned near = 0;
            for (int k = 0; k < 4; ++k) near = (near << 1) | bit();
            if (truncated()) return stop(status, DepackStatus::InputTruncated);
            if (near > written_) return stop(status, DepackStatus::BadDistance);
            if (written_ == outSize_) return stop(status, DepackStatus::OutputOverrun);
            out_[written_] = near == 0 ? 0 : out_[written_ - near];
            ++written_;
            return true;
        }
        if (distance == 0 || distance > written_) return stop(status, DepackStatus::BadDistance);
        if (length > outSize_ - written_) return stop(status, DepackStatus::OutputOverrun);
        for (std::size_t k = 0; k < length; ++k, ++written_) out_[written_] = out_[written_ - distance];
        return true;
    }

    std::uint8_t* in_;
    std::size_t inSize_;
    std::uint8_t* out_;
    std::size_t outSize_;
    std::size_t at_ = 0;
    std::size_t tagAt_ = 0;
    unsigned bitsLeft_ = 0;
    std::size_t written_ = 0;
    std::size_t lastOffset_ = 0;
};

inline DepackResult depack(std::uint8_t* input, std::size_t inputSize, std::uint8_t* output, std::size_t outputSize) {
    return Decoder(input, inputSize, output, outputSize).run();
}

}  // namespace reference
