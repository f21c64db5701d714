/*
 * Packs generated and hand-made inputs and holds the results against independent answers: streams
 * worked out byte by byte, the depacker that undoes the packing, and a slow search for the
 * smallest stream possible. Other tests cover two conversions, from RGBA pixels to 16-bit file
 * words and from UTF-8 text to fixed-size pages of one-byte characters. The sample data comes from
 * seeded generators, so a failing case comes out the same on the next run. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "formats/image_convert.h"
#include "formats/pack.h"
#include "formats/text_pages.h"
#include "resources/depack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The byte values stay below `alphabet`: a small one gives many repeats, 256 gives data that
// hardly packs. Raw mt19937 output is the same on every standard library for one seed, which the
// library's distributions do not promise.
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
    // The loop can overshoot by part of a word. The cut may fall inside a two-byte UTF-8 letter,
    // so the result is to be used as bytes, not as valid text.
    out.resize(n);
    return out;
}

// A smooth gradient with noise in the low bits, as ARGB1555 words: what photos look like.
Bytes pictureSample(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At width 640 and x 320 red is 320 * 31 / 640 = 15, and the noise makes it 15 or 16.
            // Red and green stay within 31 by themselves; the mask matters for blue, which steps
            // every 8 pixels and starts over at x + y = 256.
            unsigned r = (x * 31 / width + rng() % 2) & 31, g = (y * 31 / height) & 31, b = ((x + y) / 8) & 31;
            unsigned p = (r << 10) | (g << 5) | b;
            // Low byte first, the order in which the image tests below put their words together.
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>(p >> 8));
        }
    return out;
}

Bytes roundTrip(const Bytes& data) {
    Bytes packed = pack(data);
    // One byte more than the data: a stream that unpacks to too much then gives a longer result
    // and fails the caller's comparison, instead of being cut to the right length.
    Bytes out(data.size() + 1);
    DepackResult r = depack(packed.data(), packed.size(), out.data(), out.size());
    EXPECT_TRUE(r.ok()) << depackStatusText(r.status) << " at " << r.inputOffset;
    // The depacker must stop exactly at the end of the stream, so neither unread bytes after the
    // end mark nor a missing one go unnoticed.
    EXPECT_EQ(r.inputOffset, packed.size());
    out.resize(r.written);
    return out;
}

// The best stream size the format allows, by a search over every parse: positions times every last offset.
std::size_t bestPossibleSize(const Bytes& data) {
    // The table has (n + 1) squared cells of 8 bytes, about 2 MB for 500 bytes of data, so this is
    // for short inputs. The data must hold at least one byte, as the search starts after the
    // first.
    const std::size_t n = data.size();
    constexpr std::uint64_t Infinite = std::numeric_limits<std::uint64_t>::max() / 2;
    // Bits of a gamma code, for v of 2 or more: two for each binary digit after the leading one.
    // So 2 and 3 take 2 bits, 4 to 7 take 4.
    auto gamma = [](std::size_t v) { return 2 * (std::bit_width(v) - 1); };
    auto matchLength = [&](std::size_t pos, std::size_t d) {
        // The match may run past pos into bytes it has itself produced: a run of equal bytes
        // matches at distance 1 up to the end of the data.
        std::size_t len = 0;
        while (pos + len < n && data[pos + len] == data[pos + len - d]) ++len;
        return len;
    };
    // cost[pos][offset]: fewest bits to have produced pos bytes with that last offset (0: none yet)
    std::vector<std::vector<std::uint64_t>> cost(n + 1, std::vector<std::uint64_t>(n + 1, Infinite));
    // The first byte is stored as it is, outside the bit count; the return value adds it back.
    cost[1][0] = 0;
    auto relax = [&](std::size_t pos, std::size_t offset, std::uint64_t bits) {
        cost[pos][offset] = std::min(cost[pos][offset], bits);
    };
    // Every step leads to a higher position, so all costs of a position are final when the loop
    // reaches it.
    for (std::size_t pos = 1; pos < n; ++pos) {
        bool near = data[pos] == 0;
        // A near byte is a zero or a copy of one of the last 15 bytes; its place fits in 4 bits,
        // with 0 standing for the zero byte.
        for (std::size_t d = 1; d <= std::min<std::size_t>(15, pos); ++d) near = near || data[pos - d] == data[pos];
        std::uint64_t cheapest = Infinite;
        for (std::size_t offset = 0; offset <= pos; ++offset) {
            std::uint64_t c = cost[pos][offset];
            if (c == Infinite) continue;
            // A match with a new offset replaces the last offset, whatever it was, so for those
            // matches only the cheapest way to reach this position counts.
            cheapest = std::min(cheapest, c);
            // A literal costs 1 tag bit and 8 data bits, a near byte 3 tag bits and 4 for its
            // distance. Neither changes the last offset.
            relax(pos + 1, offset, c + 9);
            if (near) relax(pos + 1, offset, c + 7);
            if (offset > 0)
                for (std::size_t len = 2; len <= matchLength(pos, offset); ++len) relax(pos + len, offset, c + 4 + gamma(len));
        }
        for (std::size_t d = 1; d <= pos; ++d) {
            std::size_t longest = matchLength(pos, d);
            // The length is stored less this bonus, and the stored value must be at least 2. Hence
            // the shortest such match is 4 below distance 128, 2 from 128, 3 from 1280 and 4 again
            // from 32000; lengths 2 and 3 below 128 have the 11-bit short form.
            std::size_t bonus = (d >= 32000) + (d >= 1280) + 2 * (d < 128);
            for (std::size_t len = 2; len <= longest; ++len) {
                if (d < 128 && len <= 3) relax(pos + len, d, cheapest + 11);
                // Distance 2 and length 6 cost 10 + gamma(3) + gamma(4) = 10 + 2 + 4 = 16 bits.
                // The high part of the distance is stored plus 3 because the value 2 in that place
                // means a repeated offset.
                if (len >= bonus + 2) relax(pos + len, d, cheapest + 10 + gamma((d >> 8) + 3) + gamma(len - bonus));
            }
        }
    }
    // The end mark takes 11 bits. For the first stream in the test below that makes 9 + 16 + 11 =
    // 36 bits, so 5 bytes, and 6 with the first byte.
    std::uint64_t bits = *std::min_element(cost[n].begin(), cost[n].end()) + 11;
    return 1 + static_cast<std::size_t>((bits + 7) / 8);
}

Bytes repeated(const Bytes& unit, std::size_t times) {
    Bytes out;
    for (std::size_t k = 0; k < times; ++k) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

}  // namespace

// Tag bits are taken from the top of a tag byte, and a new tag byte is placed in the stream where
// its first bit is needed, between the data bytes. In the first stream 0x52 starts with 0
// (literal, then 0x42), 10 (match), 10 (gamma 3, then the low distance byte 0x02); the length code
// 0100 runs over into 0x60, whose next bits 110 with a zero byte are the end.
TEST(PackWriter, ReproducesHandMadeStreams) {
    PackedWriter first('A');
    first.literal('B');
    first.gammaMatch(2, 6);
    first.end();
    EXPECT_EQ(first.bytes(), (Bytes{0x41, 0x52, 0x42, 0x02, 0x60, 0x00}));

    PackedWriter second(0x78);
    second.literal(0x79);
    // The short match puts distance and length in one byte: 2 * 2 + (2 - 2) = 0x04.
    second.shortMatch(2, 2);
    second.repeatMatch(2);
    second.nearByte(0);
    // Seven bytes have been produced by now, so distance 7 reaches back to the very first, 0x78. A
    // distance one higher would point before the start of the output.
    second.nearByte(7);
    second.end();
    EXPECT_EQ(second.bytes(), (Bytes{0x78, 0x68, 0x79, 0x04, 0x38, 0x77, 0xC0, 0x00}));
}

// The cases aim at the edges of the format: a stream with nothing after its first byte, matches as
// long as the data, data without matches, and distances on both sides of the length bonus limits.
// In the last case the random data repeats its first 3000 bytes at distance 40000.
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

// The last bound is 22508 bytes. Literals at 9 bits each need 22502: one plain byte, then 19999 *
// 9 + 11 bits, rounded up.
TEST(PackRoundTrip, CompressesWhatRepeats) {
    EXPECT_LT(pack(Bytes(100000, 0x00)).size(), 40u);
    EXPECT_LT(pack(textSample(30000)).size(), 30000u / 3);
    // incompressible data costs at most a ninth more than itself
    EXPECT_LT(pack(randomBytes(20000, 5)).size(), 20000u * 9 / 8 + 8);
}

// The lower bound tests the search as much as the packer: a stream smaller than the best means
// that the two disagree about the format. The upper bound allows one extra byte per 200, so a case
// whose best stream is under 200 bytes, such as the runs, must be matched exactly.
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
                // Channels end at 30 because the brightest file word, 0x7FFF, loads as 0xF79E: red
                // 30, green 60, blue 30. Green has 6 bits here and takes only even values, hence 2
                // * g.
                const Rgb565 screen = static_cast<Rgb565>((r << 11) | ((2 * g) << 5) | b);
                std::uint8_t rgb[3];
                rgb565ToRgb8(screen, rgb);
                bool moved = false;
                const Rgb565 got = argb1555ToRgb565(fileWordFor(rgb, ColourKey::Green, moved));
                // One colour of the 29791 cannot be kept: the key itself, which would be skipped
                // when drawn. It must come back as a neighbour and be reported as moved.
                if (screen == keyScreenValue(ColourKey::Green)) {
                    EXPECT_TRUE(moved);
                    EXPECT_NE(got, screen);
                } else {
                    // An assertion, so that a broken conversion stops at the first wrong colour
                    // instead of reporting thousands.
                    ASSERT_EQ(got, screen) << std::hex << screen;
                }
            }
}

// A pixel with alpha 0 becomes the key word whatever its colour and does not count as moved; at
// alpha 128 it already counts as visible. A visible pixel that would load as the key gets a little
// blue instead: 0x0002 loads as 0x0001.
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
        // The conversion of a whole row must agree with that of a single word.
        EXPECT_EQ(screenPixels(words.bytes.data(), 1)[0], c.screen);
    }
}

namespace {

// Each line gets its own line feed, so the page takes (length + 1) * lines bytes and ends at the
// start of a new line.
std::string pageOf(const std::string& line, std::size_t lines) {
    std::string out;
    for (std::size_t k = 0; k < lines; ++k) out += line + "\n";
    return out;
}

// The given first pages, then short ones up to `count`, a form feed between each two.
std::string pages(std::vector<std::string> first, std::size_t count = TextPageCount) {
    std::string out;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0) out += "\f";
        out += k < first.size() ? first[k] : "strona\n";
    }
    return out;
}

// Page, line and column count from 1, and lines run on through the whole source instead of
// starting over on each page.
struct Problem {
    std::size_t page, line, column;
    const char* words;  // part of the message
};

}  // namespace

TEST(PackText, PolishLettersPagesAndRoundTrip) {
    const std::string source = pages({"Zażółć gęślą jaźń\r\nŁÓDŹ ĄĘŚ\n", "strona 2\n"});
    InviteTextBytes text = convertInviteText(source);
    ASSERT_TRUE(text.ok()) << text.errors[0].message;
    const Bytes firstLine = {'Z', 'a', 0xA7, 0xA2, 0x92, 0x8D, ' ', 'g', 0x91, 0x9E, 'l', 0x86, ' ', 'j', 'a', 0xA6, 0xA4, '\n'};
    // Eleven full pages, then the 7 bytes of the last one, "strona" and its line feed.
    ASSERT_EQ(text.bytes.size(), 11 * TextPageBytes + 7);  // the last page is not padded
    EXPECT_TRUE(std::equal(firstLine.begin(), firstLine.end(), text.bytes.begin()));
    EXPECT_EQ(text.bytes[firstLine.size()], 0x9C);  // Ł; the carriage return is gone
    EXPECT_EQ(text.bytes[TextPageBytes - 1], 0);    // padding up to the page boundary
    EXPECT_EQ(text.bytes[TextPageBytes], 's');
    ASSERT_EQ(text.warnings.size(), 1u);  // Ź has a blank cell
    EXPECT_EQ(text.warnings[0].line, 2u);
    // Columns count characters, not bytes: the letter is the fourth of its line but starts at its
    // sixth byte.
    EXPECT_EQ(text.warnings[0].column, 4u);

    std::size_t unknown = 0, hidden = 0;
    std::string back = inviteTextToUtf8(text.bytes.data(), text.bytes.size(), unknown, hidden);
    std::string expected = source;
    // The carriage return is the one thing lost on the way. The padding must turn back into form
    // feeds, or the page breaks would not compare equal.
    expected.erase(expected.find('\r'), 1);
    EXPECT_EQ(back, expected);
    EXPECT_EQ(unknown + hidden, 0u);
}

TEST(PackText, ReportsEveryProblemInOneRun) {
    // line 43 starts in the one column left of the page line; line 44 stays to its right; line 45 is below it
    const std::string overprint = pageOf("", 42) + "Strona 3\n" + std::string(15, ' ') + "obok\n" + "pod spodem\n";
    struct Case { const char* name; std::string source; std::vector<Problem> problems; };
    const Case cases[] = {
        {"characters",
         pages({"abc\nza\xC3\xA7 i \xE2\x82\xAC\n", "ok\n\xC5 \xF0\x9F\x98\x80\n", std::string("a\0b\rc\r\n", 7)}),
         {{1, 2, 3, "U+00E7 'ç': the font has no such character"}, {1, 2, 7, "U+20AC '€'"}, {2, 4, 1, "malformed UTF-8 (byte 0xC5)"},
          {2, 4, 3, "U+1F600 '😀': the font"}, {3, 5, 3, "zero byte"}, {3, 5, 5, "carriage return without a line feed"}}},
        {"lines",
         pages({std::string(79, 'x') + "\n" + std::string(81, 'y') + "\n", pageOf("linia", 46) + "czterdziesta siódma\n\n49",
                overprint}),
         {{1, 2, 80, "the line is 81 cells wide, over 79"}, {2, 45, 2, "screen line 43 overprints"}, {2, 46, 2, "screen line 44"},
          {2, 49, 1, "screen line 47 would draw over the bottom panel (y 448); a page holds 46 lines"},
          {3, 93, 2, "screen line 43 overprints the \"Page %d of %d\" line"}}},
        {"page sizes", pages({pageOf(std::string(79, 'x'), 26), pageOf("", 2001), "ok\n"}),
         {{1, 27, 1, "2080 bytes, over 2000"}, {2, 2028, 1, "2001 bytes, over 2000"}}},
        {"eleven pages", pages({}, 11), {{11, 12, 1, "the text has 11 pages; the program shows 12"}}},
        {"thirteen pages", pages({}, 13), {{12, 13, 1, "starts page 13"}, {13, 14, 1, "the text has 13 pages"}}},
    };
    for (const Case& c : cases) {
        const InviteTextBytes text = convertInviteText(c.source);
        // The counts must agree before the loop indexes both lists; this also catches one cause
        // reported twice.
        ASSERT_EQ(text.errors.size(), c.problems.size()) << c.name;
        for (std::size_t k = 0; k < c.problems.size(); ++k) {
            const TextNote& e = text.errors[k];
            const Problem& p = c.problems[k];
            EXPECT_EQ(e.page, p.page) << c.name << ": " << e.message;
            EXPECT_EQ(e.line, p.line) << c.name << ": " << e.message;
            EXPECT_EQ(e.column, p.column) << c.name << ": " << e.message;
            EXPECT_NE(e.message.find(p.words), std::string::npos) << c.name << ": " << e.message;
        }
    }
    // what just fits: 79 cells, 46 lines, 2000 bytes, the page line's rows used where they are not under it
    const std::string fits = pages({std::string(79, 'x') + "\n" + pageOf("linia", 41) + "\n\n" + pageOf("linia", 2),
                                    pageOf("", 42) + std::string(15, ' ') + "obok\n" + pageOf("", 2) + "dół\n",
                                    pageOf(std::string(79, 'x'), 25)});
    const InviteTextBytes text = convertInviteText(fits);
    EXPECT_TRUE(text.ok()) << text.errors[0].line << ": " << text.errors[0].message;
}

// Only the "x" in column 2 has a visible shape in the font. Blank cells give warnings, not errors,
// so the text still converts.
TEST(PackText, WarnsAboutBlankCells) {
    InviteTextBytes blanks = convertInviteText(pages({"{x}|~\tĆŻŃ"}));
    EXPECT_TRUE(blanks.ok());
    std::vector<std::size_t> columns;
    for (const TextNote& w : blanks.warnings) columns.push_back(w.column);
    EXPECT_EQ(columns, (std::vector<std::size_t>{1, 3, 4, 5, 6, 7, 8, 9}));
}
