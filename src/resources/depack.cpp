#include "resources/depack.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

// Two paths share one decode. The fast path takes whole codes while both buffers have room for the widest of
// them, with no bounds checks inside a code; it reads control bits through a 64-bit window over the current
// tag and the bytes after it. Whatever it cannot take as it stands (the end marker, any fault, gammas of over
// 16 pairs, the last bytes of either buffer) it leaves to the careful path, which reads one code at a time with
// every check and so decides every status and offset.

namespace {

// Eight bytes as one load and one store, so the two ranges may overlap.
inline void copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t v;
    std::memcpy(&v, from, 8);
    std::memcpy(to, &v, 8);
}

// Copies len bytes from distance back, with exactly the result of a byte-by-byte forward copy. Where there
// is room, whole 8-byte blocks are moved and the last one may run up to 7 bytes past the match; with a
// distance of at least 8 every block reads only bytes written before it.
inline void copyMatch(std::uint8_t* out, std::size_t distance, std::size_t len, std::size_t room) {
    const std::uint8_t* from = out - distance;
    if (distance >= 8 && len + 7 <= room) {
        for (std::size_t k = 0; k < len; k += 8) copy8(out + k, from + k);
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

struct Output {
    std::uint8_t* const begin;
    std::uint8_t* const end;
    std::uint8_t* next;
    std::size_t lastOffset = 0;  // 0: no code has set one yet
    DepackStatus status = DepackStatus::Ok;
};

// One code with every check. False when decoding stops: at the end marker, or at a fault with the status set.
bool carefulCode(PackedReader& in, Output& o) {
    std::size_t distance;
    std::size_t len;
    switch (in.readPrefix()) {
        case 0: {  // literal
            const std::uint8_t b = in.readByte();
            if (in.overran()) { o.status = DepackStatus::InputTruncated; return false; }
            if (o.next == o.end) { o.status = DepackStatus::OutputOverrun; return false; }
            *o.next++ = b;
            return true;
        }
        case 1: {  // gamma match
            const std::uint32_t high = in.readGamma();
            if (high == 2) {
                len = in.readGamma();
                if (in.overran()) { o.status = DepackStatus::InputTruncated; return false; }
                if (o.lastOffset == 0) { o.status = DepackStatus::RepeatWithoutOffset; return false; }
                distance = o.lastOffset;
            } else {
                distance = (static_cast<std::size_t>(high - 3) << 8) | in.readByte();
                len = in.readGamma() + gammaLengthBonus(distance);
                if (in.overran()) { o.status = DepackStatus::InputTruncated; return false; }
                o.lastOffset = distance;
            }
            break;
        }
        case 2: {  // short match, or the end marker
            const std::uint8_t b = in.readByte();
            if (in.overran()) { o.status = DepackStatus::InputTruncated; return false; }
            distance = b >> 1;
            if (distance == 0) return false;
            len = 2 + (b & 1);
            o.lastOffset = distance;
            break;
        }
        default: {  // near byte: one byte from distance 1..15, or a zero byte
            const unsigned near = in.readNibble();
            if (in.overran()) { o.status = DepackStatus::InputTruncated; return false; }
            if (near > static_cast<std::size_t>(o.next - o.begin)) { o.status = DepackStatus::BadDistance; return false; }
            if (o.next == o.end) { o.status = DepackStatus::OutputOverrun; return false; }
            *o.next = near == 0 ? 0 : o.next[-static_cast<std::ptrdiff_t>(near)];
            ++o.next;
            return true;
        }
    }
    const auto room = static_cast<std::size_t>(o.end - o.next);
    if (distance == 0 || distance > static_cast<std::size_t>(o.next - o.begin)) {
        o.status = DepackStatus::BadDistance;
        return false;
    }
    if (len > room) {
        o.status = DepackStatus::OutputOverrun;
        return false;
    }
    copyMatch(o.next, distance, len, room);
    o.next += len;
    return true;
}

// The fast path's view of the input. Each tag byte is cleared in the buffer as soon as it is fetched, and
// the current one gets its unread bits when decoding ends, which leaves the same bytes as shifting in place.
struct Bits {
    std::uint8_t* in;     // next unread byte
    std::uint8_t* tagAt;  // the current tag byte (null only before the first, while left is 0)
    std::uint64_t tag;    // its unread bits at the top, zeros below
    unsigned left;        // how many, 0..8
};

inline std::uint64_t load64be(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

inline std::uint64_t topBits(unsigned n) { return ~(~std::uint64_t{0} >> n); }

// The next 64 control bits as long as no data byte is read: the tag's unread bits, then the bytes that
// follow, which become the next tags in turn.
inline std::uint64_t window(const Bits& s) { return s.tag | (load64be(s.in) >> s.left); }

// Bits left in the tag after taking `bits` (>= 1) from a window whose tag had `left`.
inline unsigned leftAfter(unsigned left, unsigned bits) { return (left - bits) & 7; }

// The data byte that follows once `bits` have been taken from window w of a tag with `left` bits, and the
// window after it: the byte leaves it, 8 bits shorter.
struct AfterByte {
    std::uint8_t byte;
    std::uint64_t w;
};
inline AfterByte afterByte(std::uint64_t w, unsigned left, unsigned bits) {
    const unsigned tagBits = leftAfter(left, bits);
    const std::uint64_t x = w << bits;
    const std::uint64_t keep = topBits(tagBits);
    return {static_cast<std::uint8_t>(x >> (56 - tagBits)), (x & keep) | ((x << 8) & ~keep)};
}

// Takes `bits` control bits (1..56 + left) from w, the window of s, fetching and clearing tags on the way.
// The current tag is already clear, so the two stores need no branch when fewer tags were fetched.
inline void take(Bits& s, std::uint64_t w, unsigned bits) {
    const unsigned tags = (bits + 7 - s.left) >> 3;  // bits >= 1 and left <= 8 keep this from going negative
    std::uint8_t* const last = s.in + tags - 1;
    s.tagAt = tags >= 1 ? last : s.tagAt;
    std::uint8_t* const before = tags >= 2 ? last - 1 : s.tagAt;
    *s.tagAt = 0;
    *before = 0;
    for (unsigned k = 2; k < tags; ++k) s.in[k - 2] = 0;
    s.in += tags;
    s.left = leftAfter(s.left, bits);
    s.tag = (w << bits) & topBits(s.left);
}

// A gamma number at the top of x: its value and the bits it takes, 0 bits when it has over 16 pairs.
struct Gamma {
    std::uint32_t value;
    unsigned bits;
};

// Gamma numbers that end within one byte (up to 4 pairs, values up to 31) as value | bits << 8; 0 when
// the byte holds four pairs that all go on.
constexpr std::array<std::uint16_t, 256> gammaBytes = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned v = 1;
        for (unsigned pair = 0; pair < 4; ++pair) {
            v = 2 * v + ((byte >> (7 - 2 * pair)) & 1);
            if (((byte >> (6 - 2 * pair)) & 1) == 0) {
                t[byte] = static_cast<std::uint16_t>(v | (2 * (pair + 1)) << 8);
                break;
            }
        }
    }
    return t;
}();

inline Gamma longGamma(std::uint64_t x) {
    const std::uint64_t stops = ~x & 0x5555555555555555u;  // continuation bits that are 0
    if ((stops >> 32) == 0) return {0, 0};
    const auto pairs = static_cast<unsigned>(std::countl_zero(stops) + 1) / 2;
    // gather the value bits of the first 16 pairs into one 16-bit number, first pair at the top
    auto v = static_cast<std::uint32_t>(x >> 33) & 0x55555555u;
    v = (v | v >> 1) & 0x33333333u;
    v = (v | v >> 2) & 0x0F0F0F0Fu;
    v = (v | v >> 4) & 0x00FF00FFu;
    v = (v | v >> 8) & 0x0000FFFFu;
    return {(0x10000u | v) >> (16 - pairs), 2 * pairs};
}

inline Gamma gamma(std::uint64_t x) {
    const std::uint16_t e = gammaBytes[x >> 56];
    if (e == 0) return longGamma(x);
    return {e & 0xFFu, static_cast<unsigned>(e >> 8)};
}

// The smallest multiple of a distance below 8 that is at least 8: a pattern repeats from that far back too.
constexpr std::uint8_t patternStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// A match with len + 7 bytes of room: 8-byte blocks, the first built byte by byte when the distance is short.
inline void copyFast(std::uint8_t* out, std::size_t distance, std::size_t len) {
    std::size_t step = distance;
    if (distance >= 8) {
        copy8(out, out - distance);
    } else {
        const std::uint8_t* from = out - distance;
        for (std::size_t k = 0; k < 8; ++k) out[k] = from[k];
        step = patternStep[distance];
    }
    for (std::size_t k = 8; k < len; k += 8) copy8(out + k, out + k - step);
}

// Widest reach of one fast code: a window and the data byte behind it, or a tag and a literal run, read
// 9 bytes; a literal run writes 8, near bytes and short matches 3, and longer matches check their room.
constexpr std::size_t inputMargin = 16;
constexpr std::size_t outputMargin = 16;

// Codes while both buffers have their margins; stops at the first code the careful path must take.
// A code is checked whole before it changes anything, so the careful path can take it from its start.
void fastCodes(Bits& bits, Output& o, const std::uint8_t* inEnd) {
    if (static_cast<std::size_t>(inEnd - bits.in) < inputMargin ||
        static_cast<std::size_t>(o.end - o.next) < outputMargin)
        return;
    const std::uint8_t* const inLast = inEnd - inputMargin;
    const std::uint8_t* const outLast = o.end - outputMargin;
    const std::uint8_t* const begin = o.begin;
    Bits s = bits;
    std::uint8_t* out = o.next;
    std::size_t lastOffset = o.lastOffset;
    while (s.in <= inLast && out <= outLast) {
        const std::uint64_t w = window(s);
        const auto written = static_cast<std::size_t>(out - begin);
        const auto room = static_cast<std::size_t>(o.end - out);
        if ((w >> 62) == 2) {  // gamma match
            const Gamma high = gamma(w << 2);
            if (high.bits == 0) break;
            std::size_t distance;
            std::size_t len;
            if (high.value == 2) {
                const Gamma g = gamma(w << 4);
                distance = lastOffset;
                len = g.value;
                if (g.bits == 0 || distance == 0 || distance > written || len + 8 > room) break;
                take(s, w, 4 + g.bits);
            } else {
                // the distance byte comes after the first gamma, the length's bits after the byte
                const unsigned first = 2 + high.bits;
                const AfterByte a = afterByte(w, s.left, first);
                const Gamma g = gamma(a.w);
                distance = (static_cast<std::size_t>(high.value - 3) << 8) | a.byte;
                len = g.value + gammaLengthBonus(distance);
                // 49: what the window still holds of the second gamma's bits and the tag after it
                if (g.bits == 0 || first + g.bits > 49 || distance == 0 || distance > written || len + 8 > room)
                    break;
                take(s, w, first);
                ++s.in;
                take(s, a.w, g.bits);
                lastOffset = distance;
            }
            copyFast(out, distance, len);
            out += len;
        } else if ((w >> 63) == 0) {  // literals: as many as the tag's leading zeros
            if (s.left == 0) {
                s.tagAt = s.in;
                s.tag = static_cast<std::uint64_t>(*s.in) << 56;
                *s.in++ = 0;
                s.left = 8;
            }
            const auto run = static_cast<unsigned>(std::countl_zero(s.tag | (std::uint64_t{1} << (63 - s.left))));
            copy8(out, s.in);
            out += run;
            s.in += run;
            s.tag <<= run;
            s.left -= run;
        } else if ((w >> 61) == 6) {  // short match, or the end marker
            const AfterByte a = afterByte(w, s.left, 3);
            const std::size_t distance = a.byte >> 1;
            if (distance == 0 || distance > written) break;
            take(s, w, 3);
            ++s.in;
            out[0] = out[-static_cast<std::ptrdiff_t>(distance)];
            out[1] = out[1 - static_cast<std::ptrdiff_t>(distance)];
            out[2] = out[2 - static_cast<std::ptrdiff_t>(distance)];
            out += 2 + (a.byte & 1);
            lastOffset = distance;
        } else {  // near byte
            const auto near = static_cast<unsigned>(w >> 57) & 15;
            if (near > written) break;
            take(s, w, 7);
            const std::uint8_t b = out[-static_cast<std::ptrdiff_t>(near)];
            *out++ = near == 0 ? 0 : b;
        }
    }
    bits = s;
    o.next = out;
    o.lastOffset = lastOffset;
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
    Output o{output, output + outputSize, output};
    *o.next++ = in.readByte();
    do {
        const PackedReader::Cursor c = in.cursor();
        Bits bits{c.next, c.tagAt, static_cast<std::uint64_t>(c.tag) << 56, c.bitsLeft};
        fastCodes(bits, o, input + inputSize);
        in.seek({bits.in, bits.tagAt, static_cast<std::uint8_t>(bits.tag >> 56), bits.left});
    } while (carefulCode(in, o));
    in.finish();
    // Block copies may have run up to 7 bytes past the last code.
    std::memset(o.next, 0, std::min<std::size_t>(7, static_cast<std::size_t>(o.end - o.next)));
    return {o.status, static_cast<std::size_t>(o.next - output), in.consumed()};
}
