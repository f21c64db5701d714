#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/pack.h"
#include "reference_depack.h"
#include "resources/depack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    DepackResult result;
    Bytes output;  // only the bytes written
    Bytes input;   // the input buffer after decoding
};

// Decodes with canaries behind both buffers, which must survive whatever the stream says.
Decoded decode(Bytes input, std::size_t outputSize = 4096) {
    const std::size_t inputSize = input.size();
    input.insert(input.end(), 16, 0x00);  // would read as literals and end markers if the decoder overran
    Bytes output(outputSize + 16, 0xA5);
    Bytes referenceInput(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(inputSize));
    Bytes referenceOutput(output.size(), 0xA5);
    Decoded d;
    d.result = depack(input.data(), inputSize, output.data(), outputSize);
    // The plain decoder must agree on every hand-made case, so that it can stand in for them elsewhere.
    const DepackResult r = reference::depack(referenceInput.data(), inputSize, referenceOutput.data(), outputSize);
    EXPECT_TRUE(r.status == d.result.status && r.written == d.result.written && r.inputOffset == d.result.inputOffset);
    EXPECT_EQ(referenceOutput, output);
    EXPECT_TRUE(std::equal(referenceInput.begin(), referenceInput.end(), input.begin()));
    for (std::size_t k = inputSize; k < input.size(); ++k) EXPECT_EQ(input[k], 0x00) << "input canary " << k;
    // Block copies may clear up to 7 bytes behind the output; nothing further is touched.
    for (std::size_t k = d.result.written; k < output.size(); ++k)
        EXPECT_TRUE(output[k] == 0xA5 || (output[k] == 0 && k < d.result.written + 7 && k < outputSize))
            << "output past written " << k;
    d.output.assign(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(d.result.written));
    input.resize(inputSize);
    d.input = input;
    return d;
}

Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

}  // namespace

TEST(DepackFormat, WellFormedStreams) {
    struct Case { const char* name; Bytes input; Bytes output; };
    const Case cases[] = {
        {"literal, overlapping gamma match, end", {0x41, 0x52, 0x42, 0x02, 0x60, 0x00}, text("ABABABAB")},
        {"short match, repeat, near bytes", {0x78, 0x68, 0x79, 0x04, 0x38, 0x77, 0xC0, 0x00},
         {0x78, 0x79, 0x78, 0x79, 0x78, 0x79, 0x00, 0x78}},
        {"shortest stream", {0x41, 0xC0, 0x00}, {0x41}},
        {"end byte 0x01", {0x41, 0xC0, 0x01}, {0x41}},
        {"near byte at distance 1", {0x41, 0xE3, 0x80, 0x00}, {0x41, 0x41}},
        // 1 0, g = 3, byte 1, stored length 4 (+2): distance 1 repeats the byte six times
        {"distance 1 run", {0x41, 0xA4, 0x01, 0xC0, 0x00}, Bytes(7, 0x41)},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.input);
        EXPECT_TRUE(d.result.ok()) << c.name << ": " << depackStatusText(d.result.status);
        EXPECT_EQ(d.output, c.output) << c.name;
        EXPECT_EQ(d.result.written, c.output.size()) << c.name;
        EXPECT_EQ(d.result.inputOffset, c.input.size()) << c.name;
    }
}

TEST(DepackFormat, TagBytesAreShiftedInPlace) {
    // Every used-up tag becomes 0; the last keeps its unread bits moved to the top.
    EXPECT_EQ(decode({0x41, 0xC7, 0x00}).input, (Bytes{0x41, 0x38, 0x00}));
    EXPECT_EQ(decode({0x78, 0x68, 0x79, 0x04, 0x38, 0x77, 0xC0, 0x00}).input,
              (Bytes{0x78, 0x00, 0x79, 0x04, 0x00, 0x00, 0x00, 0x00}));
}

TEST(DepackFormat, GammaReadsPairsOfBits) {
    struct Case { std::uint8_t tag; std::uint32_t value; };
    // value bit, continuation bit, ... from the top of the tag byte
    const Case cases[] = {{0x00, 2}, {0x80, 3}, {0x40, 4}, {0x60, 5}, {0xC0, 6}, {0xE0, 7}, {0x50, 8}};
    for (const Case& c : cases) {
        std::uint8_t buffer[2] = {c.tag, 0};
        PackedReader reader(buffer, sizeof buffer);
        EXPECT_EQ(reader.readGamma(), c.value) << std::hex << int(c.tag);
        EXPECT_FALSE(reader.overran());
    }
}

TEST(DepackFormat, GammaLengthBonusByDistance) {
    struct Case { std::size_t distance; std::size_t bonus; };
    const Case cases[] = {{127, 2}, {128, 0}, {1279, 0}, {1280, 1}, {31999, 1}, {32000, 2}};
    for (const Case& c : cases) {
        // distance bytes of literals, then a gamma match whose stored length is 2
        PackedWriter w(0);
        for (std::size_t k = 1; k < c.distance; ++k) w.literal(static_cast<std::uint8_t>(k * 7));
        w.putBit(1);
        w.putBit(0);
        w.putGamma(static_cast<std::uint32_t>((c.distance >> 8) + 3));
        w.putByte(static_cast<std::uint8_t>(c.distance & 0xFF));
        w.putGamma(2);
        w.end();
        Decoded d = decode(w.bytes(), 40000);
        ASSERT_TRUE(d.result.ok()) << c.distance;
        ASSERT_EQ(d.result.written, c.distance + 2 + c.bonus) << c.distance;
        for (std::size_t k = c.distance; k < d.output.size(); ++k)
            EXPECT_EQ(d.output[k], d.output[k - c.distance]) << c.distance;
    }
}

TEST(DepackFormat, RepeatUsesOffsetOfLastGammaOrShortMatch) {
    // A B C, gamma match at distance 3 (length 2 + 2), literal X, repeat of length 2
    PackedWriter afterGamma('A');
    afterGamma.literal('B');
    afterGamma.literal('C');
    afterGamma.gammaMatch(3, 4);
    afterGamma.literal('X');
    afterGamma.repeatMatch(2);
    afterGamma.end();
    EXPECT_EQ(decode(afterGamma.bytes()).output, text("ABCABCAXCA"));

    // a near byte in between leaves the offset of the short match in place
    PackedWriter afterShort('A');
    afterShort.literal('B');
    afterShort.shortMatch(2, 3);
    afterShort.nearByte(0);
    afterShort.repeatMatch(3);
    afterShort.end();
    Bytes expected = text("ABABA");
    expected.push_back(0);
    expected.insert(expected.end(), {'A', 0, 'A'});
    EXPECT_EQ(decode(afterShort.bytes()).output, expected);
}

TEST(DepackFaults, MalformedStreamsStopInsideTheirBuffers) {
    struct Case { const char* name; Bytes input; std::size_t outputSize; DepackStatus status; std::size_t written; std::size_t offset; };
    Bytes allOnes(41, 0xFF);
    allOnes[0] = 0x41;
    allOnes[1] = 0xBF;  // a gamma match whose first gamma never stops
    const Case cases[] = {
        {"empty input", {}, 16, DepackStatus::InputTruncated, 0, 0},
        {"first byte only", {0x41}, 16, DepackStatus::InputTruncated, 1, 1},
        {"literal without its byte", {0x41, 0x00}, 16, DepackStatus::InputTruncated, 1, 2},
        {"no end marker", {0x41, 0x00, 0x42, 0x43}, 16, DepackStatus::InputTruncated, 3, 4},
        {"endless gamma", allOnes, 16, DepackStatus::InputTruncated, 1, 41},
        {"no room for the first byte", {0x41, 0xC0, 0x00}, 0, DepackStatus::OutputOverrun, 0, 0},
        {"match past the output", {0x41, 0x52, 0x42, 0x02, 0x60, 0x00}, 5, DepackStatus::OutputOverrun, 2, 5},
        {"literal past the output", {0x41, 0x00, 0x42, 0xC0}, 1, DepackStatus::OutputOverrun, 1, 3},
        {"short match before its source", {0x41, 0xC0, 0x04}, 16, DepackStatus::BadDistance, 1, 3},
        {"gamma distance 0", {0x41, 0xA0, 0x00}, 16, DepackStatus::BadDistance, 1, 3},
        {"huge gamma distance", {0x41, 0xBF, 0xFE, 0x00, 0x00}, 16, DepackStatus::BadDistance, 1, 5},
        {"near byte before its source", {0x41, 0xEA}, 16, DepackStatus::BadDistance, 1, 2},
        {"repeat before any offset", {0x41, 0x80}, 16, DepackStatus::RepeatWithoutOffset, 1, 2},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.input, c.outputSize);
        EXPECT_EQ(d.result.status, c.status) << c.name << ": " << depackStatusText(d.result.status);
        EXPECT_EQ(d.result.written, c.written) << c.name;
        EXPECT_EQ(d.result.inputOffset, c.offset) << c.name;
    }
}

namespace {

// Streams long enough that the fast path takes most of them, each ending in a way that hands over to the
// careful path at a different point.
PackedWriter longStream(int kind) {
    PackedWriter w('a');
    for (int k = 0; k < 80; ++k) {
        w.literal(static_cast<std::uint8_t>('b' + k % 20));
        if (kind != 1) w.shortMatch(1 + k % 3, 2 + k % 2);
        if (kind == 2 || kind == 4) w.gammaMatch(4 + k, 6 + k % 9);
        if (kind == 3 || kind == 4) w.repeatMatch(2 + k % 4);
        if (kind != 1) w.nearByte(k % 16 == 0 ? 0 : 1 + k % 3);
    }
    return w;
}

}  // namespace

TEST(DepackFormat, TagBytesShiftedInPlaceOnLongStreams) {
    struct Case { const char* name; int kind; int tail; std::size_t cut; std::size_t outputSize; };
    // tail 0: end marker; 1: a copy from before the first byte; 2: a gamma that runs to the end of the input
    const Case cases[] = {
        {"literals", 1, 0, 0, 4096},
        {"literals, short matches, near bytes", 0, 0, 0, 4096},
        {"with gamma matches", 2, 0, 0, 4096},
        {"with repeats", 3, 0, 0, 4096},
        {"every code", 4, 0, 0, 4096},
        {"every code, cut short", 4, 0, 37, 4096},
        {"every code, output too small", 4, 0, 0, 300},
        {"bad distance at the end", 4, 1, 0, 4096},
        {"endless gamma at the end", 4, 2, 0, 4096},
    };
    for (const Case& c : cases) {
        PackedWriter w = longStream(c.kind);
        if (c.tail == 1) w.gammaMatch(60000, 8);
        if (c.tail == 2) {
            w.putBit(1);
            w.putBit(0);
            for (int k = 0; k < 40; ++k) w.putBit(1);
        }
        w.end();
        Bytes stream = w.bytes();
        ASSERT_GT(stream.size(), 64u) << c.name;
        stream.resize(stream.size() - c.cut);

        Bytes input = stream, expectedInput = stream;
        Bytes output(c.outputSize, 0xA5), expected(c.outputSize, 0xA5);
        const DepackResult r = depack(input.data(), input.size(), output.data(), output.size());
        const DepackResult e = reference::depack(expectedInput.data(), expectedInput.size(), expected.data(), expected.size());
        EXPECT_EQ(r.status, e.status) << c.name;
        EXPECT_EQ(r.written, e.written) << c.name;
        EXPECT_EQ(r.inputOffset, e.inputOffset) << c.name;
        EXPECT_EQ(output, expected) << c.name;
        EXPECT_EQ(input, expectedInput) << c.name;
        if (c.tail == 0 && c.cut == 0 && c.outputSize == 4096) {
            EXPECT_TRUE(r.ok()) << c.name;
        }
    }
}
