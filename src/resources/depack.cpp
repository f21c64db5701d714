#include "resources/depack.h"

#include <cstring>

namespace {

// Gamma lengths are stored shorter by what each distance band can never use.
inline std::size_t lengthBonus(std::size_t distance) {
    return (distance >= 32000) + (distance >= 1280) + 2 * (distance < 128);
}

// Copies len bytes from distance back, with exactly the result of a byte-by-byte forward copy.
inline void copyMatch(std::uint8_t* out, std::size_t distance, std::size_t len) {
    const std::uint8_t* from = out - distance;
    if (distance >= len) {
        std::memcpy(out, from, len);
    } else if (distance == 1) {
        std::memset(out, *from, len);
    } else if (distance >= 8) {
        // Each 8-byte block reads only bytes written before it.
        std::size_t k = 0;
        for (; k + 8 <= len; k += 8) std::memcpy(out + k, from + k, 8);
        for (; k < len; ++k) out[k] = from[k];
    } else {
        for (std::size_t k = 0; k < len; ++k) out[k] = from[k];
    }
}

}  // namespace

const char* depackStatusText(DepackStatus status) {
    switch (status) {
        case DepackStatus::Ok: return "well-formed";
        case DepackStatus::InputTruncated: return "input ends before the end marker";
        case DepackStatus::OutputOverrun: return "stream decodes to more bytes than the output holds";
        case DepackStatus::BadDistance: return "copy distance outside the bytes written";
        case DepackStatus::RepeatWithoutOffset: return "repeat of the last offset before any offset was set";
    }
    return "unknown fault";
}

DepackResult depack(std::uint8_t* input, std::size_t inputSize, std::uint8_t* output, std::size_t outputSize) {
    if (inputSize == 0) return {DepackStatus::InputTruncated, 0, 0};
    if (outputSize == 0) return {DepackStatus::OutputOverrun, 0, 0};

    PackedReader in(input, inputSize);
    std::uint8_t* out = output;
    std::uint8_t* const outEnd = output + outputSize;
    std::size_t lastOffset = 0;  // 0: no code has set one yet
    DepackStatus status = DepackStatus::Ok;

    *out++ = in.readByte();
    for (;;) {
        std::size_t distance;
        std::size_t len;
        if (!in.readBit()) {  // literal
            std::uint8_t b = in.readByte();
            if (in.overran()) { status = DepackStatus::InputTruncated; break; }
            if (out == outEnd) { status = DepackStatus::OutputOverrun; break; }
            *out++ = b;
            continue;
        }
        if (!in.readBit()) {  // gamma match
            std::uint32_t high = in.readGamma();
            if (high == 2) {
                len = in.readGamma();
                if (in.overran()) { status = DepackStatus::InputTruncated; break; }
                if (lastOffset == 0) { status = DepackStatus::RepeatWithoutOffset; break; }
                distance = lastOffset;
            } else {
                distance = (static_cast<std::size_t>(high - 3) << 8) | in.readByte();
                len = in.readGamma() + lengthBonus(distance);
                if (in.overran()) { status = DepackStatus::InputTruncated; break; }
                lastOffset = distance;
            }
        } else if (!in.readBit()) {  // short match, or the end marker
            std::uint8_t b = in.readByte();
            if (in.overran()) { status = DepackStatus::InputTruncated; break; }
            distance = b >> 1;
            if (distance == 0) break;
            len = 2 + (b & 1);
            lastOffset = distance;
        } else {  // near byte: one byte from distance 1..15, or a zero byte
            unsigned near = in.readBit() << 3;
            near |= in.readBit() << 2;
            near |= in.readBit() << 1;
            near |= in.readBit();
            if (in.overran()) { status = DepackStatus::InputTruncated; break; }
            if (near > static_cast<std::size_t>(out - output)) { status = DepackStatus::BadDistance; break; }
            if (out == outEnd) { status = DepackStatus::OutputOverrun; break; }
            *out = near == 0 ? 0 : out[-static_cast<std::ptrdiff_t>(near)];
            ++out;
            continue;
        }
        if (distance == 0 || distance > static_cast<std::size_t>(out - output)) {
            status = DepackStatus::BadDistance;
            break;
        }
        if (len > static_cast<std::size_t>(outEnd - out)) { status = DepackStatus::OutputOverrun; break; }
        copyMatch(out, distance, len);
        out += len;
    }
    in.finish();
    return {status, static_cast<std::size_t>(out - output), in.consumed()};
}
