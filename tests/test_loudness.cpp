#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "record/loudness.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr std::size_t Seconds = 4;

// A sine of the given frequency and peak (dBFS) on both channels, as 16-bit samples.
std::vector<std::int16_t> sine(double hertz, double peakDb, double phase = 0) {
    std::vector<std::int16_t> out;
    const double amplitude = 32767 * std::pow(10.0, peakDb / 20);
    for (std::size_t i = 0; i < Seconds * LoudnessMeter::Rate; ++i) {
        auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * Pi * hertz * i / LoudnessMeter::Rate + phase)));
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

std::size_t frames(const std::vector<std::int16_t>& s) { return s.size() / 2; }

// A 1 kHz sine on both channels reads its own peak level in LUFS (the K-weighting is unity there).
TEST(Loudness, SinesReadTheirLevelAndTheGainMeetsTheTargetOrTheCeiling) {
    struct Case {
        double peakDb, target, gain;
    } cases[] = {
        {-20, -14, 6},   // quiet: raised to the target
        {-3, -14, -11},  // loud: lowered
        {-8, 0, 7},      // the target would put the true peak at 0 dBTP: held at -1
    };
    for (const Case& c : cases) {
        auto s = sine(1000, c.peakDb);
        Loudness l = measureLoudness(s.data(), frames(s));
        EXPECT_NEAR(l.integrated, c.peakDb, 0.1) << c.peakDb;
        EXPECT_NEAR(l.truePeak, c.peakDb, 0.1) << c.peakDb;
        EXPECT_NEAR(loudnessGain(l, c.target), c.gain, 0.15) << c.peakDb;
    }
}

// A quarter of the sample rate with its samples 45 degrees off the crests: every sample is at 0.707 of the
// wave's peak, which lies between them. The true peak sees it; a sample peak would read 3 dB too low.
TEST(Loudness, TruePeakSeesThePeakBetweenSamples) {
    auto s = sine(LoudnessMeter::Rate / 4.0, -3, Pi / 4);
    Loudness l = measureLoudness(s.data(), frames(s));
    EXPECT_NEAR(l.truePeak, -3, 0.5);
}

TEST(Loudness, SilenceNeedsNoGain) {
    std::vector<std::int16_t> quiet(2 * LoudnessMeter::Rate, 0);
    Loudness l = measureLoudness(quiet.data(), frames(quiet));
    EXPECT_TRUE(std::isinf(l.integrated) && l.integrated < 0);
    EXPECT_EQ(loudnessGain(l, -14), 0);
    EXPECT_EQ(loudnessGain(Loudness{}, -14), 0);
}

// Pieces of any size, 16-bit or float, measure as the whole track does.
TEST(Loudness, PiecesAndFloatsMeasureAsTheWhole) {
    auto s = sine(440, -12);
    Loudness whole = measureLoudness(s.data(), frames(s));
    LoudnessMeter pieces;
    for (std::size_t at = 0, step = 1; at < frames(s); at += step, step = step * 3 % 1601 + 1)
        pieces.add(s.data() + 2 * at, std::min(step, frames(s) - at));
    std::vector<float> f(s.begin(), s.end());
    for (float& v : f) v /= 32768;
    Loudness floats = measureLoudness(f.data(), frames(s));
    EXPECT_DOUBLE_EQ(pieces.result().integrated, whole.integrated);
    EXPECT_DOUBLE_EQ(pieces.result().truePeak, whole.truePeak);
    EXPECT_NEAR(floats.integrated, whole.integrated, 0.01);
    EXPECT_NEAR(floats.truePeak, whole.truePeak, 0.01);
}

}  // namespace
