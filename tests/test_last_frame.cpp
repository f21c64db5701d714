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

// Frames filled from the same picture differ only where either's drawings touched, so only there is looked at
// (the columns reported, the rows found among them); frames filled from different pictures are compared whole.
TEST(LastFrame, FramesFilledAlikeAreComparedWhereEitherWasDrawn) {
    const int w = 8, h = 6;
    std::vector<Rgb565> frame(w * h, 0x1234);
    DrawingRecord before, after, otherFill;
    before.restart(7);
    before.touch({1, 1, 3, 2});
    after.restart(7);
    after.add({1});
    after.touch({2, 3, 5, 4});
    otherFill.restart(8);
    otherFill.add({1});
    LastFrame last;
    ASSERT_TRUE(last.replace(frame.data(), w, h, &before));
    frame[3 * w + 4] = 0;
    ASSERT_TRUE(last.replace(frame.data(), w, h, &after));
    EXPECT_EQ(last.changedRows(), (RowSpan{3, 4}));
    EXPECT_EQ(last.changedColumns(), (RowSpan{2, 5})) << "the rectangle where it changed";
    frame[5 * w + 7] = 0;  // off both rectangles: the other fill's frame
    ASSERT_TRUE(last.replace(frame.data(), w, h, &otherFill));
    EXPECT_EQ(last.changedRows(), (RowSpan{5, 6}));
    EXPECT_EQ(last.changedColumns(), (RowSpan{0, w}));
    EXPECT_EQ(std::vector<Rgb565>(last.pixels(), last.pixels() + w * h), frame);
}
