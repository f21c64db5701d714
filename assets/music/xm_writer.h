// A minimal writer of FastTracker 2 extended modules (format version 0x0104): one 16-bit sample per instrument,
// packed patterns, linear frequency table. Header-only so that tests can build small modules with it too.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

constexpr std::uint8_t KeyOff = 97;

// Note number of a pitch: octave 4, semitone 0 is C-4 (note 49), the pitch a sample plays at its own rate.
constexpr std::uint8_t note(int octave, int semitone) { return static_cast<std::uint8_t>(octave * 12 + semitone + 1); }

struct Cell {
    std::uint8_t note = 0;        // 1..96, KeyOff, or 0 for none
    std::uint8_t instrument = 0;  // 1-based, 0 for none
    std::uint8_t volume = 0;      // volume column byte (0x10 + 0..64 sets the volume), 0 for none
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};

struct Pattern {
    int rows = 64;
    int channels = 0;
    std::vector<Cell> cells;

    Pattern(int rowCount, int channelCount)
        : rows(rowCount), channels(channelCount), cells(static_cast<size_t>(rowCount * channelCount)) {}
    Cell& at(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
    const Cell& at(int row, int channel) const { return cells[static_cast<size_t>(row * channels + channel)]; }
};

struct Envelope {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> points;  // (tick, value 0..64), at most 12
    int sustain = -1;                                             // point index, -1 for none
};

struct Sample {
    std::vector<std::int16_t> data;
    std::uint32_t loopStart = 0;   // in sample frames
    std::uint32_t loopLength = 0;  // 0: no loop
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;      // 1/128 semitone
    std::int8_t relativeNote = 0;
    std::uint8_t panning = 128;
};

struct Instrument {
    std::string name;
    Sample sample;
    Envelope volume;
    std::uint16_t fadeout = 0;
    std::uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct Module {
    std::string name;
    int channels = 4;
    std::uint16_t speed = 6;  // ticks per row
    std::uint16_t bpm = 125;
    std::vector<std::uint8_t> orders;
    std::uint16_t restart = 0;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

namespace detail {

class Out {
public:
    std::vector<std::uint8_t> bytes;

    void u8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

inline void writeHeader(Out& out, const Module& m) {
    out.text("Extended Module: ", 17);
    out.text(m.name, 20);
    out.u8(0x1A);
    out.text("lantern compose", 20);
    out.u16(0x0104);
    out.u32(276);  // header size from here: fixed fields plus the 256-entry order table
    out.u16(static_cast<unsigned>(m.orders.size()));
    out.u16(m.restart);
    out.u16(static_cast<unsigned>(m.channels));
    out.u16(static_cast<unsigned>(m.patterns.size()));
    out.u16(static_cast<unsigned>(m.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(m.speed);
    out.u16(m.bpm);
    for (size_t i = 0; i < 256; ++i) out.u8(i < m.orders.size() ? m.orders[i] : 0);
}

// A cell as the packed form: a mask byte naming the fields that follow, or all five bytes when all are there.
inline void writeCell(Out& out, const Cell& c) {
    const std::uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
    unsigned mask = 0;
    for (unsigned i = 0; i < 5; ++i)
        if (fields[i] != 0) mask |= 1u << i;
    if (mask != 0x1F) out.u8(0x80 | mask);
    for (unsigned i = 0; i < 5; ++i)
        if (mask & (1u << i)) out.u8(fields[i]);
}

inline void writePattern(Out& out, const Pattern& p) {
    Out data;
    for (const Cell& c : p.cells) writeCell(data, c);
    out.u32(9);
    out.u8(0);
    out.u16(static_cast<unsigned>(p.rows));
    out.u16(static_cast<unsigned>(data.bytes.size()));
    out.bytes.insert(out.bytes.end(), data.bytes.begin(), data.bytes.end());
}

inline void writeEnvelope(Out& out, const Envelope& e) {
    for (size_t i = 0; i < 12; ++i) {
        out.u16(i < e.points.size() ? e.points[i].first : 0);
        out.u16(i < e.points.size() ? e.points[i].second : 0);
    }
}

inline void writeInstrument(Out& out, const Instrument& ins) {
    const Sample& s = ins.sample;
    out.u32(263);
    out.text(ins.name, 22);
    out.u8(0);
    out.u16(1);
    out.u32(40);
    out.zeros(96);  // every note plays sample 0
    writeEnvelope(out, ins.volume);
    writeEnvelope(out, Envelope{});
    out.u8(static_cast<unsigned>(ins.volume.points.size()));
    out.u8(0);
    out.u8(ins.volume.sustain < 0 ? 0 : static_cast<unsigned>(ins.volume.sustain));
    out.zeros(5);  // volume loop, panning sustain and loop
    out.u8(ins.volume.points.empty() ? 0 : (ins.volume.sustain < 0 ? 1 : 3));
    out.u8(0);
    out.u8(ins.vibratoType);
    out.u8(ins.vibratoSweep);
    out.u8(ins.vibratoDepth);
    out.u8(ins.vibratoRate);
    out.u16(ins.fadeout);
    out.zeros(22);

    out.u32(static_cast<std::uint32_t>(s.data.size() * 2));
    out.u32(s.loopStart * 2);
    out.u32(s.loopLength * 2);
    out.u8(s.volume);
    out.u8(static_cast<std::uint8_t>(s.finetune));
    out.u8((s.loopLength ? 1 : 0) | 0x10);  // forward loop, 16-bit
    out.u8(s.panning);
    out.u8(static_cast<std::uint8_t>(s.relativeNote));
    out.u8(0);
    out.text(ins.name, 22);

    std::int16_t previous = 0;  // sample data is stored as differences
    for (std::int16_t v : s.data) {
        out.u16(static_cast<std::uint16_t>(v - previous));
        previous = v;
    }
}

}  // namespace detail

inline std::vector<std::uint8_t> write(const Module& m) {
    detail::Out out;
    detail::writeHeader(out, m);
    for (const Pattern& p : m.patterns) detail::writePattern(out, p);
    for (const Instrument& ins : m.instruments) detail::writeInstrument(out, ins);
    return std::move(out.bytes);
}

}  // namespace xm
