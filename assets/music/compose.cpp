// Composes the invitation's music and writes it as an XM module: every instrument is synthesized here and every
// pattern is built from the section table below. Usage: lantern-compose-music OUTPUT.XM

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../tools/tool_files.h"
#include "xm_writer.h"

namespace {

// ---------------------------------------------------------------------------------------------------------------
// The song. A minor with its relative C major, 138 BPM, four rows a beat, a bar is 16 rows, a pattern four bars.
// Drum steps: one character a row, repeated to fill the pattern: '.' rest, 'x' hit, 'X' accent, 'o' open hat,
// '1'..'9' a hit at that loudness; on the percussion channel 'c' crash, 'h' 'm' 'l' high, middle and low tom.
// Bass steps follow the bar's chord: 'R' root, 'O' octave, '5' fifth, 'b' the scale step below the next bar's root
// (a passing note), '.' lets the note ring. Arp steps pick from the chord's voicing: '0'..'2' its voices low to
// high, an octave above the pads, '3' '4' '5' the same an octave higher still.
// Lead: "NOTE:ROWS" items ("E5:4", C4 is middle C), "~NOTE:ROWS" slides into the note, "-:ROWS" rests; 64 rows.

struct Chord {
    const char* name;
    const char* bass;
    const char* voicing[3];
};

const Chord chordTable[] = {
    {"Am", "A2", {"C4", "E4", "A4"}}, {"Em", "E2", {"E4", "G4", "B4"}}, {"E", "E2", {"E4", "G#4", "B4"}},
    {"F", "F2", {"C4", "F4", "A4"}},  {"G", "G2", {"D4", "G4", "B4"}},  {"C", "C3", {"C4", "E4", "G4"}},
    {"Dm", "D3", {"D4", "F4", "A4"}}, {"Bb", "A#2", {"D4", "F4", "A#4"}},
};

#define REST "................"
#define FOUR "x...x...x...x..."
#define HATS_8 "x.x.x.x.x.x.x.x."
#define HATS_OPEN "x.o.x.o.x.o.x.o."
#define HATS_16 "xxXxxxXxxxXxxxXo"
#define BACKBEAT "....x.......x..."
#define KICK_VERSE "x.....x...x....."
#define KICK_CHORUS "x...x...x...x.x."
#define KICK_HALF "x.........x....."
#define SNARE_HALF "........x......."
#define SNARE_FILL "....x...x.x.xxXX"
#define TOM_FILL "........hhmmmlll"
#define ARP_SPARSE "0.2.4.2.0.2.4.2."
#define ARP_RUN "0123423104231432"
#define ARP_BELL "3...4...5...4..."

struct Section {
    const char* name;
    const char* chords;  // one a bar
    int level;           // the global volume as the section starts (0..64)
    int levelTo;         // and where it has risen to at its end
    const char* kick;
    const char* snare;
    const char* hats;
    const char* perc;
    const char* bass;
    const char* arp;
    int arpVolume;
    int padVolume;
    int leadVolume;
    const char* lead;
};

const Section sections[] = {
    {"intro", "Am F Dm E", 40, 40, REST, REST, REST, REST, REST, ARP_SPARSE, 39, 57, 0, ""},
    {"intro beat", "Am F Dm E", 56, 56, REST REST FOUR FOUR, REST REST REST SNARE_FILL, HATS_8, "c...............",
     "R.......R.......", ARP_SPARSE, 39, 52, 0, ""},
    {"verse", "Am Em F G", 64, 64, KICK_VERSE, BACKBEAT, HATS_8, "c...............", "R.....R.R...O.5b", REST, 0, 43, 56,
     "A4:3 C5:3 E5:2 A5:6 G5:2  E5:3 D5:1 B4:4 G4:2 B4:2 E5:4  F5:6 E5:2 C5:4 A4:4  B4:2 D5:2 G5:8 -:4"},
    {"verse answer", "Am Em F E", 64, 64, KICK_VERSE, BACKBEAT BACKBEAT BACKBEAT "....x.......x.xx", HATS_8,
     REST, "R.....R.R...O.5b", REST, 0, 43, 56,
     "A4:3 C5:3 E5:2 A5:4 C6:4  B5:6 G5:2 E5:4 D5:2 E5:2  C5:3 D5:3 F5:2 A5:4 ~G5:2 F5:2  E5:4 B4:2 D5:2 G#5:8"},
    {"verse two", "Am Em F G", 64, 64, KICK_VERSE, BACKBEAT, HATS_OPEN, "c...............", "R.....R.R...O.5b",
     ARP_SPARSE, 29, 43, 56,
     "-:2 E5:2 A5:3 B5:3 C6:2 B5:2 A5:2  G5:4 ~B5:4 E5:6 D5:2  C5:2 F5:2 A5:2 C6:4 ~D6:2 C6:2 A5:2  "
     "B5:3 A5:3 G5:2 D5:4 G5:4"},
    {"climb", "Dm Em F E", 64, 64, KICK_VERSE, BACKBEAT BACKBEAT "....x...x...x..." SNARE_FILL, HATS_OPEN,
     REST REST REST TOM_FILL, "R.R.R.R.R.R.R.Rb", ARP_SPARSE, 31, 46, 58,
     "D5:2 F5:2 A5:4 D5:2 F5:2 A5:4  E5:2 G5:2 B5:4 E5:2 G5:2 B5:4  F5:2 A5:2 C6:4 A5:2 C6:2 E6:4  B5:4 D6:4 E6:8"},
    {"chorus", "F G C Am", 64, 64, KICK_CHORUS, BACKBEAT, HATS_16, "c...............", "R.O.R.O.R.O.R.Ob",
     ARP_RUN, 26, 48, 62,
     "C6:6 A5:2 C6:4 D6:4  D6:6 B5:2 G5:4 ~A5:2 B5:2  C6:4 E6:4 G6:4 E6:2 C6:2  E6:8 ~D6:2 C6:2 A5:4"},
    {"chorus answer", "F G E Am", 64, 64, KICK_CHORUS, BACKBEAT, HATS_16, REST, "R.O.R.O.R.O.R.Ob", ARP_RUN, 26,
     48, 62, "C6:6 A5:2 C6:4 F6:4  E6:2 D6:2 B5:4 D6:4 G6:4  E6:4 D6:2 B5:2 G#5:4 B5:4  A5:12 -:4"},
    {"chorus high", "F G C Am", 64, 64, KICK_CHORUS, BACKBEAT, HATS_16, "c...............", "R.O.R.O.R.O.R.Ob",
     ARP_RUN, 26, 48, 62,
     "A5:2 C6:2 F6:4 E6:2 C6:2 A5:4  B5:2 D6:2 G6:4 F6:2 D6:2 B5:4  C6:4 E6:4 G6:6 ~A6:2  G6:4 E6:4 C6:2 B5:2 A5:4"},
    {"chorus cadence", "Dm E Am Am", 62, 58, KICK_CHORUS KICK_CHORUS KICK_CHORUS "x.......x.x.x...",
     BACKBEAT BACKBEAT BACKBEAT "....x...x.x.xxXX", HATS_16, REST REST REST TOM_FILL, "R.O.R.O.R.O.R.Ob",
     ARP_RUN, 26, 48, 62, "A5:4 D6:4 F6:4 E6:2 D6:2  E6:6 D6:2 B5:4 G#5:4  A5:12 -:4  C6:2 B5:2 A5:2 E5:2 -:8"},
    {"bridge", "Dm G C F", 62, 62, KICK_HALF, SNARE_HALF, HATS_OPEN, "c...............", "R.......5...O...",
     ARP_BELL, 34, 54, 56,
     "F5:4 E5:2 D5:2 A4:8  B4:2 D5:2 G5:4 F5:2 D5:2 B4:4  E5:4 D5:2 C5:2 G4:8  A4:2 C5:2 F5:4 E5:2 F5:2 A5:4"},
    {"bridge turn", "Bb G E E", 62, 64, KICK_HALF, SNARE_HALF SNARE_HALF SNARE_HALF "........x...x.xX", HATS_OPEN,
     REST, "R.......5...O...", ARP_BELL, 34, 54, 58,
     "D6:8 ~C6:4 A#5:4  B5:8 ~A5:4 G5:4  G#5:4 B5:4 E6:8  D6:4 B5:4 G#5:4 -:4"},
    {"break", "Am F Dm E", 30, 30, REST, REST, REST, REST, "R...............", REST, 0, 48, 0, ""},
    {"break song", "Am F Dm E", 30, 34, REST, REST, REST, REST, "R...............", ARP_SPARSE, 31, 48, 40,
     "E5:16  F5:8 ~E5:4 C5:4  D5:8 F5:8  E5:12 -:4"},
    {"build", "F G Am Am", 40, 56, FOUR, "x...x...x...x...", HATS_8, REST, "R.R.R.R.R.R.R.R.", ARP_RUN, 21, 48, 0, ""},
    {"build up", "F G E E", 56, 64, FOUR, "x.x.x.x.x.x.x.x." "x.x.x.x.x.x.x.x." "xxxxxxxxxxxxxxxx" "3344556677889999",
     HATS_16, REST REST REST TOM_FILL, "R.R.R.R.R.R.R.R.", ARP_RUN, 23, 52, 60,
     "A5:4 C6:4 F6:8  B5:4 D6:4 G6:8  G#5:4 B5:4 E6:8  E6:8 -:8"},
    {"last cadence", "Dm E Am Am", 62, 56, KICK_CHORUS KICK_CHORUS KICK_CHORUS "x.......x.x.x.x.",
     BACKBEAT BACKBEAT BACKBEAT SNARE_FILL, HATS_16, REST REST REST "hhmmllll........", "R.O.R.O.R.O.R.Ob",
     ARP_RUN, 26, 48, 62, "A5:4 D6:4 F6:4 E6:2 D6:2  E6:6 D6:2 B5:4 G#5:4  A5:24 -:8"},
    {"riff", "Am Em F G", 64, 64, KICK_VERSE, BACKBEAT, HATS_OPEN, "c...............", "R..R..R.O..R.5.b",
     ARP_SPARSE, 29, 43, 56,
     "A5:2 -:1 A5:1 E5:2 A5:2 C6:2 B5:2 A5:2 E5:2  G5:2 -:1 G5:1 E5:2 G5:2 B5:2 A5:2 G5:2 E5:2  "
     "F5:2 -:1 F5:1 C5:2 F5:2 A5:2 G5:2 F5:2 C5:2  D5:2 G5:2 B5:2 D6:2 B5:2 G5:2 D5:4"},
    {"riff answer", "Am Em F E", 64, 60, KICK_VERSE, BACKBEAT BACKBEAT BACKBEAT SNARE_FILL, HATS_OPEN,
     REST REST REST TOM_FILL, "R..R..R.O..R.5.b", ARP_SPARSE, 29, 43, 56,
     "A5:2 -:1 A5:1 E5:2 A5:2 C6:2 B5:2 A5:2 E5:2  G5:2 -:1 G5:1 E5:2 G5:2 B5:2 A5:2 G5:2 E5:2  "
     "F5:2 -:1 F5:1 C5:2 F5:2 A5:2 G5:2 F5:2 C5:2  E5:2 G#5:2 B5:2 D6:2 E6:8"},
};

// Song positions (indices into sections). The loop goes back to the first verse, past the intro; the song ends on
// the intro's beat, so the loop enters the verse the way the song first did.
const std::uint8_t songOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6, 7, 8, 16, 17, 18, 1};
constexpr std::uint16_t RestartPosition = 2;

constexpr int Bpm = 138;
constexpr int Speed = 6;
constexpr int Rows = 64;
constexpr int RowsPerBar = 16;
constexpr int Bars = Rows / RowsPerBar;

enum Channel { KickChannel, SnareChannel, HatChannel, PercChannel, BassChannel, LeadChannel, EchoChannel, ArpChannel,
               ArpEchoChannel, PadChannel, OctaveChannel = PadChannel + 3, ControlChannel, ChannelCount };

// Stereo placement of a channel where its instrument's own would not do (0 left, 255 right), set with every note;
// 0 leaves the instrument's. The pads and the two plucks share instruments across the stereo field.
const std::uint8_t channelPan[ChannelCount] = {0, 0, 0, 0, 0, 0, 0, 224, 32, 16, 240, 88, 0, 0};

enum Instrument { Kick = 1, Snare, ClosedHat, OpenHat, Crash, Tom, Bass, Lead, Pad, Pluck, Echo, LeadOctave };

constexpr int KickVolume = 46, SnareVolume = 46, HatVolume = 34, OpenHatVolume = 32, CrashVolume = 34,
              TomVolume = 56, BassVolume = 30;
constexpr int EchoDelayRows = 3;
constexpr int EchoRingRows = 6;  // how long an echo is heard: its envelope dies within this many rows
constexpr double EchoLevel = 0.65;
constexpr double OctaveLevel = 0.3;  // the lead's double an octave up, a soft tone that brightens it
constexpr int ArpEchoRows = 3;
constexpr double ArpEchoLevel = 0.6;
constexpr std::uint8_t SlideSpeed = 0x28;
constexpr std::uint8_t Vibrato = 0x54;   // speed 5, depth 4, on a held note from its fourth row
constexpr std::uint8_t FadeOut = 0x62;   // volume column: down 2 a tick over the last rows of a long note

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
    if (bars.size() != Bars) throw std::runtime_error("need a chord a bar");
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
    c.volume = static_cast<std::uint8_t>(0x10 + std::clamp(volume, 0, 64));
    if (channelPan[channel] != 0) {
        c.effect = 0x08;
        c.param = channelPan[channel];
    }
}

// The steps a drum channel takes besides rests and hits at a loudness.
const char* drumSteps(int channel) { return channel == PercChannel ? "chml" : channel == HatChannel ? "xXo" : "xX"; }

void addDrums(xm::Pattern& p, const char* steps, int channel, int instrument, int volume) {
    const bool percussion = channel == PercChannel;
    for (int row = 0; row < Rows; ++row) {
        const char step = stepAt(steps, row);
        if (step == '.') continue;
        const bool loudness = !percussion && step >= '1' && step <= '9';
        if (!loudness && std::strchr(drumSteps(channel), step) == nullptr)
            throw std::runtime_error(std::string("bad drum step '") + step + "'");
        const std::uint8_t c4 = xm::note(4, 0);
        if (step == 'o') place(p, row, channel, c4, OpenHat, OpenHatVolume);
        else if (step == 'c') place(p, row, channel, c4, Crash, CrashVolume);
        else if (percussion) place(p, row, channel, xm::note(4, step == 'h' ? 7 : step == 'm' ? 2 : -3), Tom, volume);
        else place(p, row, channel, c4, instrument,
                   loudness ? (step - '0') * volume / 9 : step == 'X' ? volume + 12 : volume);
    }
}

bool inScale(int note) { return std::string("101011010101").at(static_cast<size_t>((note - 1) % 12)) == '1'; }

// The scale step just below a root, the passing note that leads into it.
std::uint8_t stepBelow(std::uint8_t root) {
    int n = root - 1;
    while (!inScale(n)) --n;
    return static_cast<std::uint8_t>(n);
}

// `next` is the chord of the bar after the pattern, where the last passing note leads.
void addBass(xm::Pattern& p, const Section& s, const std::vector<const Chord*>& bars, const Chord& next) {
    for (int row = 0; row < Rows; ++row) {
        const char step = stepAt(s.bass, row);
        if (step == '.') continue;
        const int bar = row / RowsPerBar;
        const std::uint8_t root = parseNote(bars[static_cast<size_t>(bar)]->bass);
        const std::uint8_t nextRoot = parseNote(bar + 1 < Bars ? bars[static_cast<size_t>(bar + 1)]->bass : next.bass);
        std::uint8_t note = step == 'R' ? root
                            : step == 'O' ? root + 12
                            : step == '5' ? root + 7
                            : step == 'b' ? stepBelow(nextRoot)
                                          : 0;
        if (note == 0) throw std::runtime_error(std::string("bad bass step '") + step + "'");
        place(p, row, BassChannel, note, Bass, BassVolume);
    }
}

// The arpeggio on the right, and on the left its echo a few rows later, quieter.
void addArp(xm::Pattern& p, const Section& s, const std::vector<const Chord*>& bars) {
    for (int row = 0; row < Rows; ++row) {
        const char step = stepAt(s.arp, row);
        if (step == '.') continue;
        if (step < '0' || step > '5') throw std::runtime_error(std::string("bad arp step '") + step + "'");
        const Chord& chord = *bars[static_cast<size_t>(row / RowsPerBar)];
        const int voice = (step - '0') % 3, octave = (step - '0') / 3;
        const std::uint8_t note = static_cast<std::uint8_t>(parseNote(chord.voicing[voice]) + 12 * (octave + 1));
        place(p, row, ArpChannel, note, Pluck, s.arpVolume);
        if (row + ArpEchoRows < Rows)
            place(p, row + ArpEchoRows, ArpEchoChannel, note, Pluck, static_cast<int>(s.arpVolume * ArpEchoLevel));
    }
}

// The pads are struck once, when the song opens, and never again: every later chord glides each voice to its
// note at once (a tone portamento without an instrument keeps the envelope where it is), so the pad neither dips
// at a bar nor at the loop. A pattern opens with a glide whatever came before it, as patterns follow several
// others, and sets the section's pad volume.
void addPad(xm::Pattern& p, const Section& s, const std::vector<const Chord*>& bars, bool opensSong) {
    for (int voice = 0; voice < 3; ++voice) {
        const int channel = PadChannel + voice;
        std::uint8_t playing = 0;
        for (int bar = 0; bar < Bars; ++bar) {
            const std::uint8_t note = parseNote(bars[static_cast<size_t>(bar)]->voicing[voice]);
            if (bar == 0 && opensSong) {
                place(p, 0, channel, note, Pad, s.padVolume);
            } else if (bar == 0 || note != playing) {
                xm::Cell& c = p.at(bar * RowsPerBar, channel);
                c.note = note;
                c.effect = 0x03;
                c.param = 0xFF;
                if (bar == 0) c.volume = static_cast<std::uint8_t>(0x10 + s.padVolume);
            }
            playing = note;
        }
    }
}

// The whole band's level: set as the pattern starts, then raised in even steps of a global volume slide.
void addLevel(xm::Pattern& p, const Section& s) {
    if (s.level < 0 || s.level > 64 || s.levelTo < 0 || s.levelTo > 64) throw std::runtime_error("level outside 0..64");
    p.at(0, ControlChannel).effect = 0x10;  // G: set global volume
    p.at(0, ControlChannel).param = static_cast<std::uint8_t>(s.level);
    const int change = s.levelTo - s.level, perRow = Speed - 1;  // a slide of 1 moves 5 a row at speed 6
    const int steps = std::abs(change) / perRow;
    for (int k = 0; k < steps; ++k) {
        xm::Cell& c = p.at(1 + k * (Rows - 1) / std::max(steps, 1), ControlChannel);
        c.effect = 0x11;  // H: global volume slide, up in the high nibble
        c.param = change > 0 ? 0x10 : 0x01;
    }
}

struct LeadNote {
    std::uint8_t note = 0;  // 0: a rest
    int rows = 0;
    bool slide = false;
};

std::vector<LeadNote> leadLine(const Section& s) {
    std::vector<LeadNote> line;
    int total = 0;
    for (const std::string& item : words(s.lead)) {
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon + 1 == item.size())
            throw std::runtime_error("bad lead item \"" + item + "\"");
        LeadNote n;
        std::string name = item.substr(0, colon);
        n.slide = !name.empty() && name[0] == '~';
        if (n.slide) name.erase(0, 1);
        n.note = name == "-" ? 0 : parseNote(name);
        n.rows = std::atoi(item.c_str() + colon + 1);
        if (n.rows <= 0 || (n.slide && n.note == 0)) throw std::runtime_error("bad lead item \"" + item + "\"");
        total += n.rows;
        line.push_back(n);
    }
    if (!line.empty() && total != Rows)
        throw std::runtime_error("the lead covers " + std::to_string(total) + " rows, not 64");
    return line;
}

// The lead's pitch at each row of the pattern (0 where it rests).
std::vector<std::uint8_t> leadPitches(const std::vector<LeadNote>& line) {
    std::vector<std::uint8_t> pitches;
    for (const LeadNote& n : line) pitches.insert(pitches.end(), static_cast<size_t>(n.rows), n.note);
    return pitches;
}

bool semitoneApart(int a, int b) { return a != 0 && b != 0 && (std::abs(a - b) % 12 == 1 || std::abs(a - b) % 12 == 11); }

// The lead as a tracker musician plays it: a slide into a note marked so, vibrato once a note has been held a few
// rows, a fade over the last rows of a long note before a rest. Played on `channel`, `shift` semitones up.
void addLeadLine(xm::Pattern& p, const std::vector<LeadNote>& line, int channel, int instrument, int shift, int volume) {
    int row = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const LeadNote& n = line[i];
        const std::uint8_t note = static_cast<std::uint8_t>(n.note + shift);
        if (n.note == 0) {
            p.at(row, channel).note = xm::KeyOff;
        } else if (n.slide) {
            xm::Cell& c = p.at(row, channel);
            c.note = note;
            c.effect = 0x03;
            c.param = SlideSpeed;
        } else {
            place(p, row, channel, note, instrument, volume);
        }
        const bool restFollows = i + 1 < line.size() && line[i + 1].note == 0;
        for (int k = 1; k < n.rows && n.note != 0; ++k) {
            xm::Cell& c = p.at(row + k, channel);
            if (n.slide && k < 3) c.effect = 0x03;  // the slide goes on at the speed it was given
            else if (k >= 3) c.effect = 0x04, c.param = Vibrato;
            if (restFollows && n.rows >= 8 && k >= n.rows - 4) c.volume = FadeOut;
        }
        row += n.rows;
    }
}

// On its own channel, the lead's line a dotted eighth later, quieter and dying away, as a tape echo would. An echo
// is silenced at the row where the lead moves a semitone from it, and left out when that comes within a row, so the
// two never rub; the echo that rings past a pattern's end is silenced as the next one starts, as it cannot know the
// lead there.
void addEcho(xm::Pattern& p, const Section& s, const std::vector<LeadNote>& line) {
    const std::vector<std::uint8_t> lead = leadPitches(line);
    p.at(0, EchoChannel).volume = 0x10;  // whatever pattern came before, its last echo ends as this one starts
    const int echoVolume = static_cast<int>(std::lround(s.leadVolume * EchoLevel));
    int cutRow = Rows;  // where the echo sounding now is silenced
    int row = 0;
    for (const LeadNote& n : line) {
        const int echoRow = row + EchoDelayRows, start = row;
        row += n.rows;
        if (n.note == 0 || echoRow >= Rows) continue;
        int clash = echoRow;
        while (clash < std::min(Rows, echoRow + EchoRingRows) && !semitoneApart(n.note, lead[static_cast<size_t>(clash)]))
            ++clash;
        if (clash < echoRow + 2) continue;  // a blip of a row is no echo
        if (cutRow > echoRow && cutRow < Rows) p.at(cutRow, EchoChannel).volume = 0;  // meant for the echo before
        place(p, echoRow, EchoChannel, lead[static_cast<size_t>(start)], Echo, echoVolume);
        cutRow = clash < echoRow + EchoRingRows ? clash : Rows;
        if (cutRow < Rows) p.at(cutRow, EchoChannel).volume = 0x10;  // volume 0 as the lead moves a semitone away
    }
}

// A section without a lead releases the last note of the one before.
void addLead(xm::Pattern& p, const Section& s) {
    const std::vector<LeadNote> line = leadLine(s);
    if (line.empty()) {
        p.at(0, LeadChannel).note = p.at(0, EchoChannel).note = p.at(0, OctaveChannel).note = xm::KeyOff;
        return;
    }
    addLeadLine(p, line, LeadChannel, Lead, 0, s.leadVolume);
    addLeadLine(p, line, OctaveChannel, LeadOctave, 12, static_cast<int>(std::lround(s.leadVolume * OctaveLevel)));
    addEcho(p, s, line);
}

xm::Pattern buildPattern(const Section& s, const Chord& next, bool opensSong) {
    xm::Pattern p(Rows, ChannelCount);
    const std::vector<const Chord*> bars = barChords(s);
    addDrums(p, s.kick, KickChannel, Kick, KickVolume);
    addDrums(p, s.snare, SnareChannel, Snare, SnareVolume);
    addDrums(p, s.hats, HatChannel, ClosedHat, HatVolume);
    addDrums(p, s.perc, PercChannel, Tom, TomVolume);
    addBass(p, s, bars, next);
    addArp(p, s, bars);
    addPad(p, s, bars, opensSong);
    addLead(p, s);
    addLevel(p, s);
    return p;
}

// The first chord of the section that follows `section` where the song first plays it.
const Chord& chordAfter(size_t section) {
    const auto* at = std::find(std::begin(songOrder), std::end(songOrder), section);
    if (at == std::end(songOrder)) throw std::runtime_error("not in the song order");
    const size_t position = static_cast<size_t>(at - std::begin(songOrder)) + 1;
    const size_t next = position < std::size(songOrder) ? songOrder[position] : songOrder[RestartPosition];
    return *barChords(sections[next]).front();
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

// A looped tone, driven into a soft clip by `drive`: the denser wave is louder for the same peak.
xm::Instrument pitched(const char* name, std::vector<double> loop, double drive, std::uint8_t pan = 128) {
    const double peak = std::max(1e-9, std::fabs(*std::max_element(loop.begin(), loop.end(), [](double a, double b) {
        return std::fabs(a) < std::fabs(b);
    })));
    for (double& v : loop) v = std::tanh(drive * v / peak);
    xm::Instrument ins;
    ins.name = name;
    ins.sample.data = toPcm(loop);
    ins.sample.loopLength = static_cast<std::uint32_t>(loop.size());
    ins.sample.panning = pan;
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

// A one-shot sample of `seconds`, voice(t) giving each frame in turn, its spikes rounded off by `drive`.
xm::Instrument drum(const char* name, double seconds, std::uint8_t pan, const std::function<double(double)>& voice,
                    double drive = 0) {
    std::vector<double> wave;
    int frames = static_cast<int>(seconds * DrumRate);
    for (int i = 0; i < frames; ++i) {
        double tail = std::min(1.0, (frames - i) / (0.01 * DrumRate));  // 10 ms to silence at the end
        wave.push_back(voice(i / DrumRate) * tail);
    }
    if (drive > 0) {
        double peak = 1e-9;
        for (double v : wave) peak = std::max(peak, std::fabs(v));
        for (double& v : wave) v = std::tanh(drive * v / peak);
    }
    xm::Instrument ins;
    ins.name = name;
    ins.sample.data = toPcm(wave);
    ins.sample.panning = pan;
    tuneTo(ins.sample, DrumRate);
    return ins;
}

// A sine swept down from `from` to `to` Hz, its phase the integral of that frequency, saturated a little.
std::function<double(double)> sweptSine(double from, double to, double sweep, double decay, double drive) {
    return [=](double t) {
        double phase = 2 * Pi * (to * t + (from - to) * sweep * (1 - std::exp(-t / sweep)));
        return std::tanh(drive * std::sin(phase) * std::exp(-t / decay)) / std::tanh(drive);
    };
}

// A tuned body under noise whose thud a gentle high-pass takes out.
std::function<double(double)> snareVoice() {
    return [noise = Noise(), previous = 0.0, high = 0.0](double t) mutable {
        double n = noise.next();
        high = 0.45 * high + n - previous;
        previous = n;
        double body = 0.55 * std::sin(2 * Pi * 190 * t) * std::exp(-t / 0.045) +
                      0.3 * std::sin(2 * Pi * 330 * t) * std::exp(-t / 0.03);
        return body + 0.95 * high * std::exp(-t / 0.12);
    };
}

// Differenced noise, once for the hiss and twice for the sizzle, dying away with time constant `decay`.
std::function<double(double)> hatVoice(double decay) {
    return [noise = Noise(), a = 0.0, b = 0.0, decay](double t) mutable {
        double n = noise.next();
        double out = 0.7 * (n - a) + 0.5 * (n - 2 * a + b);
        b = a;
        a = n;
        return out * std::exp(-t / decay);
    };
}

// Once-differenced noise with a slow fade and a shimmer of ring modulation: a cymbal.
std::function<double(double)> crashVoice() {
    return [noise = Noise(), previous = 0.0](double t) mutable {
        double n = noise.next();
        double out = n - previous;
        previous = n;
        return out * (0.8 + 0.2 * std::sin(2 * Pi * 5300 * t)) * std::exp(-t / 0.55);
    };
}

std::vector<xm::Instrument> instruments() {
    std::vector<xm::Instrument> list;
    list.push_back(drum("Kick", 0.36, 128, sweptSine(170, 50, 0.03, 0.1, 2.2)));
    list.push_back(drum("Snare", 0.30, 116, snareVoice(), 2.5));
    list.push_back(drum("Closed hat", 0.12, 168, hatVoice(0.03), 2.5));
    list.push_back(drum("Open hat", 0.5, 168, hatVoice(0.18), 2.5));
    list.push_back(drum("Crash", 1.2, 92, crashVoice(), 2.0));
    list.push_back(drum("Tom", 0.35, 128, sweptSine(240, 150, 0.04, 0.12, 1.5)));

    std::vector<double> bassSpectrum = sawSpectrum(30, 6);
    bassSpectrum[0] *= 1.2;  // a firmer fundamental
    xm::Instrument bass = pitched("Bass", additiveLoop(1, {{0, 1}}, bassSpectrum), 1.5);
    bass.volume = {{{0, 64}, {3, 56}, {10, 40}, {24, 18}, {40, 0}}, -1};
    list.push_back(bass);

    // Left of centre; its echo answers on the right.
    xm::Instrument lead = pitched("Lead", additiveLoop(300, {{0, 1}, {1, 0.4}}, pulseSpectrum(24, 0.25)), 2.0, 56);
    lead.volume = {{{0, 64}, {3, 64}, {10, 60}}, 2};
    lead.fadeout = 0x0C00;
    lead.vibratoSweep = 48;
    lead.vibratoDepth = 2;
    lead.vibratoRate = 10;
    list.push_back(lead);

    xm::Instrument pad = pitched("Pad", additiveLoop(150, {{-1, 0.5}, {0, 1}, {1, 0.5}}, sawSpectrum(32, 8)), 1.2);
    pad.volume = {{{0, 0}, {10, 20}, {24, 30}, {40, 28}}, 3};
    pad.fadeout = 0x0300;
    list.push_back(pad);

    xm::Instrument pluck = pitched("Pluck", additiveLoop(1, {{0, 1}}, sawSpectrum(32, 12)), 1.5);
    pluck.volume = {{{0, 64}, {2, 48}, {8, 24}, {18, 8}, {30, 0}}, -1};
    list.push_back(pluck);

    // The echo: the lead's tone without its slow beat, dying away within EchoRingRows rows instead of holding.
    xm::Instrument echo = lead;
    echo.name = "Echo";
    echo.sample = pitched("", additiveLoop(1, {{0, 1}}, pulseSpectrum(24, 0.25)), 2.0, 200).sample;
    echo.volume = {{{0, 64}, {4, 46}, {12, 24}, {24, 8}, {34, 0}}, -1};
    echo.vibratoSweep = 0;
    list.push_back(echo);

    xm::Instrument octave = lead;
    octave.name = "Lead octave";
    octave.sample = pitched("", additiveLoop(1, {{0, 1}}, {1, 0.3, 0.12}), 1.2, 56).sample;
    list.push_back(octave);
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
        const size_t index = static_cast<size_t>(&s - sections);
        try {
            m.patterns.push_back(buildPattern(s, chordAfter(index), index == songOrder[0]));
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string("section \"") + s.name + "\": " + e.what());
        }
    }
    m.instruments = instruments();
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr Tool tool{"lantern-compose-music"};
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return runTool(tool.name, [] {
            std::printf("Usage: lantern-compose-music OUTPUT.XM\nComposes the invitation's music and writes it as an XM module.\n");
            return 0;
        });
    }
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != 0)) return tool.usageError("expected one output file name (see --help)");
    return runTool(tool.name, [&] {
        std::string error;
        if (!checkOutputPath(argv[1], {}, error)) return tool.fail(error);
        const std::vector<std::uint8_t> module = xm::write(compose());
        return writeWholeFile(argv[1], module.data(), module.size(), error) ? 0 : tool.fail(error);
    });
}
