#include "formats/pack.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "formats/packed_stream.h"

namespace {

// Parser limits: they bound time and memory on megabytes of input at a small cost in size.
constexpr unsigned Arrivals = 8;            // distinct last offsets kept per position
constexpr std::size_t NiceLength = 1024;    // a match this long is taken whole, without weighing shorter cuts
constexpr unsigned SearchDepth = 48;        // tree nodes visited per position
constexpr std::size_t BlockSize = 1 << 18;  // positions parsed at once
constexpr std::uint32_t RepeatReach = 16;   // how many bits behind the best arrival a repeat is still tried

constexpr std::uint32_t NoNode = 0xFFFFFFFFu;

constexpr unsigned LiteralBits = 9;
constexpr unsigned NearBits = 7;
constexpr unsigned ShortBits = 11;

inline unsigned gammaBits(std::size_t value) { return 2 * (std::bit_width(value) - 1); }

inline unsigned repeatBits(std::size_t length) { return 4 + gammaBits(length); }

// Below these lengths a distance band has no code: the shortest gamma is 2, and below distance 128 the short
// match takes lengths 2 and 3.
inline std::size_t minExplicitLength(std::size_t distance) {
    return distance < 128 ? 2 : 2 + gammaLengthBonus(distance);
}

// Every match length is weighed up to DenseLengths; above it only the longest of each gamma cost class
// and the full length, as the bytes in between are reached nearly as cheaply by the matches that start later.
constexpr std::size_t DenseLengths = 32;

inline std::size_t nextLength(std::size_t length, std::size_t longest, std::size_t bonus) {
    if (length < DenseLengths) return length + 1;
    if (length >= longest) return longest + 1;
    const std::size_t classEnd = (std::bit_floor(length + 1 - bonus) << 1) - 1 + bonus;
    return std::min(classEnd, longest);
}

inline bool isShortMatch(std::size_t distance, std::size_t length) { return distance < 128 && length <= 3; }

inline unsigned explicitBits(std::size_t distance, std::size_t length) {
    if (isShortMatch(distance, length)) return ShortBits;
    return 10 + gammaBits((distance >> 8) + 3) + gammaBits(length - gammaLengthBonus(distance));
}

// How far a and b agree from `from` on, up to limit; eight bytes at a time.
inline std::size_t commonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t from, std::size_t limit) {
    std::size_t len = from;
    while (len + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (x != y) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(x ^ y) : std::countl_zero(x ^ y);
            return len + static_cast<std::size_t>(bit >> 3);
        }
        len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

struct Match {
    std::uint32_t distance;
    std::uint32_t length;
};

// Binary-tree match finder over the whole input. The walk meets older positions as it goes down, so the
// matches of a position come out by growing distance; lengths are cut at NiceLength.
class MatchFinder {
public:
    MatchFinder(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size), head_(1 << 16, NoNode), smaller_(size), larger_(size) {}

    // Positions must be visited in order, each exactly once, by find or skip.
    std::size_t find(std::size_t pos, Match* out) { return insert(pos, out); }
    void skip(std::size_t pos) { insert(pos, nullptr); }

private:
    std::size_t insert(std::size_t pos, Match* out) {
        if (size_ - pos < 2) return 0;
        const std::uint8_t* cur = data_ + pos;
        const std::size_t limit = std::min(NiceLength, size_ - pos);
        std::uint32_t& head = head_[cur[0] | (cur[1] << 8)];
        std::uint32_t candidate = head;
        head = static_cast<std::uint32_t>(pos);
        std::uint32_t* smallerLink = &smaller_[pos];
        std::uint32_t* largerLink = &larger_[pos];
        std::size_t smallerLen = 0, largerLen = 0, count = 0;
        for (unsigned depth = SearchDepth;; --depth) {
            if (candidate == NoNode || depth == 0) {
                *smallerLink = *largerLink = NoNode;
                break;
            }
            const std::uint8_t* seen = data_ + candidate;
            const std::size_t len = commonLength(cur, seen, std::min(smallerLen, largerLen), limit);
            if (out != nullptr && len >= 2)
                out[count++] = {static_cast<std::uint32_t>(pos - candidate), static_cast<std::uint32_t>(len)};
            if (len == limit) {  // the new node takes the old one's place
                *smallerLink = smaller_[candidate];
                *largerLink = larger_[candidate];
                break;
            }
            if (seen[len] < cur[len]) {
                *smallerLink = candidate;
                smallerLink = &larger_[candidate];
                candidate = *smallerLink;
                smallerLen = len;
            } else {
                *largerLink = candidate;
                largerLink = &smaller_[candidate];
                candidate = *largerLink;
                largerLen = len;
            }
        }
        return count;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> smaller_;
    std::vector<std::uint32_t> larger_;
};

enum class Code : std::uint8_t { Literal, Near, Explicit, Repeat };

// The cheapest known way to reach a position with a given last offset.
struct Arrival {
    std::uint32_t cost;    // bits from the start of the block
    std::uint32_t offset;  // last offset after the code; 0 while none is set
    std::uint32_t length;  // bytes the code produced
    std::uint8_t from;     // arrival slot at the code's start
    Code code;
    std::uint8_t near;     // the near byte's distance
};

class Parser {
public:
    Parser(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size), finder_(data, size), matches_(SearchDepth), writer_(data[0]) {}

    std::vector<std::uint8_t> run() {
        finder_.skip(0);
        std::uint32_t lastOffset = 0;
        for (std::size_t start = 1; start < size_; start += BlockSize)
            lastOffset = parseBlock(start, std::min(start + BlockSize, size_), lastOffset);
        writer_.end();
        return writer_.bytes();
    }

private:
    static void offer(Arrival* slots, std::uint8_t& count, const Arrival& a) {
        unsigned worst = 0;
        for (unsigned k = 0; k < count; ++k) {
            if (slots[k].offset == a.offset) {
                if (a.cost < slots[k].cost) slots[k] = a;
                return;
            }
            if (slots[k].cost > slots[worst].cost) worst = k;
        }
        if (count < Arrivals) slots[count++] = a;
        else if (a.cost < slots[worst].cost) slots[worst] = a;
    }

    void offerAt(std::size_t rel, const Arrival& a) { offer(&slots_[rel * Arrivals], counts_[rel], a); }

    std::size_t matchLength(std::size_t pos, std::size_t distance, std::size_t from, std::size_t limit) const {
        std::size_t len = commonLength(data_ + pos, data_ + pos - distance, from, limit);
        return len;
    }

    // 0 for a zero byte, else the nearest distance 1..15 holding the same byte, or -1.
    int nearDistance(std::size_t pos) const {
        if (data_[pos] == 0) return 0;
        std::size_t reach = std::min<std::size_t>(15, pos);
        for (std::size_t d = 1; d <= reach; ++d)
            if (data_[pos - d] == data_[pos]) return static_cast<int>(d);
        return -1;
    }

    // Forward pass over [start, end): returns the number of bytes the chosen step jumps.
    std::size_t step(std::size_t start, std::size_t pos, std::size_t end) {
        const std::size_t rel = pos - start;
        const Arrival* here = &slots_[rel * Arrivals];
        const unsigned count = counts_[rel];
        const std::size_t limit = end - pos;
        const std::size_t found = finder_.find(pos, matches_.data());

        unsigned best = 0;
        for (unsigned k = 1; k < count; ++k)
            if (here[k].cost < here[best].cost) best = k;

        const int near = nearDistance(pos);
        for (unsigned k = 0; k < count; ++k) {
            const auto from = static_cast<std::uint8_t>(k);
            offerAt(rel + 1, {here[k].cost + LiteralBits, here[k].offset, 1, from, Code::Literal, 0});
            if (near >= 0)
                offerAt(rel + 1, {here[k].cost + NearBits, here[k].offset, 1, from, Code::Near,
                                  static_cast<std::uint8_t>(near)});
        }

        std::size_t jump = 0;
        std::size_t covered = 1;
        for (std::size_t m = 0; m < found; ++m) {
            const std::size_t distance = matches_[m].distance;
            std::size_t len = std::min<std::size_t>(matches_[m].length, limit);
            if (len <= covered) {
                // Not the cheapest way to these bytes, but another last offset to repeat later.
                if (len >= minExplicitLength(distance))
                    offerAt(rel + len, {here[best].cost + explicitBits(distance, len), static_cast<std::uint32_t>(distance),
                                        static_cast<std::uint32_t>(len), static_cast<std::uint8_t>(best), Code::Explicit, 0});
                continue;
            }
            if (len >= NiceLength) {
                len = matchLength(pos, distance, len, limit);
                offerAt(rel + len, {here[best].cost + explicitBits(distance, len), static_cast<std::uint32_t>(distance),
                                    static_cast<std::uint32_t>(len), static_cast<std::uint8_t>(best), Code::Explicit, 0});
                jump = std::max(jump, len);
                break;
            }
            // Shorter lengths go to the nearer matches already seen; a distance is never cheaper than a nearer one.
            const std::size_t bonus = gammaLengthBonus(distance);
            for (std::size_t l = std::max(covered + 1, minExplicitLength(distance)); l <= len; l = nextLength(l, len, bonus))
                offerAt(rel + l, {here[best].cost + explicitBits(distance, l), static_cast<std::uint32_t>(distance),
                                  static_cast<std::uint32_t>(l), static_cast<std::uint8_t>(best), Code::Explicit, 0});
            covered = len;
        }

        for (unsigned k = 0; k < count; ++k) {
            const std::uint32_t offset = here[k].offset;
            if (offset == 0 || here[k].cost > here[best].cost + RepeatReach) continue;
            const std::size_t len = matchLength(pos, offset, 0, limit);
            const auto from = static_cast<std::uint8_t>(k);
            if (len >= NiceLength) {
                offerAt(rel + len, {here[k].cost + repeatBits(len), offset, static_cast<std::uint32_t>(len), from,
                                    Code::Repeat, 0});
                jump = std::max(jump, len);
                continue;
            }
            for (std::size_t l = 2; l <= len; l = nextLength(l, len, 0))
                offerAt(rel + l, {here[k].cost + repeatBits(l), offset, static_cast<std::uint32_t>(l), from, Code::Repeat, 0});
        }
        return jump;
    }

    std::uint32_t parseBlock(std::size_t start, std::size_t end, std::uint32_t lastOffset) {
        const std::size_t span = end - start;
        slots_.resize((span + 1) * Arrivals);
        counts_.assign(span + 1, 0);
        slots_[0] = {0, lastOffset, 0, 0, Code::Literal, 0};
        counts_[0] = 1;

        for (std::size_t pos = start; pos < end;) {
            const std::size_t jump = step(start, pos, end);
            if (jump == 0) {
                ++pos;
                continue;
            }
            for (std::size_t p = pos + 1; p < pos + jump; ++p) finder_.skip(p);
            pos += jump;
        }
        return emit(start, span);
    }

    std::uint32_t emit(std::size_t start, std::size_t span) {
        const Arrival* last = &slots_[span * Arrivals];
        unsigned slot = 0;
        for (unsigned k = 1; k < counts_[span]; ++k)
            if (last[k].cost < last[slot].cost) slot = k;
        const std::uint32_t lastOffset = last[slot].offset;

        path_.clear();
        for (std::size_t rel = span; rel > 0;) {
            const Arrival& a = slots_[rel * Arrivals + slot];
            path_.push_back(a);
            rel -= a.length;
            slot = a.from;
        }
        std::size_t pos = start;
        for (auto a = path_.rbegin(); a != path_.rend(); ++a) {
            switch (a->code) {
                case Code::Literal: writer_.literal(data_[pos]); break;
                case Code::Near: writer_.nearByte(a->near); break;
                case Code::Repeat: writer_.repeatMatch(a->length); break;
                case Code::Explicit:
                    if (isShortMatch(a->offset, a->length)) writer_.shortMatch(a->offset, a->length);
                    else writer_.gammaMatch(a->offset, a->length);
                    break;
            }
            pos += a->length;
        }
        return lastOffset;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    MatchFinder finder_;
    std::vector<Match> matches_;
    std::vector<Arrival> slots_;
    std::vector<std::uint8_t> counts_;
    std::vector<Arrival> path_;
    PackedWriter writer_;
};

}  // namespace

void PackedWriter::putBit(unsigned bit) {
    if (bitsLeft_ == 0) {
        tagAt_ = out_.size();
        out_.push_back(0);
        bitsLeft_ = 8;
    }
    --bitsLeft_;
    out_[tagAt_] = static_cast<std::uint8_t>(out_[tagAt_] | ((bit & 1) << bitsLeft_));
}

void PackedWriter::putGamma(std::uint32_t value) {
    for (int j = std::bit_width(value) - 2; j >= 0; --j) {
        putBit((value >> j) & 1);
        putBit(j > 0);
    }
}

void PackedWriter::literal(std::uint8_t byte) {
    putBit(0);
    putByte(byte);
}

void PackedWriter::shortMatch(std::size_t distance, std::size_t length) {
    putBit(1);
    putBit(1);
    putBit(0);
    putByte(static_cast<std::uint8_t>((distance << 1) | (length - 2)));
}

void PackedWriter::gammaMatch(std::size_t distance, std::size_t length) {
    putBit(1);
    putBit(0);
    putGamma(static_cast<std::uint32_t>((distance >> 8) + 3));
    putByte(static_cast<std::uint8_t>(distance & 0xFF));
    putGamma(static_cast<std::uint32_t>(length - gammaLengthBonus(distance)));
}

void PackedWriter::repeatMatch(std::size_t length) {
    putBit(1);
    putBit(0);
    putGamma(2);
    putGamma(static_cast<std::uint32_t>(length));
}

void PackedWriter::nearByte(unsigned distance) {
    putBit(1);
    putBit(1);
    putBit(1);
    for (int j = 3; j >= 0; --j) putBit((distance >> j) & 1);
}

void PackedWriter::end() {
    putBit(1);
    putBit(1);
    putBit(0);
    putByte(0);
}

std::vector<std::uint8_t> pack(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    return Parser(data, size).run();
}
