// Loudness of a sound track as video sites measure it (ITU-R BS.1770 integrated loudness and true peak,
// through libebur128), and the one gain that brings a track to a target without its true peak passing a
// ceiling. Interleaved stereo at 48 kHz.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

struct Loudness {
    double integrated = -HUGE_VAL;  // LUFS; -inf for a track that never rises above the gate (silence)
    double truePeak = -HUGE_VAL;    // dBTP
};

// Measures a track given in pieces, in order.
class LoudnessMeter {
public:
    LoudnessMeter();  // throws std::bad_alloc when libebur128 cannot start
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const std::int16_t* frames, std::size_t count);
    void add(const float* frames, std::size_t count);  // full scale at +-1
    Loudness result() const;

    static constexpr int Rate = 48000, Channels = 2;

private:
    struct State;
    std::unique_ptr<State> state_;
};

Loudness measureLoudness(const std::int16_t* frames, std::size_t count);
Loudness measureLoudness(const float* frames, std::size_t count);

// The gain in dB that brings `measured` to `target` LUFS, lowered where needed so the true peak stays at or
// below `ceiling` dBTP. A silent track gets 0 dB.
double loudnessGain(const Loudness& measured, double target, double ceiling = -1.0);

inline double decibelsToFactor(double db) { return std::pow(10.0, db / 20.0); }
