/*
 * Streams PCM samples to disk behind a 44-byte header. The calls run open, add as often as needed,
 * then finish: open writes the header with a data size of zero, add counts bytes as it appends,
 * and finish rewrites the header over the first. A recorded error makes later add and finish calls
 * return false.
 */
#include "record/wav.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The RIFF size leaves out its own 8 bytes, so 36 header bytes count towards it along with the
// samples.
constexpr std::uint64_t MaxDataBytes = 0xFFFFFFFFull - 36;  // the RIFF size field is 32 bits

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

WavWriter::~WavWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavWriter::fail(const std::string& message) {
    // The first message stays, so a later failure cannot hide the cause.
    if (error_.empty()) error_ = message;
    return false;
}

bool WavWriter::writeHeader(std::uint32_t dataBytes) {
    std::vector<std::uint8_t> h;
    putTag(h, "RIFF");
    put32(h, 36 + dataBytes);
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    put32(h, 16);
    put16(h, 1);  // PCM
    put16(h, 2);
    put32(h, static_cast<std::uint32_t>(rate_));
    // Bytes a second, at 4 bytes a stereo frame: 48000 gives 192000.
    put32(h, static_cast<std::uint32_t>(rate_) * 4);
    put16(h, 4);
    put16(h, 16);
    putTag(h, "data");
    put32(h, dataBytes);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) return fail("cannot write " + path_ + ": " + std::strerror(errno));
    return true;
}

bool WavWriter::open(const std::string& path, int rate) {
    path_ = path;
    rate_ = rate;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return fail("cannot write " + path + ": " + std::strerror(errno));
    return writeHeader(0);
}

bool WavWriter::add(const std::int16_t* frames, std::size_t count) {
    if (file_ == nullptr || !error_.empty()) return false;
    static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");
    dataBytes_ += 4 * count;
    // Checked before writing, so the total still fits 32 bits when finish narrows it.
    if (dataBytes_ > MaxDataBytes) return fail("the sound is too long for a WAV file (4 GB)");
    if (std::fwrite(frames, 4, count, file_) != count) return fail("cannot write " + path_ + ": " + std::strerror(errno));
    return true;
}

bool WavWriter::finish() {
    if (file_ == nullptr || !error_.empty()) return false;
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && writeHeader(static_cast<std::uint32_t>(dataBytes_));
    // fclose stands first so that it runs even after a failed header write; flushing buffered data
    // can fail here too.
    ok = std::fclose(file_) == 0 && ok;
    // Cleared so the destructor does not close the file again.
    file_ = nullptr;
    return ok || fail("cannot write " + path_ + ": " + std::strerror(errno));
}
