#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/console.h"
#include "headless/headless.h"
#include "record/credits_card.h"
#include "render/font.h"

namespace {

int widthOf(const std::string& bytes) {
    int width = 0;
    for (unsigned char c : bytes) width += glyphAdvance(c);
    return width;
}

class CreditsCard : public ::testing::Test {
protected:
    void SetUp() override {
        console.open(640, 480, VIRTUAL16);
        card.create(console, 640, 480, PixelFormat::RGB565);
        expected.create(console, 640, 480, PixelFormat::RGB565);
    }
    bool same() const {
        return std::equal(card.pixels(), card.pixels() + 640 * 480, expected.pixels());
    }

    HeadlessDisplay display;
    Console console{display};
    Surface card, expected;
};

// The printed lines in UTF-8, with a byte order mark and CR LF as an editor leaves them, against the show's
// own drawing of their Mazovia bytes: labels from one left edge, the colons in one column, the block centred.
TEST_F(CreditsCard, DrawsTheCodePageWithTheColonsUnderEachOther) {
    drawCredits(card, {"\xEF\xBB\xBFProgramowanie : Łukasz\r\n", "Muzyka        : Żółw Ściborek\n",
                                "Grafika : Ą€\n"});
    const std::string labels[] = {"Programowanie", "Muzyka", "Grafika"};
    const std::string rests[] = {": \x9Cukasz", ": \xA1\xA2\x92w \x98" "ciborek", ": \x8F?"};
    int label = 0, rest = 0;
    for (int i = 0; i < 3; ++i) label = std::max(label, widthOf(labels[i])), rest = std::max(rest, widthOf(rests[i]));
    const int left = (640 - (label + glyphAdvance(' ') + rest)) / 2, colon = left + label + glyphAdvance(' ');
    for (int i = 0; i < 3; ++i) {
        const int y = (480 - (3 * 16 - 8)) / 2 + 16 * i;
        drawText(expected, left, y, labels[i].c_str(), TextInk, NoPaper);
        drawText(expected, colon, y, rests[i].c_str(), TextInk, NoPaper);
    }
    EXPECT_TRUE(same());
}

// Lines without a colon are centred each on its own, and a colon that opens a line starts no label.
TEST_F(CreditsCard, LinesWithoutAColonAreCentred) {
    const std::vector<std::string> lines = {"Dzi\xC4\x99kujemy\n", ":)\n"};
    const std::vector<CardText> laid = layOutCredits(lines);
    ASSERT_EQ(laid.size(), 2u);
    EXPECT_EQ(laid[0].bytes, "Dzi\x91kujemy");
    EXPECT_EQ(laid[0].x, (640 - widthOf(laid[0].bytes)) / 2);
    EXPECT_EQ(laid[1].bytes, ":)");
    EXPECT_EQ(laid[1].x, (640 - glyphAdvance(' ') - widthOf(":)")) / 2 + glyphAdvance(' '));
}

}  // namespace
