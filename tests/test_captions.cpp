#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../assets/text/captions.h"
#include "windows/photo_window.h"

TEST(Captions, SourceGivesTheShippedTableByteForByte) {
    // The table as the tour has always read it, in the Mazovia bytes the font draws.
    const Caption shipped[9] = {
        {"Patrz\x86" "c na infromacje idziecie na prawo...", 150, 350},
        {"przez g\x92\xA2wne wyj\x9E" "cie.", 240, 350},
        {"Stoj\x86" "c przy wyj\x9E" "ciu (to r\xA2wnie\xA7 jest wej\x9E" "cie:) ) z dworca...", 80, 350},
        {"kierujcie si\x91 w stron\x91 reklamy TESCO, do przystanku.", 105, 350},
        {"A to w\x92" "a\x9Enie ten cool przystanek.", 195, 350},
        {"...", 310, 350},
        {"Jak miniecie ten wielki wierzowiec to wysi\x86" "dzcie na next przystanku.", 40, 350},
        {"Teraz patrz\x86" "c na salon DAEWOO...", 200, 350},
        {"idziecie w uliczk\x91 gdzie jest znak ograniczenia pr\x86" "dko\x9E" "ci do 30 km/h.", 45, 350},
    };
    for (int k = 0; k < 9; ++k) {
        EXPECT_STREQ(captionTable[k].text, shipped[k].text) << "caption " << k + 1;
        EXPECT_EQ(captionTable[k].x, shipped[k].x) << "caption " << k + 1;
        EXPECT_EQ(captionTable[k].y, shipped[k].y) << "caption " << k + 1;
    }
}

TEST(Captions, PlacedAsWrittenOrCentred) {
    struct Case { const char* line; const char* text; int x, y; bool centred; };
    const Case cases[] = {
        {"150,350 | Patrząc", "Patrząc", 150, 350, false},
        {"7,20 |  two spaces kept", " two spaces kept", 7, 20, false},
        {"| abc", "abc", (640 - 24) / 2, 350, true},
        {"   | Stojąc przy wyjściu\r", "Stojąc przy wyjściu", (640 - 8 * 19) / 2, 350, true},
    };
    for (const Case& c : cases) {
        std::vector<captions::Problem> problems;
        const std::vector<captions::Caption> list = captions::parse(std::string("# a comment\n\n") + c.line, problems);
        ASSERT_EQ(list.size(), 1u) << c.line;
        EXPECT_TRUE(problems.empty()) << c.line;
        EXPECT_EQ(list[0].text, c.text);
        EXPECT_EQ(list[0].x, c.x) << c.line;
        EXPECT_EQ(list[0].y, c.y) << c.line;
        EXPECT_EQ(list[0].centred, c.centred) << c.line;
        EXPECT_EQ(list[0].line, 3u);
    }
    std::vector<captions::Problem> problems;
    captions::parse("no bar here\n10 | x\n10,y | x\n", problems);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[2].line, 3u);
}
