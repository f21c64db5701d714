/*
 * Feeds pieces of sound to one libebur128 state, then reads integrated loudness and true peak from
 * it for the gain calculation. The one-call measurements run a temporary meter through the same
 * path for either sample type.
 */
#include "record/loudness.h"

#include <algorithm>
#include <new>

#include <ebur128.h>

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
    ~State() { ebur128_destroy(&meter); }
};

LoudnessMeter::LoudnessMeter() : state_(std::make_unique<State>()) {
    state_->meter = ebur128_init(Channels, Rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (state_->meter == nullptr) throw std::bad_alloc();
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const std::int16_t* frames, std::size_t count) {
    // An empty piece is skipped before the library call; an error from the library becomes
    // std::bad_alloc.
    if (count > 0 && ebur128_add_frames_short(state_->meter, frames, count) != EBUR128_SUCCESS) throw std::bad_alloc();
}

void LoudnessMeter::add(const float* frames, std::size_t count) {
    if (count > 0 && ebur128_add_frames_float(state_->meter, frames, count) != EBUR128_SUCCESS) throw std::bad_alloc();
}

Loudness LoudnessMeter::result() const {
    Loudness out;
    ebur128_loudness_global(state_->meter, &out.integrated);
    double peak = 0;
    for (unsigned channel = 0; channel < Channels; ++channel) {
        double p = 0;
        if (ebur128_true_peak(state_->meter, channel, &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
    }
    // The louder channel's linear peak becomes decibels: 0.5 gives about -6.02. Zero has no
    // logarithm, so it maps to minus infinity.
    out.truePeak = peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    return out;
}

namespace {

template <typename Sample>
Loudness measure(const Sample* frames, std::size_t count) {
    LoudnessMeter meter;
    meter.add(frames, count);
    return meter.result();
}

}  // namespace

Loudness measureLoudness(const std::int16_t* frames, std::size_t count) { return measure(frames, count); }
Loudness measureLoudness(const float* frames, std::size_t count) { return measure(frames, count); }

double loudnessGain(const Loudness& measured, double target, double ceiling) {
    // Silence measures as minus infinity, which would otherwise turn into an infinite gain.
    if (!std::isfinite(measured.integrated) || !std::isfinite(measured.truePeak)) return 0;
    // At -20 LUFS and -3 dBTP, target -14 asks for 6 dB but ceiling -1 allows only 2, so 2 is
    // returned.
    return std::min(target - measured.integrated, ceiling - measured.truePeak);
}
