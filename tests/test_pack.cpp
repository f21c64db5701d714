#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "resources/depack.h"
#include "resources/image_convert.h"
#include "resources/mazovia.h"
#include "resources/pack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, unsigned seed, unsigned alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng() % alphabet);
    return out;
}

Bytes textSample(std::size_t n) {
    static const char* words[] = {"latarnia ", "party ", "w ", "Knotowicach ", "kod ", "muzyka ", "grafika ",
                                  "\n", "i ", "sieć ", "compo ", "na ", "listopad "};
    std::mt19937 rng(7);
    Bytes out;
    while (out.size() < n) {
        const char* w = words[rng() % std::size(words)];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(n);
    return out;
}

// A smooth gradient with noise in the low bits, as ARGB1555 words: what photos look like.
Bytes pictureSample(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned r = (x * 31 / width + rng() % 2) & 31, g = (y * 31 / height) & 31, b = ((x + y) / 8) & 31;
            unsigned p = (r << 10) | (g << 5) | b;
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>(p >> 8));
        }
    return out;
}

Bytes roundTrip(const Bytes& data) {
    Bytes packed = pack(data);
    Bytes out(data.size() + 1);
    DepackResult r = depack(packed.data(), packed.size(), out.data(), out.size());
    EXPECT_TRUE(r.ok()) << depackStatusText(r.status) << " at " << r.inputOffset;
    EXPECT_EQ(r.inputOffset, packed.size());
    out.resize(r.written);
    return out;
}

// The best stream size the format allows, by a search over every parse: positions times every last offset.
std::size_t bestPossibleSize(const Bytes& data) {
    const std::size_t n = data.size();
    constexpr std::uint64_t Infinite = std::numeric_limits<std::uint64_t>::max() / 2;
    auto gamma = [](std::size_t v) { return 2 * (std::bit_width(v) - 1); };
    auto matchLength = [&](std::size_t pos, std::size_t d) {
        std::size_t len = 0;
        while (pos + len < n && data[pos + len] == data[pos + len - d]) ++len;
        return len;
    };
    // cost[pos][offset]: fewest bits to have produced pos bytes with that last offset (0: none yet)
    std::vector<std::vector<std::uint64_t>> cost(n + 1, std::vector<std::uint64_t>(n + 1, Infinite));
    cost[1][0] = 0;
    auto relax = [&](std::size_t pos, std::size_t offset, std::uint64_t bits) {
        cost[pos][offset] = std::min(cost[pos][offset], bits);
    };
    for (std::size_t pos = 1; pos < n; ++pos) {
        bool near = data[pos] == 0;
        for (std::size_t d = 1; d <= std::min<std::size_t>(15, pos); ++d) near = near || data[pos - d] == data[pos];
        std::uint64_t cheapest = Infinite;
        for (std::size_t offset = 0; offset <= pos; ++offset) {
            std::uint64_t c = cost[pos][offset];
            if (c == Infinite) continue;
            cheapest = std::min(cheapest, c);
            relax(pos + 1, offset, c + 9);
            if (near) relax(pos + 1, offset, c + 7);
            if (offset > 0)
                for (std::size_t len = 2; len <= matchLength(pos, offset); ++len) relax(pos + len, offset, c + 4 + gamma(len));
        }
        for (std::size_t d = 1; d <= pos; ++d) {
            std::size_t longest = matchLength(pos, d);
            std::size_t bonus = (d >= 32000) + (d >= 1280) + 2 * (d < 128);
            for (std::size_t len = 2; len <= longest; ++len) {
                if (d < 128 && len <= 3) relax(pos + len, d, cheapest + 11);
                if (len >= bonus + 2) relax(pos + len, d, cheapest + 10 + gamma((d >> 8) + 3) + gamma(len - bonus));
            }
        }
    }
    std::uint64_t bits = *std::min_element(cost[n].begin(), cost[n].end()) + 11;
    return 1 + static_cast<std::size_t>((bits + 7) / 8);
}

Bytes repeated(const Bytes& unit, std::size_t times) {
    Bytes out;
    for (std::size_t k = 0; k < times; ++k) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

}  // namespace

TEST(PackWriter, ReproducesHandMadeStreams) {
    PackedWriter first('A');
    first.literal('B');
    first.gammaMatch(2, 6);
    first.end();
    EXPECT_EQ(first.bytes(), (Bytes{0x41, 0x52, 0x42, 0x02, 0x60, 0x00}));

    PackedWriter second(0x78);
    second.literal(0x79);
    second.shortMatch(2, 2);
    second.repeatMatch(2);
    second.nearByte(0);
    second.nearByte(7);
    second.end();
    EXPECT_EQ(second.bytes(), (Bytes{0x78, 0x68, 0x79, 0x04, 0x38, 0x77, 0xC0, 0x00}));
}

TEST(PackRoundTrip, EveryKindOfInput) {
    Bytes farRepeat = randomBytes(40000, 3);
    const Bytes head(farRepeat.begin(), farRepeat.begin() + 3000);
    farRepeat.insert(farRepeat.end(), head.begin(), head.end());  // distances past 32000
    struct Case { const char* name; Bytes data; };
    const Case cases[] = {
        {"one byte", {0x41}},
        {"one zero byte", {0x00}},
        {"two bytes", {0x00, 0xFF}},
        {"long run", Bytes(100000, 0x00)},
        {"long run of one non-zero byte", Bytes(70000, 0x5A)},
        {"two-byte pattern", repeated({0x12, 0x34}, 30000)},
        {"random bytes", randomBytes(20000, 1)},
        {"few symbols", randomBytes(20000, 2, 4)},
        {"text", textSample(30000)},
        {"16-bit picture across parse blocks", pictureSample(640, 210, 4)},
        {"offsets past 32000", farRepeat},
    };
    for (const Case& c : cases) EXPECT_EQ(roundTrip(c.data), c.data) << c.name;
}

TEST(PackRoundTrip, CompressesWhatRepeats) {
    EXPECT_LT(pack(Bytes(100000, 0x00)).size(), 40u);
    EXPECT_LT(pack(textSample(30000)).size(), 30000u / 3);
    // incompressible data costs at most a ninth more than itself
    EXPECT_LT(pack(randomBytes(20000, 5)).size(), 20000u * 9 / 8 + 8);
}

TEST(PackOptimality, WithinHalfAPercentOfTheBestStream) {
    Bytes mixed = textSample(300);
    const Bytes picture = pictureSample(16, 12, 9);
    mixed.insert(mixed.end(), picture.begin(), picture.end());
    struct Case { const char* name; Bytes data; };
    const Case cases[] = {
        {"text", textSample(500)},
        {"16-bit picture", pictureSample(20, 16, 8)},
        {"few symbols", randomBytes(500, 6, 3)},
        {"runs and zeros", repeated({0, 0, 0, 7, 7, 0, 9, 9, 9, 9, 9, 1}, 40)},
        {"text then picture", mixed},
    };
    for (const Case& c : cases) {
        std::size_t best = bestPossibleSize(c.data);
        std::size_t got = pack(c.data).size();
        EXPECT_GE(got, best) << c.name;
        EXPECT_LE(got * 1000, best * 1005) << c.name << ": " << got << " bytes, best " << best;
    }
}

TEST(PackImage, EveryScreenColourComesBackExactly) {
    // Each colour a 16-bit screen can show after loading, widened by bit replication, must find a file word
    // that loads to exactly that colour.
    for (int r = 0; r <= 30; ++r)
        for (int g = 0; g <= 30; ++g)
            for (int b = 0; b <= 30; ++b) {
                const Rgb565 screen = static_cast<Rgb565>((r << 11) | ((2 * g) << 5) | b);
                std::uint8_t rgb[3];
                rgb565ToRgb8(screen, rgb);
                bool moved = false;
                const Rgb565 got = argb1555ToRgb565(fileWordFor(rgb, ColourKey::Green, moved));
                if (screen == keyScreenValue(ColourKey::Green)) {
                    EXPECT_TRUE(moved);
                    EXPECT_NE(got, screen);
                } else {
                    ASSERT_EQ(got, screen) << std::hex << screen;
                }
            }
}

TEST(PackImage, KeysAndPixelsMovedOffThem) {
    struct Case { std::uint8_t rgba[4]; ColourKey key; std::uint16_t word; Rgb565 screen; bool moved; };
    const Case cases[] = {
        {{10, 200, 30, 0}, ColourKey::Black, 0x0000, 0x0000, false},  // transparent
        {{10, 200, 30, 0}, ColourKey::Green, 0x03E0, 0x0780, false},
        {{255, 255, 255, 255}, ColourKey::Black, 0x7FFF, 0xF79E, false},
        {{0, 0, 0, 255}, ColourKey::Black, 0x0002, 0x0001, true},     // black would vanish under key 0
        {{0, 0, 0, 128}, ColourKey::Green, 0x0000, 0x0000, false},    // black is fine under the green key
        {{0, 255, 0, 255}, ColourKey::Green, 0x03E2, 0x0781, true},   // pure green would vanish under key 1920
    };
    for (const Case& c : cases) {
        RgbaImage image{1, 1, {c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]}};
        ImageWords words = convertImage(image, c.key);
        ASSERT_EQ(words.bytes.size(), 2u);
        const auto word = static_cast<std::uint16_t>(words.bytes[0] | (words.bytes[1] << 8));
        EXPECT_EQ(word, c.word) << int(c.rgba[1]);
        EXPECT_EQ(argb1555ToRgb565(word), c.screen);
        EXPECT_EQ(words.movedOffKey, c.moved ? 1u : 0u);
        EXPECT_EQ(screenPixels(words.bytes.data(), 1)[0], c.screen);
    }
}

namespace {

std::string pageOf(const std::string& line, std::size_t lines) {
    std::string out;
    for (std::size_t k = 0; k < lines; ++k) out += line + "\n";
    return out;
}

}  // namespace

TEST(PackText, PolishLettersPagesAndRoundTrip) {
    const std::string source = "Zażółć gęślą jaźń\r\nŁÓDŹ ĄĘŚ\n\fstrona 2\n";
    InviteTextBytes text = convertInviteText(source);
    ASSERT_FALSE(text.error) << text.error->message;
    const Bytes firstLine = {'Z', 'a', 0xA7, 0xA2, 0x92, 0x8D, ' ', 'g', 0x91, 0x9E, 'l', 0x86, ' ', 'j', 'a', 0xA6, 0xA4, '\n'};
    ASSERT_EQ(text.bytes.size(), TextPageBytes + 9);
    EXPECT_TRUE(std::equal(firstLine.begin(), firstLine.end(), text.bytes.begin()));
    EXPECT_EQ(text.bytes[firstLine.size()], 0x9C);  // Ł; the carriage return is gone
    EXPECT_EQ(text.bytes[TextPageBytes - 1], 0);    // padding up to the page boundary
    EXPECT_EQ(text.bytes[TextPageBytes], 's');
    ASSERT_EQ(text.warnings.size(), 1u);  // Ź has a blank cell
    EXPECT_EQ(text.warnings[0].line, 2u);
    EXPECT_EQ(text.warnings[0].column, 4u);

    std::size_t unknown = 0, hidden = 0;
    std::string back = inviteTextToUtf8(text.bytes.data(), text.bytes.size(), unknown, hidden);
    EXPECT_EQ(back, "Zażółć gęślą jaźń\nŁÓDŹ ĄĘŚ\n\fstrona 2\n");
    EXPECT_EQ(unknown + hidden, 0u);
}

TEST(PackText, RefusesWhatTheScreenCannotShow) {
    std::string thirteenPages;
    for (int p = 0; p < 12; ++p) thirteenPages += "strona\n\f";
    thirteenPages += "za dużo";
    struct Case { const char* name; std::string source; std::size_t line, column; };
    const Case cases[] = {
        {"letter without a Mazovia byte", "abc\nza\xC3\xA7", 2, 3},           // ç
        {"symbol without a Mazovia byte", "cena 5 \xE2\x82\xAC", 1, 8},       // €
        {"malformed UTF-8", "ok\n\xC5", 2, 1},
        {"zero byte", std::string("a\0b", 3), 1, 2},
        {"line of 80 cells", std::string(79, 'x') + "\n" + std::string(80, 'y'), 2, 80},
        {"page of 50 lines", pageOf("linia", 49) + "ostatnia", 50, 1},
        {"thirteen pages", thirteenPages, 13, 2},
    };
    for (const Case& c : cases) {
        InviteTextBytes text = convertInviteText(c.source);
        ASSERT_TRUE(text.error) << c.name;
        EXPECT_EQ(text.error->line, c.line) << c.name << ": " << text.error->message;
        EXPECT_EQ(text.error->column, c.column) << c.name << ": " << text.error->message;
    }
    // what just fits
    EXPECT_FALSE(convertInviteText(std::string(79, 'x') + "\n" + pageOf("linia", 48)).error);
}

TEST(PackText, WarnsAboutBlankCellsAndSplitLines) {
    InviteTextBytes blanks = convertInviteText("{x}|~\tĆŻŃ");
    std::vector<std::size_t> columns;
    for (const TextNote& w : blanks.warnings) columns.push_back(w.column);
    EXPECT_EQ(columns, (std::vector<std::size_t>{1, 3, 4, 5, 6, 7, 8, 9}));

    // 1960 bytes of lines, then a line that crosses the page boundary at its 41st character
    std::string flowing = pageOf(std::string(48, 'x'), 40) + std::string(60, 'y');
    InviteTextBytes split = convertInviteText(flowing);
    ASSERT_FALSE(split.error);
    ASSERT_EQ(split.warnings.size(), 1u);
    EXPECT_EQ(split.warnings[0].line, 41u);
    EXPECT_EQ(split.warnings[0].column, 41u);
}
