// Composes the invitation's music and writes it as an XM module: every instrument is synthesized here and every
// pattern is built from the section table below. Usage: lantern-compose-music OUTPUT.XM

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "xm_writer.h"

namespace {

// ---------------------------------------------------------------------------------------------------------------
// The song. Key of C major, 138 BPM, four rows a beat, one bar is 16 rows, one pattern is four bars.
// Drum steps: one character a row, repeated to fill the pattern: '.' rest, 'x' hit, 'X' accent, 'o' open hat,
// '1'..'9' a hit at that loudness. Bass steps follow the bar's chord: 'R' root, 'O' octave.
// Arp steps pick from the bar's chord voicing: '0'..'2' its voices, '3' the lowest voice an octave up.
// Lead: one token a row: a note ("E5", "F#4"), '.' holds, '^' releases.

struct Chord {
    const char* name;
    const char* bass;
    const char* voicing[3];
};

const Chord chordTable[] = {
    {"C", "C3", {"C4", "E4", "G4"}},
    {"G", "G2", {"B3", "D4", "G4"}},
    {"Am", "A2", {"C4", "E4", "A4"}},
    {"F", "F2", {"C4", "F4", "A4"}},
    {"Dm", "D3", {"D4", "F4", "A4"}},
};

#define REST "................"
#define FOUR_ON_FLOOR "x...x...x...x..."
#define BACKBEAT "....x.......x..."
#define SNARE_FILL "....x...x.x.xxXX"
#define SNARE_ROLL "x.......x......." "x...x...x...x..." "x.x.x.x.x.x.x.x." "3344556677889999"
#define HATS_OFFBEAT "x.o.x.o.x.o.x.o."
#define HATS_DRIVE "x.oxx.oxx.oxx.oX"
#define BASS_OFFBEAT "..R...R...R...R."
#define BASS_BOUNCE "..R...O...R...O."
#define ARP_UP "0123012301230123"
#define ARP_WAVE "0123210301232103"

struct Section {
    const char* name;
    const char* chords;  // one a bar
    const char* kick;
    const char* snare;
    const char* hats;
    const char* bass;
    const char* arp;
    int leadVolume;
    const char* lead;
};

const Section sections[] = {
    {"intro", "C G Am F", REST, REST, REST, REST, ARP_UP, 0, ""},
    {"intro beat", "C G Am F", FOUR_ON_FLOOR, REST REST REST SNARE_FILL, HATS_OFFBEAT, BASS_OFFBEAT, ARP_UP, 0, ""},
    {"theme", "C G Am F", FOUR_ON_FLOOR, BACKBEAT, HATS_DRIVE, BASS_OFFBEAT, ARP_UP, 64,
     "E5 . G5 . C6 . B5 . C6 . . . G5 . . . "
     "D5 . G5 . B5 . A5 . B5 . . . G5 . . . "
     "C5 . E5 . A5 . G5 . A5 . . . E5 . . . "
     "F5 . A5 . C6 . D6 . C6 . . . A5 . G5 . "},
    {"theme answer", "C G Am F", FOUR_ON_FLOOR, BACKBEAT BACKBEAT BACKBEAT SNARE_FILL, HATS_DRIVE, BASS_OFFBEAT,
     ARP_UP, 64,
     "E5 . G5 . C6 . B5 . C6 . . . E6 . . . "
     "D6 . C6 . B5 . C6 . D6 . . . G5 . . . "
     "E6 . D6 . C6 . B5 . C6 . B5 . A5 . . . "
     "A5 . G5 . F5 . A5 . C6 . . . . . ^ . "},
    {"chorus", "Am F C G", FOUR_ON_FLOOR, BACKBEAT, HATS_DRIVE, BASS_BOUNCE, ARP_WAVE, 64,
     "E5 . . . A5 . . . C6 . . . . . B5 . "
     "A5 . . . F5 . . . C6 . . . . . A5 . "
     "G5 . . . E5 . . . G5 . . . C6 . . . "
     "B5 . . . . . . . D6 . . . B5 . . . "},
    {"chorus cadence", "Dm G C G", FOUR_ON_FLOOR, BACKBEAT BACKBEAT BACKBEAT SNARE_FILL, HATS_DRIVE, BASS_BOUNCE,
     ARP_WAVE, 64,
     "F5 . . . A5 . . . D6 . . . . . C6 . "
     "B5 . . . G5 . . . D6 . . . B5 . . . "
     "C6 . B5 . C6 . D6 . E6 . . . . . . . "
     "D6 . . . B5 . . . G5 . . . B5 . D6 . "},
    {"break", "Am F C G", REST, REST, REST, "R...............", ARP_WAVE, 48,
     "C6 . . . . . . . B5 . . . A5 . . . "
     "A5 . . . . . . . G5 . . . F5 . . . "
     "G5 . . . . . . . E5 . . . G5 . . . "
     "B5 . . . . . . . . . . . D6 . . . "},
    {"build", "Am F G G", FOUR_ON_FLOOR, SNARE_ROLL, "..o...o...o...o.", BASS_OFFBEAT, ARP_UP, 58,
     "A5 . C6 . E6 . D6 . C6 . . . A5 . . . "
     "A5 . C6 . F6 . E6 . C6 . . . A5 . . . "
     "G5 . B5 . D6 . C6 . B5 . . . G5 . . . "
     "D6 . B5 . D6 . E6 . F6 . . . G6 . . . "},
    {"groove", "C G Am F", FOUR_ON_FLOOR, BACKBEAT BACKBEAT BACKBEAT SNARE_FILL, HATS_DRIVE, BASS_BOUNCE, ARP_UP,
     0, ""},
};

// Song positions (indices into sections); the song loops back to the first theme, past the intro.
const std::uint8_t songOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 8};
constexpr std::uint16_t RestartPosition = 2;

constexpr int Bpm = 138;
constexpr int Speed = 6;
constexpr int Rows = 64;
constexpr int RowsPerBar = 16;

enum Channel { KickChannel, SnareChannel, HatChannel, BassChannel, LeadChannel, EchoChannel, ArpChannel, PadChannel,
               ChannelCount = PadChannel + 3 };

// Stereo placement of each channel (0 left, 128 centre, 255 right), applied with every note.
const std::uint8_t channelPan[ChannelCount] = {128, 120, 188, 128, 128, 44, 212, 40, 128, 216};

enum Instrument { Kick = 1, Snare, ClosedHat, OpenHat, Bass, Lead, Pad, Pluck, Echo };

// Note volumes (0..64).
constexpr int HitVolume = 64, HatVolume = 48, OpenHatVolume = 50, KickVolume = 48;
constexpr int BassVolume = 44, ArpVolume = 18, PadVolume = 24;
constexpr int EchoDelayRows = 3;
constexpr int EchoRingRows = 6;  // how long an echo is heard: its envelope dies within this many rows
constexpr double EchoLevel = 0.45;

// ---------------------------------------------------------------------------------------------------------------
// Building the patterns.

std::uint8_t parseNote(const std::string& name) {
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad note \"" + name + "\"");
    int semitone = semitones[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') semitone++, at++;
    else if (name[at] == 'b') semitone--, at++;
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '7') throw std::runtime_error("bad note \"" + name + "\"");
    return xm::note(name[at] - '0', semitone);
}

std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (*p == '\0') return out;
        } else {
            word += *p;
        }
    }
}

const Chord& findChord(const std::string& name) {
    for (const Chord& c : chordTable)
        if (name == c.name) return c;
    throw std::runtime_error("unknown chord \"" + name + "\"");
}

std::vector<const Chord*> barChords(const Section& s) {
    std::vector<const Chord*> bars;
    for (const std::string& name : words(s.chords)) bars.push_back(&findChord(name));
    if (bars.size() != Rows / RowsPerBar) throw std::runtime_error("need a chord a bar");
    return bars;
}

// The step of a row in a step string that repeats every bar or spans the pattern.
char stepAt(const char* steps, int row) {
    size_t length = std::strlen(steps);
    if (length != RowsPerBar && length != Rows) throw std::runtime_error(std::string("bad step length of \"") + steps + "\"");
    return steps[static_cast<size_t>(row) % length];
}

void place(xm::Pattern& p, int row, int channel, std::uint8_t note, int instrument, int volume) {
    xm::Cell& c = p.at(row, channel);
    c.note = note;
    c.instrument = static_cast<std::uint8_t>(instrument);
    c.volume = static_cast<std::uint8_t>(0x10 + volume);
    if (channelPan[channel] != 128) {
        c.effect = 0x08;
        c.param = channelPan[channel];
    }
}

void addDrums(xm::Pattern& p, const char* steps, int channel, int instrument, int volume) {
    for (int row = 0; row < Rows; ++row) {
        char step = stepAt(steps, row);
        int level = step == 'x' ? volume
                    : step == 'X' ? std::min(64, volume + 12)
                    : (step >= '1' && step <= '9') ? (step - '0') * 7
                                                   : 0;
        if (step == 'o' && channel == HatChannel) place(p, row, channel, xm::note(4, 0), OpenHat, OpenHatVolume);
        else if (level > 0) place(p, row, channel, xm::note(4, 0), instrument, level);
        else if (step != '.') throw std::runtime_error(std::string("bad drum step '") + step + "'");
    }
}

void addBass(xm::Pattern& p, const Section& s, const std::vector<const Chord*>& bars) {
    for (int row = 0; row < Rows; ++row) {
        char step = stepAt(s.bass, row);
        if (step == '.') continue;
        int offset = step == 'R' ? 0 : step == 'O' ? 12 : -1;
        if (offset < 0) throw std::runtime_error(std::string("bad bass step '") + step + "'");
        std::uint8_t root = parseNote(bars[row / RowsPerBar]->bass);
        place(p, row, BassChannel, static_cast<std::uint8_t>(root + offset), Bass, BassVolume);
    }
}

void addArp(xm::Pattern& p, const Section& s, const std::vector<const Chord*>& bars) {
    for (int row = 0; row < Rows; ++row) {
        char step = stepAt(s.arp, row);
        if (step == '.') continue;
        if (step < '0' || step > '3') throw std::runtime_error(std::string("bad arp step '") + step + "'");
        const Chord& chord = *bars[row / RowsPerBar];
        int voice = step - '0';
        std::uint8_t note = voice == 3 ? parseNote(chord.voicing[0]) + 12 : parseNote(chord.voicing[voice]);
        place(p, row, ArpChannel, note, Pluck, ArpVolume);
    }
}

// The pads are struck once, when the song opens, and never again: every later chord glides each voice to its
// note at once (a tone portamento without an instrument keeps the envelope where it is), so the pad neither dips
// at a bar nor at the loop. A pattern opens with a glide whatever came before it, as patterns follow several others.
void addPad(xm::Pattern& p, const std::vector<const Chord*>& bars, bool opensSong) {
    for (int voice = 0; voice < 3; ++voice) {
        const int channel = PadChannel + voice;
        std::uint8_t playing = 0;
        for (int bar = 0; bar < Rows / RowsPerBar; ++bar) {
            std::uint8_t note = parseNote(bars[bar]->voicing[voice]);
            if (bar == 0 && opensSong) {
                place(p, 0, channel, note, Pad, PadVolume);
            } else if (bar == 0 || note != playing) {
                xm::Cell& c = p.at(bar * RowsPerBar, channel);
                c.note = note;
                c.effect = 0x03;
                c.param = 0xFF;
            }
            playing = note;
        }
    }
}

// The lead's note at each row of the pattern (0 where it rests).
std::vector<std::uint8_t> leadNotes(const std::vector<std::string>& tokens) {
    std::vector<std::uint8_t> notes(Rows, 0);
    std::uint8_t playing = 0;
    for (int row = 0; row < Rows; ++row) {
        const std::string& t = tokens[static_cast<size_t>(row)];
        if (t == "^") playing = 0;
        else if (t != ".") playing = parseNote(t);
        notes[static_cast<size_t>(row)] = playing;
    }
    return notes;
}

bool semitoneApart(int a, int b) { return a != 0 && b != 0 && (std::abs(a - b) % 12 == 1 || std::abs(a - b) % 12 == 11); }

// The lead, and on its own channel the same line a dotted eighth later, quieter and dying away, as a tape echo
// would. An echo is silenced at the row where the lead moves a semitone from it, and left out when that comes
// within a row, so the two never rub; the echo that rings past a pattern's end is silenced as the next one starts, as it
// cannot know the lead there. A section without a lead releases the last note of the one before.
void addLead(xm::Pattern& p, const Section& s) {
    std::vector<std::string> tokens = words(s.lead);
    if (tokens.empty()) {
        p.at(0, LeadChannel).note = p.at(0, EchoChannel).note = xm::KeyOff;
        return;
    }
    if (tokens.size() != Rows) throw std::runtime_error("the lead needs " + std::to_string(Rows) + " tokens, one a row");
    const std::vector<std::uint8_t> lead = leadNotes(tokens);
    p.at(0, EchoChannel).volume = 0x10;  // whatever pattern came before, its last echo ends as this one starts
    int echoVolume = static_cast<int>(std::lround(s.leadVolume * EchoLevel));
    int cutRow = Rows;  // where the echo sounding now is silenced
    for (int row = 0; row < Rows; ++row) {
        const std::string& t = tokens[static_cast<size_t>(row)];
        if (t == ".") continue;
        if (t == "^") p.at(row, LeadChannel).note = xm::KeyOff;
        else place(p, row, LeadChannel, lead[static_cast<size_t>(row)], Lead, s.leadVolume);
        const int echoRow = row + EchoDelayRows;
        if (t == "^" || echoRow >= Rows) continue;
        const std::uint8_t note = lead[static_cast<size_t>(row)];
        int clash = echoRow;
        while (clash < std::min(Rows, echoRow + EchoRingRows) && !semitoneApart(note, lead[static_cast<size_t>(clash)]))
            ++clash;
        if (clash < echoRow + 2) continue;  // a blip of a row is no echo
        if (cutRow > echoRow && cutRow < Rows) p.at(cutRow, EchoChannel).volume = 0;  // meant for the echo before
        place(p, echoRow, EchoChannel, note, Echo, echoVolume);
        cutRow = clash < echoRow + EchoRingRows ? clash : Rows;
        if (cutRow < Rows) p.at(cutRow, EchoChannel).volume = 0x10;  // volume 0 as the lead moves a semitone away
    }
}

xm::Pattern buildPattern(const Section& s, bool opensSong) {
    xm::Pattern p(Rows, ChannelCount);
    std::vector<const Chord*> bars = barChords(s);
    addDrums(p, s.kick, KickChannel, Kick, KickVolume);
    addDrums(p, s.snare, SnareChannel, Snare, HitVolume);
    addDrums(p, s.hats, HatChannel, ClosedHat, HatVolume);
    addBass(p, s, bars);
    addArp(p, s, bars);
    addPad(p, bars, opensSong);
    addLead(p, s);
    return p;
}

// ---------------------------------------------------------------------------------------------------------------
// The instruments.

constexpr double Pi = 3.14159265358979323846;
constexpr double MiddleC = 261.6255653;
constexpr int Period = 128;          // frames per cycle of every pitched sample at its own rate
constexpr double DrumRate = 44100;   // frames per second of the drum samples at note C-4
constexpr double PeakLevel = 0.9;    // every sample is scaled to this part of full scale

// Relative note and finetune that make note C-4 play the sample at `rate` frames a second.
void tuneTo(xm::Sample& s, double rate) {
    double semitones = 12 * std::log2(rate / 8363.0);
    long whole = std::lround(semitones);
    s.relativeNote = static_cast<std::int8_t>(whole);
    s.finetune = static_cast<std::int8_t>(std::lround((semitones - static_cast<double>(whole)) * 128));
}

std::vector<std::int16_t> toPcm(const std::vector<double>& wave) {
    double peak = 1e-9;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    std::vector<std::int16_t> pcm;
    pcm.reserve(wave.size());
    for (double v : wave) pcm.push_back(static_cast<std::int16_t>(std::lround(v / peak * PeakLevel * 32767)));
    return pcm;
}

// Harmonic amplitudes of a sawtooth softened above `corner` harmonics.
std::vector<double> sawSpectrum(int harmonics, double corner) {
    std::vector<double> a;
    for (int h = 1; h <= harmonics; ++h) a.push_back(1.0 / h / std::sqrt(1 + (h / corner) * (h / corner)));
    return a;
}

std::vector<double> pulseSpectrum(int harmonics, double duty) {
    std::vector<double> a;
    for (int h = 1; h <= harmonics; ++h) a.push_back(std::sin(Pi * h * duty) / h);
    return a;
}

struct Voice {
    int extraCycles;  // cycles more or fewer than the loop's own count: the detune
    double weight;
};

// A seamless loop of `cycles` periods. Every voice fits a whole number of cycles into the same loop, so detuned
// voices beat slowly and still join up at the loop point.
std::vector<double> additiveLoop(int cycles, const std::vector<Voice>& voices, const std::vector<double>& spectrum) {
    int frames = cycles * Period;
    std::vector<double> wave(static_cast<size_t>(frames), 0.0);
    for (size_t v = 0; v < voices.size(); ++v) {
        for (size_t h = 0; h < spectrum.size(); ++h) {
            double step = 2 * Pi * static_cast<double>(h + 1) * (cycles + voices[v].extraCycles) / frames;
            double phase = 2.1 * static_cast<double>(v * (h + 1));
            double amplitude = voices[v].weight * spectrum[h];
            for (int i = 0; i < frames; ++i) wave[static_cast<size_t>(i)] += amplitude * std::sin(step * i + phase);
        }
    }
    return wave;
}

xm::Instrument pitched(const char* name, const std::vector<double>& loop) {
    xm::Instrument ins;
    ins.name = name;
    ins.sample.data = toPcm(loop);
    ins.sample.loopLength = static_cast<std::uint32_t>(loop.size());
    tuneTo(ins.sample, MiddleC * Period);
    return ins;
}

// Deterministic white noise, so the module comes out the same on every build.
class Noise {
public:
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_ = 0x2468ACE1u;
};

// A one-shot sample of `seconds`, voice(t) giving each frame in turn.
xm::Instrument drum(const char* name, double seconds, const std::function<double(double)>& voice) {
    std::vector<double> wave;
    int frames = static_cast<int>(seconds * DrumRate);
    for (int i = 0; i < frames; ++i) {
        double tail = std::min(1.0, (frames - i) / (0.01 * DrumRate));  // 10 ms to silence at the end
        wave.push_back(voice(i / DrumRate) * tail);
    }
    xm::Instrument ins;
    ins.name = name;
    ins.sample.data = toPcm(wave);
    tuneTo(ins.sample, DrumRate);
    return ins;
}

double kickVoice(double t) {
    // A sine swept down from 170 Hz to 48 Hz; the phase is the integral of that frequency.
    double phase = 2 * Pi * (48 * t + 122 * 0.035 * (1 - std::exp(-t / 0.035)));
    return std::tanh(1.8 * std::sin(phase) * std::exp(-t / 0.17)) / std::tanh(1.8);
}

// A tuned body under noise whose thud a gentle high-pass takes out.
std::function<double(double)> snareVoice() {
    return [noise = Noise(), previous = 0.0, high = 0.0](double t) mutable {
        double n = noise.next();
        high = 0.55 * high + n - previous;
        previous = n;
        double body = 0.6 * std::sin(2 * Pi * 190 * t) * std::exp(-t / 0.05) +
                      0.3 * std::sin(2 * Pi * 330 * t) * std::exp(-t / 0.03);
        return body + 0.8 * high * std::exp(-t / 0.11);
    };
}

// Twice-differenced noise, only the sizzle left, dying away with time constant `decay`.
std::function<double(double)> hatVoice(double decay) {
    return [noise = Noise(), a = 0.0, b = 0.0, decay](double t) mutable {
        double n = noise.next();
        double out = n - 2 * a + b;
        b = a;
        a = n;
        return out * std::exp(-t / decay);
    };
}

std::vector<xm::Instrument> instruments() {
    std::vector<xm::Instrument> list;
    list.push_back(drum("Kick", 0.42, kickVoice));
    list.push_back(drum("Snare", 0.30, snareVoice()));
    list.push_back(drum("Closed hat", 0.09, hatVoice(0.018)));
    list.push_back(drum("Open hat", 0.45, hatVoice(0.13)));

    std::vector<double> bassSpectrum = sawSpectrum(40, 5);
    bassSpectrum[0] *= 1.6;  // a firmer fundamental
    xm::Instrument bass = pitched("Bass", additiveLoop(1, {{0, 1}}, bassSpectrum));
    bass.volume = {{{0, 64}, {3, 56}, {10, 34}, {22, 12}, {36, 0}}, -1};
    list.push_back(bass);

    xm::Instrument lead = pitched("Lead", additiveLoop(300, {{0, 1}, {1, 0.35}}, pulseSpectrum(14, 0.3)));
    lead.volume = {{{0, 60}, {3, 64}, {10, 50}}, 2};
    lead.fadeout = 0x0C00;
    lead.vibratoSweep = 48;
    lead.vibratoDepth = 2;
    lead.vibratoRate = 10;
    list.push_back(lead);

    xm::Instrument pad = pitched("Pad", additiveLoop(150, {{-1, 0.4}, {0, 1}, {1, 0.4}}, sawSpectrum(28, 7)));
    pad.volume = {{{0, 0}, {10, 36}, {24, 52}, {40, 48}}, 3};
    pad.fadeout = 0x0300;
    list.push_back(pad);

    xm::Instrument pluck = pitched("Pluck", additiveLoop(1, {{0, 1}}, sawSpectrum(24, 10)));
    pluck.volume = {{{0, 64}, {2, 48}, {8, 24}, {18, 8}, {30, 0}}, -1};
    list.push_back(pluck);

    // The echo: the lead's tone, dying away within EchoRingRows rows instead of holding.
    xm::Instrument echo = lead;
    echo.name = "Echo";
    echo.volume = {{{0, 64}, {4, 46}, {12, 24}, {24, 8}, {34, 0}}, -1};
    echo.vibratoSweep = 0;
    list.push_back(echo);
    return list;
}

xm::Module compose() {
    xm::Module m;
    m.name = "lANtERn'99";
    m.channels = ChannelCount;
    m.speed = Speed;
    m.bpm = Bpm;
    m.orders.assign(std::begin(songOrder), std::end(songOrder));
    m.restart = RestartPosition;
    for (const Section& s : sections) {
        try {
            const bool opensSong = &s - sections == songOrder[0];
            m.patterns.push_back(buildPattern(s, opensSong));
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string("section \"") + s.name + "\": " + e.what());
        }
    }
    m.instruments = instruments();
    return m;
}

void writeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) throw std::runtime_error(std::string("cannot write ") + path);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: %s OUTPUT.XM\nComposes the invitation's music and writes it as an XM module.\n", argv[0]);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "%s: expected one output file name (see --help)\n", argv[0]);
        return 2;
    }
    try {
        writeFile(argv[1], xm::write(compose()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
