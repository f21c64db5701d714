// H.264 frames that show the frame before again, every macroblock skipped, written between an encoder's own
// frames so that a still picture costs a few bytes and no encoding. They need the encoder's stream to be of
// the simplest kind: no B-frames, one reference frame, picture order from the frame numbers (x264 with
// bframes=0 and ref=1). The repeats are reference frames that copy the previous one, so the encoder's next
// frame finds in the decoder the same picture it was predicted from; its frame number is renumbered to follow
// them. Packets and parameter sets are Annex B byte streams.
#pragma once

#include <cstdint>
#include <vector>

using NalBytes = std::vector<std::uint8_t>;

class H264Repeats {
public:
    // From the encoder's sequence and picture parameter sets; false when the stream is not one this can add
    // repeats to.
    bool start(const std::uint8_t* parameterSets, std::size_t size);
    // The parameter sets with the repeats' own picture parameter set (CAVLC, id 1) added.
    NalBytes parameterSets() const;
    // One frame that repeats the frame before.
    NalBytes repeat();
    // Renumbers the frame of an encoder packet, in place; false when a slice cannot be read.
    bool renumber(NalBytes& packet);

private:
    NalBytes parameterSets_;
    int frameNumBits_ = 0;
    unsigned macroblocks_ = 0;
    unsigned nextFrameNum_ = 0;
};
