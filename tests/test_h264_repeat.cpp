#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "record/h264_repeat.h"

namespace {

// Hand-made H.264 units, bit by bit.
class Bits {
public:
    Bits& u(unsigned value, int n) {
        while (n-- > 0) bit(value >> n & 1);
        return *this;
    }
    Bits& ue(unsigned value) {
        int length = 0;
        while ((value + 1) >> (length + 1) != 0) ++length;
        return u(0, length).u(value + 1, length + 1);
    }
    Bits& toByte() {
        while (used_ != 0) bit(1);
        return *this;
    }
    // With the stop bit, as one Annex B unit after its start code and header byte, escaped.
    NalBytes unit(std::uint8_t header) {
        bit(1);
        while (used_ != 0) bit(0);
        NalBytes out{0, 0, 0, 1, header};
        int zeros = 0;
        for (std::uint8_t b : bytes_) {
            if (zeros >= 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            zeros = b == 0 ? zeros + 1 : 0;
            out.push_back(b);
        }
        return out;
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

struct Stream {
    unsigned pocType = 2, references = 1, framesOnly = 1;
};

// A High profile sequence of 80x60 macroblocks with 16 frame numbers, and its picture parameter set.
NalBytes parameterSets(const Stream& s) {
    Bits sps;
    sps.u(100, 8).u(0, 8).u(40, 8).ue(0).ue(1).ue(0).ue(0).u(0, 2).ue(0).ue(s.pocType);
    if (s.pocType == 0) sps.ue(2);
    sps.ue(s.references).u(0, 1).ue(79).ue(59).u(s.framesOnly, 1).u(0b100, 3);
    NalBytes out = sps.unit(0x67);
    NalBytes pps = Bits().ue(0).ue(0).u(1, 1).u(0, 1).ue(0).ue(0).ue(0).u(0, 3).ue(0).ue(0).ue(0).u(0b100, 3).unit(0x68);
    out.insert(out.end(), pps.begin(), pps.end());
    return out;
}

// An encoder's slice of frame number n whose data holds bytes that need escaping.
NalBytes slice(bool idr, unsigned n) {
    Bits b;
    b.ue(0).ue(idr ? 7 : 5).ue(0).u(n, 4);
    if (idr) b.ue(0);
    b.toByte().u(0, 16).u(1, 8).u(0, 16).u(2, 8);
    return b.unit(idr ? 0x65 : 0x41);
}

// The frame number of a slice: the 4 bits after first_mb, slice_type and the parameter set's id (a repeat's
// slice begins 1 00110 010, an encoder's P slice 1 00110 1).
unsigned frameNum(const NalBytes& packet) {
    const unsigned bits = packet[5] << 8 | packet[6];
    return bits >> (16 - (packet[5] == 0x99 ? 9 : 7) - 4) & 0xF;
}

TEST(H264Repeats, TakesOnlyStreamsWhoseRepeatsCanCopyTheFrameBefore) {
    struct Case {
        Stream stream;
        bool taken;
    } cases[] = {
        {{}, true},
        {{0, 1, 1}, false},  // picture order counted apart from the frame numbers (B-frames)
        {{2, 2, 1}, false},  // two reference frames: the encoder could predict past the repeats
        {{2, 1, 0}, false},  // fields
    };
    for (const Case& c : cases) {
        H264Repeats r;
        NalBytes sets = parameterSets(c.stream);
        EXPECT_EQ(r.start(sets.data(), sets.size()), c.taken) << c.stream.pocType << c.stream.references;
    }
    NalBytes sets = parameterSets({});
    for (std::size_t cut = 0; cut < 9; ++cut) {  // within the sequence parameter set
        H264Repeats r;
        EXPECT_FALSE(r.start(sets.data(), 5 + cut)) << "cut after " << 5 + cut;
    }
}

// IDR 0, two repeats, then the encoder's frame 1 is frame 3, and the numbers wrap at 16.
TEST(H264Repeats, NumbersTheEncodersFramesAfterTheRepeats) {
    H264Repeats r;
    NalBytes sets = parameterSets({});
    ASSERT_TRUE(r.start(sets.data(), sets.size()));
    NalBytes added = r.parameterSets();
    EXPECT_EQ(NalBytes(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(sets.size())), sets);
    EXPECT_GT(added.size(), sets.size());

    NalBytes idr = slice(true, 0), original = idr;
    ASSERT_NE(std::find(idr.begin() + 5, idr.end(), 3), idr.end()) << "the fixture should hold escaped bytes";
    ASSERT_TRUE(r.renumber(idr));
    EXPECT_EQ(idr, original) << "escaped bytes must come back as they were";
    EXPECT_EQ(frameNum(r.repeat()), 1u);
    EXPECT_EQ(frameNum(r.repeat()), 2u);
    NalBytes p = slice(false, 1);
    ASSERT_TRUE(r.renumber(p));
    EXPECT_EQ(frameNum(p), 3u);
    for (unsigned n = 4; n < 16; ++n) EXPECT_EQ(frameNum(r.repeat()), n);
    EXPECT_EQ(frameNum(r.repeat()), 0u);
    NalBytes next = slice(false, 2);
    ASSERT_TRUE(r.renumber(next));
    EXPECT_EQ(frameNum(next), 1u);
}

}  // namespace
