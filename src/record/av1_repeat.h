// AV1 frames that show the frame before again: a frame header alone (show_existing_frame) naming a slot of the
// decoder's reference frames that holds the picture last shown. It decodes as an exact copy and changes no
// reference, so the encoder's next frame finds the decoder as it left it. Which slots hold the picture is read
// from the sequence header and the frame headers of the encoder's packets. A key frame may not be shown twice
// this way: the frame after one is the encoder's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Av1Repeats {
public:
    // Follows one packet of the encoder (OBUs with their sizes, as in WebM) or the codec's configuration
    // record's OBUs; false when a header cannot be read.
    bool see(const std::uint8_t* packet, std::size_t size);
    // A frame that shows the last shown picture again; empty when the decoder holds none that may be.
    std::vector<std::uint8_t> repeat() const;

private:
    struct Sequence {
        bool known = false, reduced = false, timing = false, equalInterval = false, decoderModel = false;
        bool frameIds = false;
        int idBits = 0, orderHintBits = 0, presentationBits = 0, removalBits = 0;
        int screenTools = 2, integerMv = 2;  // 2: chosen by each frame
        std::vector<int> operatingPoints;    // idc of each that has a decoder model, else -1
    };
    bool readSequence(const std::uint8_t* data, std::size_t size);
    bool readFrameHeader(const std::uint8_t* data, std::size_t size, int temporalId, int spatialId);

    Sequence sequence_;
    unsigned holding_ = 0;   // slots holding the last shown picture, one bit each
    unsigned keySlots_ = 0;  // slots holding a key frame
};
