// The hover tooltip on the headless platform: which byte it names and the area it holds over,
// which must contain the pointer wherever a byte is hit.
#include "interaction_fixture.h"

#include <gtest/gtest.h>

namespace {

using hexedit_test::EditorTest;
using platform::Point;
using platform::Rect;

TEST_F(EditorTest, TheTooltipNamesTheHitByteAndHoldsOverThePointer) {
    Open(40, 4);
    editor.UpdateWindow();  // the layout: 7 x 14 cells, hex column at x 63, characters at 399
    std::vector<int> asked;
    editor.SetHoverText([&](int offset) {
        asked.push_back(offset);
        return "byte " + std::to_string(offset);
    });
    struct Row {
        const char* where;
        Point point;
        std::string tip;  // "" for none
        Rect area;
    };
    const Row rows[] = {
        {"high digit of byte 1", {84, 3}, "byte 1", {77, 0, 98, 14}},
        {"low digit of byte 1", {91, 3}, "byte 1", {77, 0, 98, 14}},
        {"blank in front of byte 2", {98, 17}, "byte 18", {98, 14, 119, 28}},
        {"blank after the hex column", {393, 3}, "byte 0", {392, 0, 406, 14}},
        {"character of byte 17", {407, 17}, "byte 17", {406, 14, 413, 28}},
        {"address column", {3, 3}, "", {}},
        {"hex column below the data", {84, 45}, "", {}},
        {"right of every column", {600, 3}, "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.where);
        Rect area{};
        EXPECT_EQ(editor.OnToolTip(r.point, &area), r.tip);
        if (r.tip.empty()) continue;
        EXPECT_EQ(area, r.area);
        EXPECT_TRUE(r.point.x >= area.left && r.point.x < area.right && r.point.y >= area.top && r.point.y < area.bottom);
    }
    EXPECT_EQ(asked, (std::vector<int>{1, 1, 18, 0, 17}));
}

}  // namespace
