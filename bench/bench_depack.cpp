// Decoding speed of depack against zlib's inflate on the same bytes (packed at level 9), and packing speed.
// Runs on the DATA folder of the build when its pictures exist, else on a stand-in of the same make-up:
// nine 320x173 photos, two 640x480 pictures and the invitation text, about 2.3 MB in all.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/image_convert.h"
#include "formats/pack.h"
#include "resources/depack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One file's content in three forms. The depack benchmark reads the packed bytes and the inflate
// benchmark the deflated ones, while plain is what the pack benchmark feeds in and what the
// reported speeds are counted in.
struct Sample {
    Bytes plain;
    Bytes packed;
    Bytes deflated;
};

using SampleSet = std::vector<Sample>;

// An RGB picture turned into file words the way lantern-pack does it.
template <typename Paint>
Bytes picture(int width, int height, Paint paint) {
    RgbaImage image{width, height, {}};
    image.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double rgb[3];
            paint(x, y, rgb);
            // Noise and gradients can leave 0..255, and converting an out-of-range double to a
            // byte is undefined, so the clamp has to come before the cast. The fraction is
            // dropped: 130.9 becomes 130.
            for (double c : rgb) image.rgba.push_back(static_cast<std::uint8_t>(std::clamp(c, 0.0, 255.0)));
            image.rgba.push_back(255);
        }
    return convertImage(image, ColourKey::Black).bytes;
}

// Sky, a skyline of blocks and a textured street, with sensor noise: little repeats exactly.
Bytes photo(unsigned seed) {
    // Seeding from the argument makes the same picture on each run, so speeds and sizes can be
    // compared between runs of one build.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double roofs[16];
    for (double& r : roofs) r = 40 + 60 * unit(rng);
    const double tint = 40 * unit(rng);
    return picture(320, 173, [&](int x, int y, double* rgb) {
        // One roof height per 20-pixel column: x runs to 319 and 319 / 20 is 15, the last of the
        // 16 entries. A wider picture needs a longer array.
        const double roof = roofs[x / 20];
        const double shade = 0.5 + 0.5 * std::sin(x * 0.05 + y * 0.02 + tint);
        // Roofs lie between 40 and 100, so each column has sky above, then a building down to row
        // 129, then street.
        if (y < roof) {
            rgb[0] = 90 + y * 0.6 + tint; rgb[1] = 130 + y * 0.5; rgb[2] = 200 - y * 0.3;
        } else if (y < 130) {
            // A lit window covers x % 20 from 6 to 13 and y % 12 from 5 to 11, that is 8 by 7
            // pixels in each 20 by 12 tile.
            const bool window = (x % 20 > 5 && x % 20 < 14 && y % 12 > 4);
            rgb[0] = window ? 200 : 120 * shade + 30; rgb[1] = window ? 190 : 100 * shade + 30; rgb[2] = window ? 90 : 80 * shade + 40;
        } else {
            const double grain = 20 * std::sin(x * 0.7) * std::sin(y * 1.3);
            rgb[0] = 90 + grain; rgb[1] = 85 + grain; rgb[2] = 80 + grain;
        }
        for (int c = 0; c < 3; ++c) rgb[c] += noise(rng);
    });
}

// A title screen: a dark gradient with rings and flat lettering blocks, no noise.
Bytes screen(unsigned seed) {
    return picture(640, 480, [seed](int x, int y, double* rgb) {
        const double dx = x - 320.0, dy = y - 200.0, r = std::sqrt(dx * dx + dy * dy);
        // Rings 6 pixels thick repeat every 60 pixels outwards from (320, 200), and the seed
        // shifts them: seed 1 puts the first full ring at radius 53 to 59, seed 2 at 46 to 52.
        const bool ring = std::fmod(r + seed * 7, 60.0) < 6;
        // Every third 24-pixel column is a gap, which leaves blocks 48 pixels wide: x from 96 to
        // 143 is lettering, 144 to 167 is background.
        const bool letter = y > 380 && y < 430 && (x / 24) % 3 != 0 && x > 80 && x < 560;
        rgb[0] = letter ? 250 : ring ? 200 : 10 + y / 12.0;
        rgb[1] = letter ? 220 : ring ? 120 : 8 + y / 16.0;
        rgb[2] = letter ? 60 : ring ? 40 : 30 + y / 8.0;
    });
}

// Polish-looking lines in Mazovia bytes.
Bytes text() {
    // The last word is split after its escape because c is a hex digit and would otherwise be read
    // as part of it.
    static const char* const words[] = {"latarnia", "party", "w", "Knotowicach", "sie\x86", "compo", "\x92\x86" "ka",
                                        "listopad", "i", "na", "z", "muzyka", "grafika", "dworzec", "prosto", "\x9E" "ci"};
    std::mt19937 rng(11);
    Bytes out;
    std::size_t column = 0;
    while (out.size() < 23000) {
        // Taking the generator's raw output modulo the word count, with no library distribution,
        // gives the same text with every standard library.
        std::string w = words[rng() % std::size(words)];
        // The count includes the space after the word: at column 66 "party" makes exactly 72 and
        // stays, at 67 it starts a new line.
        if (column + w.size() + 1 > 72) {
            out.push_back('\n');
            column = 0;
        }
        out.insert(out.end(), w.begin(), w.end());
        out.push_back(' ');
        column += w.size() + 1;
    }
    return out;
}

Sample makeSample(Bytes plain, Bytes packed) {
    Sample s{std::move(plain), std::move(packed), {}};
    // compressBound gives the worst-case length, so the buffer can hold any result. compress2 then
    // replaces size with the length it really used, and the second resize trims the buffer to
    // that, which the zlib9 counter relies on.
    uLongf size = compressBound(s.plain.size());
    s.deflated.resize(size);
    compress2(s.deflated.data(), &size, s.plain.data(), s.plain.size(), 9);
    s.deflated.resize(size);
    return s;
}

// The pictures and text of the build's DATA folder, decoded once to learn their plain bytes.
SampleSet dataSet() {
    SampleSet set;
    const std::filesystem::path root = std::filesystem::path(LANTERN_BUILD_DIR) / "DATA";
    // An empty set tells sets() to generate its samples instead.
    if (!std::filesystem::exists(root / "GFX")) return set;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".PAK") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        Bytes packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // depack changes its input while decoding, so it works on a copy and the untouched packed
        // bytes go into the sample.
        Bytes input = packed, plain(1 << 20);
        DepackResult r = depack(input.data(), input.size(), plain.data(), plain.size());
        if (!r.ok()) continue;
        plain.resize(r.written);
        set.push_back(makeSample(std::move(plain), std::move(packed)));
    }
    return set;
}

const std::map<std::string, SampleSet>& sets() {
    // Built once, at the first call. The benchmarks call this before their timed loops, so
    // reading, generating and packing the samples is not measured.
    static const std::map<std::string, SampleSet> all = [] {
        std::map<std::string, SampleSet> m;
        SampleSet data = dataSet();
        if (!data.empty()) {
            m["data"] = std::move(data);
            return m;
        }
        for (unsigned k = 1; k <= 9; ++k) {
            Bytes p = photo(k);
            // Packing has to come before the next statement, which moves the plain bytes away.
            Bytes packed = pack(p);
            m["photos"].push_back(makeSample(std::move(p), std::move(packed)));
        }
        for (unsigned k = 1; k <= 2; ++k) {
            Bytes s = screen(k);
            Bytes packed = pack(s);
            m["screens"].push_back(makeSample(std::move(s), std::move(packed)));
        }
        Bytes t = text();
        Bytes packed = pack(t);
        m["text"].push_back(makeSample(std::move(t), std::move(packed)));
        // References into a std::map stay valid when other keys are looked up or added, so this
        // one can be filled while m[name] is read. The set holds copies of the samples.
        SampleSet& every = m["all"];
        for (const char* name : {"photos", "screens", "text"}) every.insert(every.end(), m[name].begin(), m[name].end());
        return m;
    }();
    return all;
}

std::size_t plainBytes(const SampleSet& set) {
    std::size_t n = 0;
    for (const Sample& s : set) n += s.plain.size();
    return n;
}

void reportSizes(benchmark::State& state, const SampleSet& set) {
    std::size_t packed = 0, deflated = 0;
    for (const Sample& s : set) {
        packed += s.packed.size();
        deflated += s.deflated.size();
    }
    // Each iteration goes through the whole set once, so the bytes are iterations times its plain
    // size. Counting plain bytes for both decoders makes their rates directly comparable, however
    // well each format packs.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plainBytes(set)));
    state.counters["plain"] = static_cast<double>(plainBytes(set));
    state.counters["pak"] = static_cast<double>(packed);
    state.counters["zlib9"] = static_cast<double>(deflated);
}

void depackSet(benchmark::State& state, const std::string& name) {
    const SampleSet& set = sets().at(name);
    std::vector<Bytes> inputs;
    // These copies give each input buffer its final size before timing starts, so the refill
    // inside the loop only overwrites bytes and allocates nothing.
    for (const Sample& s : set) inputs.push_back(s.packed);
    Bytes output(1 << 20);
    for (auto _ : state) {
        // Decoding shifts the tag bytes in place, so each round decodes a fresh copy, as a loader decodes the
        // buffer it has just read; the copy costs well under 1% of the decode.
        for (std::size_t k = 0; k < set.size(); ++k) {
            std::copy(set[k].packed.begin(), set[k].packed.end(), inputs[k].begin());
            DepackResult r = depack(inputs[k].data(), inputs[k].size(), output.data(), output.size());
            benchmark::DoNotOptimize(r);
        }
        // Makes the compiler treat the decoded bytes as read, so the writes to output cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    reportSizes(state, set);
}

void inflateSet(benchmark::State& state, const std::string& name) {
    const SampleSet& set = sets().at(name);
    Bytes output(1 << 20);
    for (auto _ : state) {
        for (const Sample& s : set) {
            // uncompress takes the buffer's capacity in size and leaves the decoded length there,
            // so it must be set again for each sample; otherwise a short sample would shrink the
            // room given to the next.
            uLongf size = output.size();
            int r = uncompress(output.data(), &size, s.deflated.data(), s.deflated.size());
            benchmark::DoNotOptimize(r);
        }
        benchmark::ClobberMemory();
    }
    reportSizes(state, set);
}

void packSet(benchmark::State& state, const std::string& name) {
    const SampleSet& set = sets().at(name);
    for (auto _ : state)
        for (const Sample& s : set) benchmark::DoNotOptimize(pack(s.plain));
    reportSizes(state, set);
}

// Initialising this constant registers the benchmarks before main runs. It only looks for the
// folder and leaves sets() for the first benchmark to build. The names must match the keys sets()
// fills, since the benchmarks look them up with at().
const bool registered = [] {
    const bool data = std::filesystem::exists(std::filesystem::path(LANTERN_BUILD_DIR) / "DATA" / "GFX");
    const std::vector<std::string> names = data ? std::vector<std::string>{"data"}
                                                : std::vector<std::string>{"photos", "screens", "text", "all"};
    for (const std::string& n : names) {
        benchmark::RegisterBenchmark(("BM_Depack/" + n).c_str(), depackSet, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Inflate/" + n).c_str(), inflateSet, n)->Unit(benchmark::kMillisecond);
    }
    // The last name is the set that covers everything, "data" or "all", so packing is measured
    // once over the whole material, in a single iteration.
    benchmark::RegisterBenchmark(("BM_Pack/" + names.back()).c_str(), packSet, names.back())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}();

}  // namespace
