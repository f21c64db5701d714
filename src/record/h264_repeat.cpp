#include "record/h264_repeat.h"

#include <cstddef>

namespace {

constexpr int NalSlice = 1, NalIdr = 5, NalSps = 7, NalPps = 8;
constexpr unsigned RepeatPps = 1;  // x264 writes only picture parameter set 0

struct Nal {
    std::size_t begin, end;  // the unit's bytes after its start code
};

std::vector<Nal> splitAnnexB(const std::uint8_t* data, std::size_t size) {
    std::vector<Nal> units;
    std::size_t i = 0, start = 0;
    bool inUnit = false;
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (inUnit) {
                std::size_t end = i;
                while (end > start && data[end - 1] == 0) --end;  // a four-byte start code's leading zero
                units.push_back({start, end});
            }
            i += 3;
            start = i;
            inUnit = true;
        } else {
            ++i;
        }
    }
    if (inUnit && start < size) units.push_back({start, size});
    return units;
}

NalBytes unescape(const std::uint8_t* data, std::size_t size) {
    NalBytes out;
    for (std::size_t i = 0, zeros = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
    return out;
}

void appendEscaped(NalBytes& out, const NalBytes& rbsp) {
    std::size_t zeros = 0;
    for (std::uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
    if (!rbsp.empty() && rbsp.back() == 0) out.push_back(3);  // a unit may not end in a zero byte
}

class BitReader {
public:
    explicit BitReader(const NalBytes& bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::size_t position() const { return bit_; }
    unsigned bit() {
        if (bit_ >= bytes_.size() * 8) {
            ok_ = false;
            return 0;
        }
        unsigned b = bytes_[bit_ / 8] >> (7 - bit_ % 8) & 1;
        ++bit_;
        return b;
    }
    unsigned bits(int n) {
        unsigned v = 0;
        while (n-- > 0) v = v << 1 | bit();
        return v;
    }
    unsigned ue() {
        int zeros = 0;
        while (ok_ && bit() == 0)
            if (++zeros > 31) ok_ = false;
        return ok_ ? ((1u << zeros) - 1 + bits(zeros)) : 0;
    }

private:
    const NalBytes& bytes_;
    std::size_t bit_ = 0;
    bool ok_ = true;
};

class BitWriter {
public:
    void bits(unsigned value, int n) {
        while (n-- > 0) bit(value >> n & 1);
    }
    void ue(unsigned value) {
        unsigned v = value + 1;
        int length = 0;
        while (v >> length > 1) ++length;
        bits(0, length);
        bits(v, length + 1);
    }
    // The stop bit and the zeros up to a whole byte.
    NalBytes finish() {
        bit(1);
        while (used_ != 0) bit(0);
        return bytes_;
    }

private:
    void bit(unsigned b) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(b << (7 - used_));
        used_ = (used_ + 1) % 8;
    }
    NalBytes bytes_;
    int used_ = 0;
};

void appendUnit(NalBytes& out, std::uint8_t header, const NalBytes& rbsp) {
    out.insert(out.end(), {0, 0, 0, 1, header});
    appendEscaped(out, rbsp);
}

bool isHighProfile(unsigned profile) {
    for (unsigned p : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
        if (profile == p) return true;
    return false;
}

}  // namespace

bool H264Repeats::start(const std::uint8_t* parameterSets, std::size_t size) {
    bool haveSps = false;
    for (const Nal& nal : splitAnnexB(parameterSets, size)) {
        if (nal.end <= nal.begin) continue;
        const int type = parameterSets[nal.begin] & 0x1F;
        NalBytes rbsp = unescape(parameterSets + nal.begin + 1, nal.end - nal.begin - 1);
        BitReader r(rbsp);
        if (type == NalPps && r.ue() == RepeatPps) return false;
        if (type != NalSps) continue;
        const unsigned profile = r.bits(8);
        r.bits(16);  // constraint flags, level
        if (r.ue() != 0) return false;
        if (isHighProfile(profile)) {
            if (r.ue() == 3 && r.bit() != 0) return false;  // separate colour planes
            r.ue();
            r.ue();
            r.bit();
            if (r.bit() != 0) return false;  // scaling matrices
        }
        frameNumBits_ = static_cast<int>(r.ue()) + 4;
        if (r.ue() != 2 || r.ue() != 1) return false;  // order from frame numbers, one reference frame
        r.bit();
        const unsigned width = r.ue() + 1, height = r.ue() + 1;
        if (r.bit() != 1 || !r.ok() || frameNumBits_ > 16) return false;  // frames, not fields
        macroblocks_ = width * height;
        haveSps = true;
    }
    if (!haveSps) return false;
    parameterSets_.assign(parameterSets, parameterSets + size);
    BitWriter pps;
    pps.ue(RepeatPps);
    pps.ue(0);       // sequence parameter set
    pps.bits(0, 2);  // CAVLC; no bottom field order
    pps.ue(0);       // one slice group
    pps.ue(0);       // one reference in list 0
    pps.ue(0);       // and in list 1
    pps.bits(0, 3);  // no weighted prediction
    pps.bits(0b111, 3);  // initial QP, QS and chroma offset: se(0) each
    pps.bits(0b100, 3);  // deblocking controlled by the slice; no constrained intra; no redundant pictures
    appendUnit(parameterSets_, 0x68, pps.finish());
    nextFrameNum_ = 0;
    return true;
}

NalBytes H264Repeats::parameterSets() const { return parameterSets_; }

NalBytes H264Repeats::repeat() {
    BitWriter s;
    s.ue(0);  // first macroblock
    s.ue(5);  // P, as every slice of the picture
    s.ue(RepeatPps);
    s.bits(nextFrameNum_, frameNumBits_);
    s.bits(0, 3);  // default reference count; no list modification; sliding-window marking
    s.ue(0);       // slice QP delta (se(0))
    s.ue(1);       // no deblocking: the picture is copied exactly
    s.ue(macroblocks_);  // every macroblock skipped
    NalBytes out;
    appendUnit(out, 0x41, s.finish());  // a reference slice
    nextFrameNum_ = (nextFrameNum_ + 1) % (1u << frameNumBits_);
    return out;
}

bool H264Repeats::renumber(NalBytes& packet) {
    NalBytes out;
    std::size_t copied = 0;
    unsigned frameNum = nextFrameNum_;
    for (const Nal& nal : splitAnnexB(packet.data(), packet.size())) {
        if (nal.end <= nal.begin) continue;
        const std::uint8_t header = packet[nal.begin];
        const int type = header & 0x1F;
        if (type != NalSlice && type != NalIdr) continue;
        if ((header & 0x60) == 0) return false;  // a non-reference frame would be numbered otherwise
        NalBytes rbsp = unescape(packet.data() + nal.begin + 1, nal.end - nal.begin - 1);
        BitReader r(rbsp);
        r.ue();
        r.ue();
        r.ue();
        const std::size_t at = r.position();
        r.bits(frameNumBits_);
        if (!r.ok()) return false;
        frameNum = type == NalIdr ? 0 : nextFrameNum_;
        for (int i = 0; i < frameNumBits_; ++i) {
            const std::size_t bit = at + static_cast<std::size_t>(i);
            const auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
            if (frameNum >> (frameNumBits_ - 1 - i) & 1) rbsp[bit / 8] |= mask;
            else rbsp[bit / 8] &= static_cast<std::uint8_t>(~mask);
        }
        out.insert(out.end(), packet.begin() + static_cast<std::ptrdiff_t>(copied),
                   packet.begin() + static_cast<std::ptrdiff_t>(nal.begin) + 1);
        appendEscaped(out, rbsp);
        copied = nal.end;
    }
    out.insert(out.end(), packet.begin() + static_cast<std::ptrdiff_t>(copied), packet.end());
    packet.swap(out);
    nextFrameNum_ = (frameNum + 1) % (1u << frameNumBits_);
    return true;
}
