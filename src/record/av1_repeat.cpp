#include "record/av1_repeat.h"

namespace {

// Bits from the most significant of the first byte on; reading past the end gives zeros and marks the reader
// failed.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t read(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++at_) {
            if (at_ >= 8 * size_) {
                failed_ = true;
                return 0;
            }
            value = value << 1 | (data_[at_ / 8] >> (7 - at_ % 8) & 1);
        }
        return value;
    }
    bool flag() { return read(1) != 0; }
    bool failed() const { return failed_; }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
    bool failed_ = false;
};

constexpr int ObuSequenceHeader = 1, ObuFrameHeader = 3, ObuFrame = 6;
constexpr int KeyFrame = 0, IntraOnlyFrame = 2, SwitchFrame = 3;
constexpr int Select = 2;  // a sequence's "each frame chooses"
constexpr unsigned AllSlots = 0xFF;

// A LEB128 number; false past the end or beyond 32 bits.
bool readLeb128(const std::uint8_t* data, std::size_t size, std::size_t& at, std::size_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (at >= size) return false;
        const std::uint8_t byte = data[at++];
        value |= static_cast<std::size_t>(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// The variable-length code of timing_info's ticks per picture: leading zeros, then as many bits.
void skipUvlc(BitReader& bits) {
    int zeros = 0;
    while (!bits.failed() && !bits.flag()) ++zeros;
    if (zeros < 32) bits.read(zeros);
}

}  // namespace

bool Av1Repeats::see(const std::uint8_t* packet, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t header = packet[at++];
        const int type = header >> 3 & 15;
        const bool extension = header & 4, sized = header & 2;
        int temporalId = 0, spatialId = 0;
        if (header & 0x80) return false;
        if (extension) {
            if (at >= size) return false;
            temporalId = packet[at] >> 5;
            spatialId = packet[at] >> 3 & 3;
            ++at;
        }
        std::size_t length = size - at;
        if (sized && (!readLeb128(packet, size, at, length) || length > size - at)) return false;
        if (type == ObuSequenceHeader && !readSequence(packet + at, length)) return false;
        if ((type == ObuFrameHeader || type == ObuFrame) && !readFrameHeader(packet + at, length, temporalId, spatialId))
            return false;
        at += length;
    }
    return true;
}

bool Av1Repeats::readSequence(const std::uint8_t* data, std::size_t size) {
    BitReader bits(data, size);
    Sequence s;
    bits.read(3);  // profile
    bits.read(1);  // still picture
    s.reduced = bits.flag();
    int bufferDelayBits = 0;
    if (s.reduced) {
        bits.read(5);
    } else {
        s.timing = bits.flag();
        if (s.timing) {
            bits.read(32);
            bits.read(32);
            s.equalInterval = bits.flag();
            if (s.equalInterval) skipUvlc(bits);
            s.decoderModel = bits.flag();
            if (s.decoderModel) {
                bufferDelayBits = static_cast<int>(bits.read(5)) + 1;
                bits.read(32);
                s.removalBits = static_cast<int>(bits.read(5)) + 1;
                s.presentationBits = static_cast<int>(bits.read(5)) + 1;
            }
        }
        const bool initialDelay = bits.flag();
        const int points = static_cast<int>(bits.read(5)) + 1;
        for (int i = 0; i < points; ++i) {
            const int idc = static_cast<int>(bits.read(12));
            if (bits.read(5) > 7) bits.read(1);  // level, tier
            int modelled = -1;
            if (s.decoderModel && bits.flag()) {
                bits.read(bufferDelayBits);
                bits.read(bufferDelayBits);
                bits.read(1);
                modelled = idc;
            }
            if (initialDelay && bits.flag()) bits.read(4);
            s.operatingPoints.push_back(modelled);
        }
    }
    const int widthBits = static_cast<int>(bits.read(4)) + 1, heightBits = static_cast<int>(bits.read(4)) + 1;
    bits.read(widthBits);
    bits.read(heightBits);
    if (!s.reduced) s.frameIds = bits.flag();
    if (s.frameIds) {
        const int delta = static_cast<int>(bits.read(4)) + 2;
        s.idBits = static_cast<int>(bits.read(3)) + 1 + delta;
    }
    bits.read(3);  // 128x128 superblocks, filter intra, intra edge filter
    if (!s.reduced) {
        bits.read(4);  // inter-intra, masked compound, warped motion, dual filter
        const bool orderHint = bits.flag();
        if (orderHint) bits.read(2);  // joint compound, reference motion vectors
        s.screenTools = bits.flag() ? Select : static_cast<int>(bits.read(1));
        s.integerMv = s.screenTools > 0 ? (bits.flag() ? Select : static_cast<int>(bits.read(1))) : Select;
        if (orderHint) s.orderHintBits = static_cast<int>(bits.read(3)) + 1;
    }
    if (bits.failed()) return false;
    s.known = true;
    sequence_ = s;
    return true;
}

bool Av1Repeats::readFrameHeader(const std::uint8_t* data, std::size_t size, int temporalId, int spatialId) {
    const Sequence& s = sequence_;
    if (!s.known) return false;
    if (s.reduced) {  // every frame a shown key frame
        holding_ = 0;
        return true;
    }
    BitReader bits(data, size);
    if (bits.flag()) {  // shows a kept frame again; a key frame shown so fills every slot, and only once
        const unsigned slot = 1u << bits.read(3);
        holding_ = keySlots_ & slot ? 0 : slot;
        if (keySlots_ & slot) keySlots_ = AllSlots;
        return !bits.failed();
    }
    const int type = static_cast<int>(bits.read(2));
    const bool shown = bits.flag(), intra = type == KeyFrame || type == IntraOnlyFrame;
    if (shown && s.decoderModel && !s.equalInterval) bits.read(s.presentationBits);
    if (!shown) bits.read(1);  // showable
    const bool resilient = type == SwitchFrame || (type == KeyFrame && shown) ? true : bits.flag();
    bits.read(1);  // no probability updates
    const int screenTools = s.screenTools == Select ? static_cast<int>(bits.read(1)) : s.screenTools;
    if (screenTools && s.integerMv == Select) bits.read(1);  // integer motion vectors
    if (s.frameIds) bits.read(s.idBits);
    if (type != SwitchFrame) bits.read(1);  // frame size override
    bits.read(s.orderHintBits);
    if (!intra && !resilient) bits.read(3);  // primary reference frame
    if (s.decoderModel && bits.flag()) {
        for (int idc : s.operatingPoints) {
            if (idc < 0) continue;
            const bool inLayers = (idc >> temporalId & 1) && (idc >> (spatialId + 8) & 1);
            if (idc == 0 || inLayers) bits.read(s.removalBits);
        }
    }
    const unsigned refresh = type == SwitchFrame || (type == KeyFrame && shown) ? AllSlots : bits.read(8);
    if (bits.failed()) return false;
    keySlots_ = type == KeyFrame ? keySlots_ | refresh : keySlots_ & ~refresh;
    // A shown key frame may not be shown again: until the encoder's next frame, nothing to repeat.
    if (shown) holding_ = type == KeyFrame ? 0 : refresh;
    else holding_ &= ~refresh;
    return true;
}

std::vector<std::uint8_t> Av1Repeats::repeat() const {
    // Frame ids and presentation times would have to be followed too; no encoder here writes them.
    if (holding_ == 0 || !sequence_.known || sequence_.frameIds || (sequence_.decoderModel && !sequence_.equalInterval))
        return {};
    unsigned slot = 0;
    while (!(holding_ >> slot & 1)) ++slot;
    // show_existing_frame, the slot, the trailing one bit
    return {ObuFrameHeader << 3 | 2, 1, static_cast<std::uint8_t>(0x80 | slot << 4 | 0x08)};
}
