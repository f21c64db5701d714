// Measures the composed music as a listener hears it: renders the module with libopenmpt, the whole mix and one
// layer at a time, and prints the figures that README.md quotes. Usage: lantern-measure-music MODULE.XM

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "figures.h"
#include "../../tools/tool_files.h"
#include "sound/module_file.h"

namespace {

constexpr Tool tool{"lantern-measure-music"};

// The channels as the composer lays them out.
constexpr int Kick = 0, Snare = 1, Hats = 2, Lead = 5, Echo = 6, Pad = 9;
constexpr int Rate = 48000;
constexpr int RowsPerBar = 16;

struct RowMark {
    size_t frame;
    int order;
    int row;
};

struct Render {
    std::vector<float> left, right;
    std::vector<RowMark> rows;  // where each row starts
};

// Renders the song `passes` times through (the first pass, then the loop), only `channels` sounding (all when
// empty). Small blocks keep the row marks within a third of a millisecond.
Render render(const std::vector<char>& bytes, const std::vector<int>& channels, int passes) {
    openmpt::module_ext player(bytes);
    auto* interactive = static_cast<openmpt::ext::interactive*>(player.get_interface(openmpt::ext::interactive_id));
    if (!channels.empty())
        for (int c = 0; c < player.get_num_channels(); ++c)
            interactive->set_channel_mute_status(c, std::find(channels.begin(), channels.end(), c) == channels.end());
    player.set_repeat_count(passes - 1);
    Render out;
    constexpr size_t Block = 16;
    float l[Block], r[Block];
    int lastOrder = -1, lastRow = -1;
    for (;;) {
        int order = player.get_current_order(), row = player.get_current_row();
        if (order != lastOrder || row != lastRow) out.rows.push_back({out.left.size(), order, row});
        lastOrder = order, lastRow = row;
        size_t got = player.read(Rate, Block, l, r);
        if (got == 0) break;
        out.left.insert(out.left.end(), l, l + got);
        out.right.insert(out.right.end(), r, r + got);
    }
    return out;
}

double toDb(double power) { return 10 * std::log10(std::max(power, 1e-20)); }

// Mean power of both sides over [from, from + length), in dB below a full-scale square wave.
double levelDb(const Render& r, size_t from, size_t length) {
    double sum = 0;
    size_t to = std::min(r.left.size(), from + length), n = 0;
    for (size_t i = from; i < to; ++i, ++n) sum += (r.left[i] * r.left[i] + r.right[i] * r.right[i]) / 2;
    return toDb(n ? sum / static_cast<double>(n) : 0);
}

size_t ms(double milliseconds) { return static_cast<size_t>(milliseconds * Rate / 1000); }

// The rows where a channel starts a note (or, with `anyEvent`, has a note, a key-off or a volume), as render
// frames, from the module's own pattern data.
std::vector<size_t> noteStarts(const openmpt::module& m, const Render& r, int channel, bool anyEvent = false) {
    std::vector<size_t> starts;
    for (const RowMark& mark : r.rows) {
        const int pattern = m.get_order_pattern(mark.order);
        int note = m.get_pattern_row_channel_command(pattern, mark.row, channel, openmpt::module::command_note);
        int volume = m.get_pattern_row_channel_command(pattern, mark.row, channel, openmpt::module::command_volumeffect);
        if ((note >= 1 && note <= 120) || (anyEvent && (note != 0 || volume != 0))) starts.push_back(mark.frame);
    }
    return starts;
}

double meanHitDb(const Render& r, const std::vector<size_t>& starts) {
    double sum = 0;
    for (size_t s : starts) sum += levelDb(r, s, ms(50));
    return starts.empty() ? -200 : sum / static_cast<double>(starts.size());
}

void padBars(const Render& pads, int restart) {
    std::printf("Pad layer, each bar: level of its first 50 ms against the whole bar (dB)\n");
    double worst = 0;
    for (size_t i = 0; i < pads.rows.size(); ++i) {
        const RowMark& start = pads.rows[i];
        if (start.row % RowsPerBar != 0 || i + RowsPerBar >= pads.rows.size()) continue;
        bool songStart = i == 0;
        bool seam = i > 0 && start.order == restart && pads.rows[i - 1].order != restart - 1 && start.row == 0;
        double drop = levelDb(pads, start.frame, ms(50)) -
                      levelDb(pads, start.frame, pads.rows[i + RowsPerBar].frame - start.frame);
        if (start.row == 0) std::printf("  position %2d:", start.order);
        std::printf(" %+6.1f", drop);
        if (seam) std::printf(" (the loop's seam)");
        if (start.row == 48) std::printf("\n");
        if (!songStart) worst = std::min(worst, drop);
    }
    std::printf("  largest drop after the first bar: %.1f dB\n", -worst);
}

// Level of the echo after each of its notes that rings alone for half a second, relative to its first 30 ms.
void echoDecay(const openmpt::module& m, const Render& echo) {
    std::vector<size_t> starts = noteStarts(m, echo, Echo), events = noteStarts(m, echo, Echo, true);
    const double at[] = {100, 200, 300, 400, 500};
    double sum[5] = {};
    int count = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        auto next = std::upper_bound(events.begin(), events.end(), starts[i]);
        if (next != events.end() && *next - starts[i] < ms(560)) continue;
        double first = levelDb(echo, starts[i], ms(30));
        for (int k = 0; k < 5; ++k) sum[k] += levelDb(echo, starts[i] + ms(at[k]), ms(30)) - first;
        ++count;
    }
    std::printf("Echo: level after a note, against its first 30 ms (%d notes that ring alone):", count);
    for (int k = 0; k < 5; ++k) std::printf(" %.0f ms %+.1f dB%s", at[k], count ? sum[k] / count : 0.0, k < 4 ? "," : "\n");
}

// Rows in which the echo still sounds (within 30 dB of its loudest row) a semitone from the lead's note.
void echoClashes(const openmpt::module& m, const Render& echo) {
    std::vector<double> rowDb;
    for (size_t i = 0; i + 1 < echo.rows.size(); ++i)  // from 5 ms into the row, past the mixer's volume ramp
        rowDb.push_back(levelDb(echo, echo.rows[i].frame + ms(5), echo.rows[i + 1].frame - echo.rows[i].frame - ms(5)));
    if (rowDb.empty()) return;
    double loudest = *std::max_element(rowDb.begin(), rowDb.end());
    int leadNote = 0, echoNote = 0, clashes = 0;
    double worst = -200;
    for (size_t i = 0; i < rowDb.size(); ++i) {
        int pattern = m.get_order_pattern(echo.rows[i].order);
        for (auto [channel, note] : {std::pair{Lead, &leadNote}, std::pair{Echo, &echoNote}}) {
            int n = m.get_pattern_row_channel_command(pattern, echo.rows[i].row, channel, openmpt::module::command_note);
            if (n >= 1 && n <= 120) *note = n;
            else if (n > 120) *note = 0;
        }
        int interval = std::abs(leadNote - echoNote) % 12;
        if (leadNote && echoNote && (interval == 1 || interval == 11) && rowDb[i] > loudest - 30) {
            ++clashes;
            worst = std::max(worst, rowDb[i] - loudest);
        }
    }
    std::printf("Echo against the lead: %d rows a semitone apart while the echo sounds", clashes);
    if (clashes) std::printf(" (loudest %.1f dB under the echo's loudest row)", worst);
    std::printf("\n");
}

// The figures, or what keeps them from being had; the tool's guard catches whatever else escapes.
int measureModule(const char* path) {
    std::vector<char> bytes;
    std::string error;
    if (!readWholeFile(path, bytes, LargestModuleFile, error)) return tool.fail(error);
    try {
        openmpt::module m(bytes);
        if (bytes.size() < 68) return tool.fail("too short for an XM header");
        const int restart = static_cast<unsigned char>(bytes[66]) | static_cast<unsigned char>(bytes[67]) << 8;

        Render pads = render(bytes, {Pad, Pad + 1, Pad + 2}, 2);
        padBars(pads, restart);
        Render echo = render(bytes, {Echo}, 1);
        echoDecay(m, echo);
        echoClashes(m, echo);

        Render kick = render(bytes, {Kick}, 1), snare = render(bytes, {Snare}, 1), hats = render(bytes, {Hats}, 1);
        double kickDb = meanHitDb(kick, noteStarts(m, kick, Kick));
        std::printf("Drums, mean of each hit's first 50 ms: kick %.1f dB, snare %+.1f dB and hats %+.1f dB against "
                    "the kick; whole song: snare %+.1f dB, hats %+.1f dB against the kick\n",
                    kickDb, meanHitDb(snare, noteStarts(m, snare, Snare)) - kickDb,
                    meanHitDb(hats, noteStarts(m, hats, Hats)) - kickDb,
                    levelDb(snare, 0, snare.left.size()) - levelDb(kick, 0, kick.left.size()),
                    levelDb(hats, 0, hats.left.size()) - levelDb(kick, 0, kick.left.size()));

        music::print(music::measure(bytes), stdout);
    } catch (const openmpt::exception& e) {
        return tool.fail(std::string(path) + ": libopenmpt cannot play it: " + e.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return runTool(tool.name, [] {
            std::printf("Usage: lantern-measure-music MODULE.XM\nRenders the composed music at 48 kHz, the mix and each layer alone, and "
                        "prints its pads, echo and drums, its length, loudness and true peak, spectrum and stereo, the\n"
                        "parts' shares, each section's level and brightness, repeats and the loop's seam.\n");
            return 0;
        });
    }
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != 0)) return tool.usageError("expected one module file (see --help)");
    return runTool(tool.name, [&] { return measureModule(argv[1]); });
}
