#include "resources/depack.h"

#include <algorithm>
#include <cstring>

namespace {

// Gamma lengths are stored shorter by what each distance band can never use.
inline std::size_t lengthBonus(std::size_t distance) {
    return (distance >= 32000) + (distance >= 1280) + 2 * (distance < 128);
}

// Copies len bytes from distance back, with exactly the result of a byte-by-byte forward copy. Where there
// is room, whole 8-byte blocks are moved and the last one may run up to 7 bytes past the match; with a
// distance of at least 8 every block reads only bytes written before it.
inline void copyMatch(std::uint8_t* out, std::size_t distance, std::size_t len, std::size_t room) {
    const std::uint8_t* from = out - distance;
    if (distance >= 8 && len + 7 <= room) {
        for (std::size_t k = 0; k < len; k += 8) std::memcpy(out + k, from + k, 8);
    } else if (distance == 1) {
        std::memset(out, *from, len);
    } else {
        for (std::size_t k = 0; k < len; ++k) out[k] = from[k];
    }
}

constexpr PackedReader::GammaStep gammaStep(unsigned bitsLeft, unsigned tag) {
    PackedReader::GammaStep step{0, 0, false};
    for (unsigned at = 0; at + 2 <= bitsLeft && !step.done; at += 2) {
        step.bits = static_cast<std::uint8_t>((step.bits << 1) | ((tag >> (7 - at)) & 1));
        ++step.pairs;
        step.done = ((tag >> (6 - at)) & 1) == 0;
    }
    return step;
}

}  // namespace

const PackedReader::GammaTable PackedReader::gammaSteps = [] {
    GammaTable t{};
    for (unsigned n = 0; n <= 8; ++n)
        for (unsigned tag = 0; tag < 256; ++tag) t.steps[n][tag] = gammaStep(n, tag);
    return t;
}();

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
    std::uint8_t* scribbled = out;  // how far block copies may have run past the output

    // A match's checks and copy; false, with the status set, when the match is a fault.
    auto copy = [&](std::size_t distance, std::size_t len) {
        const auto room = static_cast<std::size_t>(outEnd - out);
        if (distance == 0 || distance > static_cast<std::size_t>(out - output)) {
            status = DepackStatus::BadDistance;
            return false;
        }
        if (len > room) {
            status = DepackStatus::OutputOverrun;
            return false;
        }
        copyMatch(out, distance, len, room);
        scribbled = std::max(scribbled, out + std::min<std::size_t>(len + 7, room));
        out += len;
        return true;
    };

    *out++ = in.readByte();
    for (;;) {
        std::size_t distance;
        std::size_t len;
        switch (in.readPrefix()) {
            case 0: {  // literal
                std::uint8_t b = in.readByte();
                if (in.overran()) { status = DepackStatus::InputTruncated; break; }
                if (out == outEnd) { status = DepackStatus::OutputOverrun; break; }
                *out++ = b;
                continue;
            }
            case 1: {  // gamma match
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
                if (copy(distance, len)) continue;
                break;
            }
            case 2: {  // short match, or the end marker
                std::uint8_t b = in.readByte();
                if (in.overran()) { status = DepackStatus::InputTruncated; break; }
                distance = b >> 1;
                if (distance == 0) break;
                len = 2 + (b & 1);
                lastOffset = distance;
                if (copy(distance, len)) continue;
                break;
            }
            default: {  // near byte: one byte from distance 1..15, or a zero byte
                const unsigned near = in.readNibble();
                if (in.overran()) { status = DepackStatus::InputTruncated; break; }
                if (near > static_cast<std::size_t>(out - output)) { status = DepackStatus::BadDistance; break; }
                if (out == outEnd) { status = DepackStatus::OutputOverrun; break; }
                *out = near == 0 ? 0 : out[-static_cast<std::ptrdiff_t>(near)];
                ++out;
                continue;
            }
        }
        break;
    }
    in.finish();
    if (scribbled > out) std::memset(out, 0, static_cast<std::size_t>(std::min(scribbled, outEnd) - out));
    return {status, static_cast<std::size_t>(out - output), in.consumed()};
}
