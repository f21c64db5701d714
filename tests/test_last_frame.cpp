#include <gtest/gtest.h>

#include <vector>

#include "display/last_frame.h"

// A changed frame reports the rows from its first to its last difference and is kept whole, though only those
// rows were copied: the next comparison is against the frame as it now is.
TEST(LastFrame, TellsTheChangedRowsAndKeepsTheWholeFrame) {
    const int w = 5, h = 6;
    struct Case {
        const char* what;
        std::vector<int> rows;  // rows given a new pixel
        RowSpan expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one row", {2}, {2, 3}},
        {"rows apart, and those between", {1, 4}, {1, 5}},
        {"the first and the last", {0, h - 1}, {0, h}},
    };
    std::vector<Rgb565> frame(w * h);
    for (int i = 0; i < w * h; ++i) frame[i] = static_cast<Rgb565>(i);
    LastFrame last;
    ASSERT_TRUE(last.replace(frame.data(), w, h));
    EXPECT_EQ(last.changedRows(), (RowSpan{0, h})) << "nothing to compare with";
    for (const Case& c : cases) {
        for (int row : c.rows) frame[row * w + row % w] ^= 0x0821;
        EXPECT_EQ(last.replace(frame.data(), w, h), !c.rows.empty()) << c.what;
        EXPECT_EQ(last.changedRows(), c.expected) << c.what;
        EXPECT_EQ(std::vector<Rgb565>(last.pixels(), last.pixels() + w * h), frame) << c.what;
    }
    EXPECT_TRUE(last.replace(frame.data(), w, h - 1));
    EXPECT_EQ(last.changedRows(), (RowSpan{0, h - 1})) << "another size";
    last.forget();
    EXPECT_TRUE(last.replace(frame.data(), w, h - 1));
    EXPECT_EQ(last.changedRows(), (RowSpan{0, h - 1})) << "after forget";

    DrawingRecord drawn;
    drawn.restart(1);
    ASSERT_TRUE(last.replace(frame.data(), w, h, &drawn));
    frame[0] ^= 1;
    EXPECT_FALSE(last.replace(frame.data(), w, h, &drawn)) << "drawn alike";
    EXPECT_EQ(last.changedRows(), RowSpan{});
}
