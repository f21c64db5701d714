/*
 * Turns a module's bytes into a set of audio and pattern figures, and prints them. measure()
 * renders the full mix once, a second past the song's end, and takes loudness, levels, spectra and
 * the loop's seam from that one buffer. It then renders the channels of one instrument group at a
 * time to compare their energies, and reads the pattern data for repeats. The marks kept while
 * rendering tie frames to song positions, so sections, spectra and the seam all depend on them and
 * on the restart position read first.
 */
#include "figures.h"

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <stdexcept>

#include "record/loudness.h"

namespace music {

namespace {

constexpr int Rate = LoudnessMeter::Rate;
constexpr size_t Block = 64;  // frames a read: the row marks fall within 1.3 ms of the row's start

// Added when the order number changes between two reads, so an order that follows itself directly
// gets no second mark.
struct Mark {
    size_t frame;
    int order;
};

struct Render {
    std::vector<float> stereo;  // interleaved
    std::vector<Mark> orders;   // where each song position starts
    size_t frames() const { return stereo.size() / 2; }
};

// Renders the song once through and on into the loop for `past` seconds, only `channels` sounding (all when
// empty).
Render render(const std::vector<char>& bytes, const std::vector<int>& channels, double past) {
    // A fresh player for each render, so mutes and the play position from one never reach the
    // next. The extended class is needed for its per-channel mute.
    openmpt::module_ext player(bytes);
    if (!channels.empty()) {
        auto* interactive = static_cast<openmpt::ext::interactive*>(player.get_interface(openmpt::ext::interactive_id));
        for (int c = 0; c < player.get_num_channels(); ++c)
            interactive->set_channel_mute_status(c, std::find(channels.begin(), channels.end(), c) == channels.end());
    }
    // A repeat count of 1 means one more pass after the first. With 0 the player would stop at the
    // end, and there would be no audio after the seam to measure.
    player.set_repeat_count(1);
    const size_t limit = static_cast<size_t>((player.get_duration_seconds() + past) * Rate);
    Render out;
    out.stereo.reserve(2 * limit);
    float buffer[2 * Block];
    while (out.frames() < limit) {
        // Asked before the read, so a mark carries the frame at which the block begins. An order
        // that changes inside a block is noticed at the next one.
        const int order = player.get_current_order();
        if (out.orders.empty() || out.orders.back().order != order) out.orders.push_back({out.frames(), order});
        const size_t got = player.read_interleaved_stereo(Rate, Block, buffer);
        if (got == 0) break;
        out.stereo.insert(out.stereo.end(), buffer, buffer + 2 * got);
    }
    return out;
}

// A plain sum of squares over both sides, not a mean. The bounds are in frames and doubled to
// index the interleaved samples; `to` is cut to the render's length, so a render that ended early
// can be asked for the full range.
double energy(const Render& r, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = 2 * from; i < 2 * std::min(to, r.frames()); ++i) sum += static_cast<double>(r.stereo[i]) * r.stereo[i];
    return sum;
}

// Mean power of both sides over [from, to), dB against a full-scale square wave.
double levelDb(const Render& r, size_t from, size_t to) {
    // The floor of one frame avoids dividing by zero on an empty range, and the floor of 1e-20
    // turns silence into -200 dB instead of minus infinity. A constant 0.5 on both sides sums to
    // 0.5 a frame, halves to 0.25 and gives about -6 dB.
    const double frames = static_cast<double>(std::min(to, r.frames()) - std::min(from, to));
    return 10 * std::log10(std::max(energy(r, from, to) / 2 / std::max(frames, 1.0), 1e-20));
}

// In-place radix-2 transform without scaling; the size must be a power of two. The first loop puts
// the elements in bit-reversed order, with j counting as i does but from the top bit down: for n =
// 8, i = 1 gives j = 4 and i = 3 gives j = 6. The test i < j swaps each pair once, as a second
// swap would undo the first.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Joins transforms of half the length into ones of `len`, doubling until the whole array is
    // one. wk steps through the roots of unity by repeated multiplication.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * M_PI / static_cast<double>(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1);
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// A limit belongs to the band above it: 250 Hz exactly falls in band 1. The indices are those of
// Figures::bands.
int band(double hz) { return hz < 250 ? 0 : hz < 2000 ? 1 : hz < 5000 ? 2 : 3; }

// spectra() fills the two halves for different uses: the bands for the whole song, the centroid
// sums for the parts.
struct Spectrum {
    double mid[4] = {}, side[4] = {};
    double weighted = 0, total = 0;  // for the centroid: sum of power times frequency, and of power
};

// Hann-windowed blocks of the mid and side signals, each added to the spectrum of the part it starts in. One
// transform takes both: mid as the real part, side as the imaginary, told apart by their symmetry.
void spectra(const Render& r, size_t end, const std::vector<size_t>& bounds, Spectrum& whole, std::vector<Spectrum>& parts) {
    constexpr size_t N = 4096;
    std::vector<std::complex<double>> both(N);
    std::vector<double> window(N);
    for (size_t i = 0; i < N; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / N);
    // Blocks do not overlap, and a tail shorter than N is left out.
    for (size_t at = 0; at + N <= end; at += N) {
        for (size_t i = 0; i < N; ++i) {
            const double l = r.stereo[2 * (at + i)], rr = r.stereo[2 * (at + i) + 1];
            both[i] = window[i] * std::complex<double>((l + rr) / 2, (l - rr) / 2);
        }
        fft(both);
        // Counts the bounds at or before the block's start, so they must ascend; 0 means the block
        // starts before the first. With bounds 0 and 5000, the block at 4096 counts 1 and goes to
        // parts[0], though most of it lies beyond 5000, and the block at 8192 goes to parts[1].
        const size_t part = static_cast<size_t>(std::upper_bound(bounds.begin(), bounds.end(), at) - bounds.begin());
        // Starts at 1 because bin 0 has no partner at N - k inside the array; this also keeps any
        // constant offset out of the sums.
        for (size_t k = 1; k < N / 2; ++k) {
            // For real mid M and side S, bin k holds M + iS and the conjugate of bin N - k holds M
            // - iS. Their sum is 2M and their difference 2iS, and std::norm squares the magnitude,
            // hence the division by 4.
            const std::complex<double> x = both[k], y = std::conj(both[N - k]);
            const double hz = static_cast<double>(k) * Rate / N, m = std::norm(x + y) / 4, s = std::norm(x - y) / 4;
            const int b = band(hz);
            whole.mid[b] += m;
            whole.side[b] += s;
            if (part > 0 && part <= parts.size()) {
                parts[part - 1].weighted += (m + s) * hz;
                parts[part - 1].total += m + s;
            }
        }
    }
}

// The song positions as libopenmpt plays them the first time through, and the loop's start after them.
size_t loopFrame(const Render& r, int restart, size_t firstOrders) {
    // Relies on the first pass giving one mark per position, so that the mark after them is the
    // jump back. With 20 positions and a restart of 4, mark 20 must name order 4. 0 stands for no
    // such jump, and measure() refuses it.
    return firstOrders < r.orders.size() && r.orders[firstOrders].order == restart ? r.orders[firstOrders].frame : 0;
}

// Channels grouped by the instruments their notes name, in the order they first appear.
std::map<std::string, std::vector<int>> channelParts(openmpt::module& m) {
    std::vector<std::string> names = m.get_instrument_names(), channelNames(static_cast<size_t>(m.get_num_channels()));
    for (int p = 0; p < m.get_num_patterns(); ++p)
        for (int row = 0; row < m.get_pattern_num_rows(p); ++row)
            for (int c = 0; c < m.get_num_channels(); ++c) {
                const int i = m.get_pattern_row_channel_command(p, row, c, openmpt::module::command_instrument);
                // Instrument numbers count from 1, and 0 is an empty cell, hence the i - 1 below.
                if (i < 1 || i > static_cast<int>(names.size())) continue;
                std::string& label = channelNames[static_cast<size_t>(c)];
                const std::string& name = names[static_cast<size_t>(i - 1)];
                // The plus signs around both make whole names match: "Tom" is not found in
                // "+Tomtom+", but is in "+Crash+Tom+".
                if (("+" + label + "+").find("+" + name + "+") == std::string::npos) label += (label.empty() ? "" : "+") + name;
            }
    // Channels with the same label share one entry. The label keeps the order of first use, so
    // "Kick+Snare" and "Snare+Kick" are separate parts, and a channel that names no instrument is
    // in none.
    std::map<std::string, std::vector<int>> parts;
    for (size_t c = 0; c < channelNames.size(); ++c)
        if (!channelNames[c].empty()) parts[channelNames[c]].push_back(static_cast<int>(c));
    return parts;
}

// What the channels of `part` play in a pattern: every note and instrument, row by row.
std::string patternPrint(openmpt::module& m, int pattern, const std::vector<int>& channels) {
    std::string print;
    for (int row = 0; row < m.get_pattern_num_rows(pattern); ++row)
        for (int c : channels) {
            print += static_cast<char>(m.get_pattern_row_channel_command(pattern, row, c, openmpt::module::command_note));
            print += static_cast<char>(m.get_pattern_row_channel_command(pattern, row, c, openmpt::module::command_instrument));
        }
    return print;
}

bool isPart(const std::string& label, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (label.find(w) != std::string::npos) return true;
    return false;
}

// Consecutive 16-bar stretches (four patterns) that match in chords, lead and drums, through the song and its loop.
int alikeSections(openmpt::module& m, const std::map<std::string, std::vector<int>>& parts, int restart) {
    std::vector<int> chords, lead, drums;
    for (const auto& [label, channels] : parts) {
        // The first match wins: a label with both "Pad" and "Lead" counts as chords. The search is
        // case-sensitive, and parts that match nothing are not compared.
        std::vector<int>* group = isPart(label, {"Pad"})                               ? &chords
                                  : isPart(label, {"Lead"})                            ? &lead
                                  : isPart(label, {"Kick", "Snare", "hat", "Crash", "Tom"}) ? &drums
                                                                                       : nullptr;
        if (group != nullptr) group->insert(group->end(), channels.begin(), channels.end());
    }
    const int orders = m.get_num_orders();
    auto at = [&](int position) {  // the pattern at a song position, counting on through the loop
        // The restart must lie below the number of orders, or the remainder has no valid divisor.
        // With 20 orders and a restart of 4, position 21 becomes 4 + 1 % 16 = 5.
        const int loop = orders - restart;
        return m.get_order_pattern(position < orders ? position : restart + (position - orders) % loop);
    };
    auto stretch = [&](int from, const std::vector<int>& channels) {
        std::string print;
        for (int k = 0; k < 4; ++k) print += patternPrint(m, at(from + k), channels);
        return print;
    };
    int alike = 0;
    // Tries every position as a start, so stretches overlap and the count can reach the number of
    // orders. A group without channels compares equal everywhere and does not hold a match back.
    for (int i = 0; i < orders; ++i)
        if (stretch(i, chords) == stretch(i + 4, chords) && stretch(i, lead) == stretch(i + 4, lead) &&
            stretch(i, drums) == stretch(i + 4, drums))
            ++alike;
    return alike;
}

}  // namespace

double Figures::share(const std::string& part) const {
    for (const Part& p : parts)
        if (p.name == part) return p.share;
    return 0;
}

double Figures::levelSpread() const {
    // Without sections minmax_element returns the end iterator, which must not be dereferenced.
    if (sections.empty()) return 0;
    auto [low, high] = std::minmax_element(sections.begin(), sections.end(),
                                           [](const Section& a, const Section& b) { return a.level < b.level; });
    return high->level - low->level;
}

double Figures::centroidSpread() const {
    if (sections.empty()) return 0;
    auto [low, high] = std::minmax_element(sections.begin(), sections.end(),
                                           [](const Section& a, const Section& b) { return a.centroid < b.centroid; });
    return high->centroid - low->centroid;
}

Figures measure(const std::vector<char>& bytes) {
    openmpt::module m(bytes);
    Figures f;
    f.seconds = m.get_duration_seconds();
    f.patterns = m.get_num_patterns();
    f.orders = m.get_num_orders();
    // An XM header keeps the restart position in bytes 66 and 67, low byte first: 4 and 0 give 4,
    // 1 and 1 give 257. Shorter input leaves it at 0.
    if (bytes.size() >= 68) f.restart = static_cast<unsigned char>(bytes[66]) | static_cast<unsigned char>(bytes[67]) << 8;

    // The extra second supplies the audio after the seam; `end` below keeps it out of the figures
    // for the first pass.
    const Render mix = render(bytes, {}, 1.0);
    const size_t end = std::min(mix.frames(), static_cast<size_t>(f.seconds * Rate));
    const size_t loop = loopFrame(mix, f.restart, static_cast<size_t>(f.orders));
    // The second test also keeps mix.orders[restart] in range for the seam figures below.
    if (loop == 0 || static_cast<size_t>(f.restart) >= mix.orders.size())
        throw std::runtime_error("the song does not loop back to its restart position");

    const Loudness whole = measureLoudness(mix.stereo.data(), end);
    f.loudness = whole.integrated;
    f.truePeak = whole.truePeak;
    for (size_t i = 0; i < 2 * end; ++i) f.peak = std::max(f.peak, static_cast<double>(std::fabs(mix.stereo[i])));

    // The sections: each pattern from the loop's start on, the first time through.
    std::vector<size_t> bounds;
    // Stops at the number of orders, so the marks of the second pass make no sections.
    for (size_t i = 0; i < static_cast<size_t>(f.orders) && i < mix.orders.size(); ++i) bounds.push_back(mix.orders[i].frame);
    for (size_t i = static_cast<size_t>(f.restart); i < bounds.size(); ++i) {
        const size_t to = i + 1 < bounds.size() ? bounds[i + 1] : end;
        // The centroid stays 0 until the spectra have been summed below.
        f.sections.push_back({mix.orders[i].order, levelDb(mix, bounds[i], to), 0});
    }
    Spectrum spectrum;
    std::vector<Spectrum> perSection(bounds.size());
    spectra(mix, end, bounds, spectrum, perSection);
    double total = 0, mid[2] = {}, side[2] = {};
    for (int b = 0; b < 4; ++b) total += spectrum.mid[b] + spectrum.side[b];
    // Divided by the sum over the same four bands, so the shares add up to 1.
    for (int b = 0; b < 4; ++b) f.bands[b] = (spectrum.mid[b] + spectrum.side[b]) / total;
    for (int b = 0; b < 2; ++b) mid[b] = spectrum.mid[b], side[b] = spectrum.side[b];
    // The root turns a ratio of powers into one of amplitudes: side 0.01 against mid 0.25 gives
    // 0.2.
    f.sideMidLow = std::sqrt(side[0] / mid[0]);
    f.sideMidMiddle = std::sqrt(side[1] / mid[1]);
    for (size_t i = 0; i < f.sections.size(); ++i) {
        // perSection starts at the first position and f.sections at the restart, hence the offset.
        const Spectrum& s = perSection[static_cast<size_t>(f.restart) + i];
        f.sections[i].centroid = s.total > 0 ? s.weighted / s.total : 0;
    }

    // The loop's seam against the song's first way into the same position.
    const size_t first = mix.orders[static_cast<size_t>(f.restart)].frame, span = Rate / 5, near = Rate / 200;
    // Frames are unsigned, so subtracting more than `at` would wrap round. For a restart at frame
    // 0 the range is empty and levelDb() gives -200 dB.
    auto before = [&](size_t at) { return at > span ? at - span : 0; };
    f.seamBefore = levelDb(mix, before(loop), loop);
    f.seamAfter = levelDb(mix, loop, loop + span);
    f.firstBefore = levelDb(mix, before(first), first);
    f.firstAfter = levelDb(mix, first, first + span);
    for (size_t i = 1; i < mix.frames(); ++i) {
        const double step = std::max(std::fabs(mix.stereo[2 * i] - mix.stereo[2 * i - 2]),
                                     std::fabs(mix.stereo[2 * i + 1] - mix.stereo[2 * i - 1]));
        f.largestStep = std::max(f.largestStep, step);
        // Written as i + near > loop, not i > loop - near, so that no unsigned subtraction can
        // wrap. largestStep covers the whole render, including the second after the seam.
        if (i + near > loop && i < loop + near) f.seamStep = std::max(f.seamStep, step);
        if (i + near > first && i < first + near) f.firstStep = std::max(f.firstStep, step);
    }

    // Each part alone, the first time through.
    const std::map<std::string, std::vector<int>> parts = channelParts(m);
    // The shares hold raw energies until the sum is known. They are divided by the sum of the solo
    // renders, not by the mix's energy, because parts sounding together can reinforce or cancel
    // each other.
    double sum = 0;
    for (const auto& [name, channels] : parts) {
        const Render alone = render(bytes, channels, 0);
        f.parts.push_back({name, energy(alone, 0, end)});
        sum += f.parts.back().share;
    }
    for (Part& p : f.parts) p.share /= sum;
    std::sort(f.parts.begin(), f.parts.end(), [](const Part& a, const Part& b) { return a.share > b.share; });
    f.alikeSections = alikeSections(m, parts, f.restart);
    return f;
}

void print(const Figures& f, std::FILE* out) {
    // Minutes and seconds come from the same value: 125.5 s prints as 2:05.5.
    std::fprintf(out, "Length: %.1f s before the loop (%d:%04.1f), %d patterns in %d positions, the loop back to %d\n",
                 f.seconds, static_cast<int>(f.seconds) / 60, std::fmod(f.seconds, 60.0), f.patterns, f.orders, f.restart);
    std::fprintf(out, "Loudness: %.1f LUFS integrated, true peak %.1f dBTP, sample peak %.3f (%.1f dB)\n", f.loudness,
                 f.truePeak, f.peak, 20 * std::log10(f.peak));
    std::fprintf(out, "Energy: %.1f%% below 250 Hz, %.1f%% 250 Hz-2 kHz, %.1f%% 2-5 kHz, %.1f%% above 5 kHz\n",
                 100 * f.bands[0], 100 * f.bands[1], 100 * f.bands[2], 100 * f.bands[3]);
    std::fprintf(out, "Stereo: side/mid %.2f below 250 Hz, %.2f over 250 Hz-2 kHz\n", f.sideMidLow, f.sideMidMiddle);
    std::fprintf(out, "Parts, each alone, share of the energy:");
    // Comparing addresses finds the last part, which ends the line instead of adding a comma.
    for (const Part& p : f.parts) std::fprintf(out, " %s %.1f%%%s", p.name.c_str(), 100 * p.share, &p == &f.parts.back() ? "\n" : ",");
    std::fprintf(out, "Sections from the loop's start (position: level dB, centroid Hz):\n");
    // Four sections to a line; adding the restart to the index gives back the song position.
    for (size_t i = 0; i < f.sections.size(); ++i)
        std::fprintf(out, "  %2d: %6.1f %5.0f%s", static_cast<int>(i) + f.restart, f.sections[i].level, f.sections[i].centroid,
                     i % 4 == 3 || i + 1 == f.sections.size() ? "\n" : "   ");
    std::fprintf(out, "  spread: %.1f dB of level, %.0f Hz of brightness\n", f.levelSpread(), f.centroidSpread());
    std::fprintf(out, "Repeats: %d 16-bar sections with the same chords, lead and drums as the one before\n", f.alikeSections);
    std::fprintf(out, "Loop: mix %.1f dB before the seam and %.1f dB after (the first way in: %.1f and %.1f dB); largest "
                 "step between frames within 5 ms of it %.3f (the first way in %.3f, anywhere %.3f)\n",
                 f.seamBefore, f.seamAfter, f.firstBefore, f.firstAfter, f.seamStep, f.firstStep, f.largestStep);
}

}  // namespace music
