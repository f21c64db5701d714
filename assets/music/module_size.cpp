#include "module_size.h"

#include <algorithm>
#include <cstring>

namespace {

// Little- and big-endian fields; a field past the end reads as zero, so a cut header asks for little.
struct Reader {
    const std::vector<std::uint8_t>& bytes;

    std::uint32_t le(std::size_t at, int size) const {
        std::uint32_t v = 0;
        for (int k = size - 1; k >= 0; --k) v = (v << 8) | byte(at + static_cast<std::size_t>(k));
        return v;
    }
    std::uint32_t be(std::size_t at, int size) const {
        std::uint32_t v = 0;
        for (int k = 0; k < size; ++k) v = (v << 8) | byte(at + static_cast<std::size_t>(k));
        return v;
    }
    std::uint8_t byte(std::size_t at) const { return at < bytes.size() ? bytes[at] : 0; }
    bool has(std::size_t at, const char* tag) const {
        const std::size_t n = std::strlen(tag);
        return at + n <= bytes.size() && std::memcmp(bytes.data() + at, tag, n) == 0;
    }
};

// FastTracker 2: the header, the patterns' packed data, then each instrument's header, its sample headers and
// its samples' bytes.
std::uint64_t xmSize(const Reader& r) {
    std::uint64_t at = 60 + std::uint64_t(r.le(60, 4));
    const std::uint32_t patterns = r.le(70, 2), instruments = r.le(72, 2);
    for (std::uint32_t p = 0; p < patterns && at < r.bytes.size(); ++p) at += r.le(at, 4) + std::uint64_t(r.le(at + 7, 2));
    for (std::uint32_t i = 0; i < instruments && at < r.bytes.size(); ++i) {
        const std::uint32_t samples = r.le(at + 27, 2), sampleHeader = samples > 0 ? r.le(at + 29, 4) : 0;
        std::uint64_t next = at + std::max<std::uint32_t>(r.le(at, 4), 4), data = 0;
        for (std::uint32_t s = 0; s < samples; ++s, next += sampleHeader) data += r.le(next, 4);
        at = next + data;
    }
    return at;
}

// ProTracker and its kin: 31 sample headers, the order list, the patterns of 64 rows, the samples in words.
std::uint64_t modSize(const Reader& r, std::uint32_t channels) {
    std::uint32_t patterns = 0;
    for (std::size_t k = 0; k < 128; ++k) patterns = std::max<std::uint32_t>(patterns, r.byte(952 + k) + 1u);
    std::uint64_t size = 1084 + std::uint64_t(patterns) * 64 * 4 * channels;
    for (std::size_t s = 0; s < 31; ++s) size += 2 * std::uint64_t(r.be(20 + 30 * s + 22, 2));
    return size;
}

std::uint32_t modChannels(const Reader& r) {
    if (r.has(1080, "M.K.") || r.has(1080, "M!K!") || r.has(1080, "FLT4") || r.has(1080, "4CHN")) return 4;
    const std::uint8_t a = r.byte(1080), b = r.byte(1081);
    if (a >= '1' && a <= '9' && r.has(1081, "CHN")) return a - '0';
    if (a >= '1' && a <= '9' && b >= '0' && b <= '9' && (r.has(1082, "CH") || r.has(1082, "CN")))
        return 10u * (a - '0') + (b - '0');
    return 0;
}

// Scream Tracker 3: each sample's data at a paragraph its header names, bytes by its 16-bit and stereo flags.
std::uint64_t s3mSize(const Reader& r) {
    const std::uint32_t orders = r.le(32, 2), instruments = r.le(34, 2);
    std::uint64_t end = 0;
    for (std::uint32_t i = 0; i < instruments; ++i) {
        const std::size_t header = 16 * std::size_t(r.le(96 + orders + 2 * i, 2));
        if (r.byte(header) != 1) continue;  // not a sample (an empty slot or an AdLib instrument)
        const std::uint64_t at = 16 * ((std::uint64_t(r.byte(header + 13)) << 16) | r.le(header + 14, 2));
        const std::uint8_t flags = r.byte(header + 31);
        end = std::max(end, at + std::uint64_t(r.le(header + 16, 4)) * (flags & 4 ? 2 : 1) * (flags & 2 ? 2 : 1));
    }
    return end;
}

// Impulse Tracker: each sample's data where its header points; compressed samples have no length to check.
std::uint64_t itSize(const Reader& r) {
    const std::uint32_t orders = r.le(32, 2), instruments = r.le(34, 2), samples = r.le(36, 2);
    std::uint64_t end = 0;
    for (std::uint32_t s = 0; s < samples; ++s) {
        const std::size_t header = r.le(0xC0 + orders + 4 * (instruments + s), 4);
        const std::uint8_t flags = r.byte(header + 0x12);
        if (!(flags & 1) || (flags & 8)) continue;
        end = std::max(end, r.le(header + 0x48, 4) + std::uint64_t(r.le(header + 0x30, 4)) * (flags & 2 ? 2 : 1) *
                                                    (flags & 4 ? 2 : 1));
    }
    return end;
}

}  // namespace

std::optional<std::uint64_t> moduleSize(const std::vector<std::uint8_t>& bytes) {
    const Reader r{bytes};
    if (r.has(0, "Extended Module: ")) return xmSize(r);
    if (r.has(44, "SCRM")) return s3mSize(r);
    if (r.has(0, "IMPM")) return itSize(r);
    if (const std::uint32_t channels = modChannels(r)) return modSize(r, channels);
    return std::nullopt;
}
