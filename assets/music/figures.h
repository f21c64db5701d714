// The figures a listener's ear would judge a module by, measured on libopenmpt's rendering of it: length,
// loudness, spectrum and stereo balance, the parts' shares, the level and brightness of each section, repeats and
// the loop's seam. Shared by lantern-measure-music, which prints them, and the tests, which hold them to ranges.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace music {

struct Part {
    std::string name;  // the instruments its channels play, "Crash+Tom"
    double share = 0;  // of the sum of every part's energy, each rendered alone
};

struct Section {
    int order = 0;       // the song position, one pattern
    double level = 0;    // dB, the mean power against a full-scale square wave
    double centroid = 0; // Hz, the spectrum's centre of mass: its brightness
};

struct Figures {
    double seconds = 0;  // the first time through, before the loop
    int patterns = 0, orders = 0, restart = 0;
    double loudness = 0, truePeak = 0, peak = 0;  // LUFS, dBTP, and the highest sample
    double bands[4] = {};                          // shares of the energy below 250 Hz, to 2 kHz, to 5 kHz, above
    double sideMidLow = 0, sideMidMiddle = 0;      // side against mid (RMS) below 250 Hz and over 250 Hz-2 kHz
    std::vector<Part> parts;
    std::vector<Section> sections;  // from the loop's start on, each pattern of the first time through
    int alikeSections = 0;          // 16-bar sections with the same chords, lead and drums as the one before
    double seamBefore = 0, seamAfter = 0;   // mix level (dB) in the 200 ms before and after the loop's seam
    double firstBefore = 0, firstAfter = 0; // the same where the song first enters the loop's start
    double seamStep = 0, firstStep = 0;     // largest step between two frames within 5 ms of the seam, of the first way in
    double largestStep = 0;                 // and anywhere

    double share(const std::string& part) const;  // 0 for a part the module lacks
    double levelSpread() const;                   // loudest against quietest section, dB
    double centroidSpread() const;                // brightest against dullest section, Hz
};

// Throws std::runtime_error for a module libopenmpt cannot load or one without a loop.
Figures measure(const std::vector<char>& module);

void print(const Figures& f, std::FILE* out);

}  // namespace music
