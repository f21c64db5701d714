#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "record/av1_repeat.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// OBUs with their sizes, as an encoder's packets carry them; the frames' payloads are cut after the headers.
Bytes obu(int type, const Bytes& payload) {
    Bytes out = {static_cast<std::uint8_t>(type << 3 | 2), static_cast<std::uint8_t>(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// From libaom at 640x480, 4:2:0, no look-ahead: its sequence header, a key frame, then inter frames that keep
// their pictures in slots 1 and 2.
const Bytes Sequence = obu(1, {0x00, 0x00, 0x00, 0x24, 0xC4, 0xFF, 0xDF, 0x36, 0xBE, 0x40, 0x10});
const Bytes Key = obu(6, {0x14, 0x00, 0xA0, 0x98, 0x10, 0x00, 0x04, 0x2A});
const Bytes InterToSlot1 = obu(6, {0x32, 0x01, 0xC0, 0x40, 0x00, 0x00, 0x23, 0x44});
const Bytes InterToSlot2 = obu(6, {0x32, 0x02, 0x60, 0x80, 0x01, 0x00, 0x23, 0x44});
const Bytes TemporalDelimiter = {0x12, 0x00};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool see(Av1Repeats& r, const Bytes& packet) { return r.see(packet.data(), packet.size()); }

// The repeat shows the slot the last shown frame went to; a key frame is not shown twice, and a repeat
// changes nothing the next repeat depends on.
TEST(Av1Repeats, ShowTheSlotOfTheLastShownFrame) {
    Av1Repeats r;
    ASSERT_TRUE(see(r, join({TemporalDelimiter, Sequence, Key})));
    EXPECT_TRUE(r.repeat().empty());
    ASSERT_TRUE(see(r, join({TemporalDelimiter, InterToSlot1})));
    EXPECT_EQ(r.repeat(), (Bytes{0x1A, 0x01, 0x98}));
    ASSERT_TRUE(see(r, InterToSlot2));
    const Bytes repeat = r.repeat();
    EXPECT_EQ(repeat, (Bytes{0x1A, 0x01, 0xA8}));
    ASSERT_TRUE(see(r, repeat));
    EXPECT_EQ(r.repeat(), repeat);
    ASSERT_TRUE(see(r, Key));
    EXPECT_TRUE(r.repeat().empty());
}

TEST(Av1Repeats, RefusesWhatItCannotRead) {
    Av1Repeats noSequence;
    EXPECT_FALSE(see(noSequence, InterToSlot1));
    Av1Repeats r;
    ASSERT_TRUE(see(r, join({Sequence, Key})));
    const Bytes cases[] = {
        {0x32, 0x09, 0x32, 0x01},         // a size past the packet's end
        {0xB2, 0x01, 0x00},               // the forbidden bit
        obu(6, {0x32}),                   // a frame header cut short
        obu(1, {0x00, 0x00}),             // a sequence header cut short
        {0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // a size of more than five bytes
    };
    for (const Bytes& packet : cases) EXPECT_FALSE(see(r, packet)) << packet.size();
}

}  // namespace
