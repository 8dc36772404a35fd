// The caret notices the hex editor gives the rest of the window, on the headless platform: one
// notice per change of the caret's offset, whatever changed it, and none when only the view, the
// selection or the bytes changed, or new data started afresh. Also the muted test of a byte, over ranges in any order.
#include "interaction_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace hl = platform::headless;
using hexedit_test::Character;
using hexedit_test::HighDigit;

// The base SetUp has to run first, since it prepares the editor that Open uses. The listener is
// hooked once and stays through later Open calls, so the tests can reopen the data without setting
// it again.
class FollowTest : public hexedit_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Open(100);
        editor.SetCaretListener([this](int offset) { moves.push_back(offset); });
    }
    std::vector<int> moves;
};

TEST_F(FollowTest, EachWayTheCaretMovesIsNoticedAndNothingElseIs) {
    // A null before means the row starts at the common position; empty notices mean the action
    // must report nothing.
    struct Case {
        const char* what;
        std::function<void()> before;  // at caret 10 (high digit) unless set here
        std::function<void()> act;
        std::vector<int> notices;
    };
    const Case cases[] = {
        {"Right twice",
         nullptr,
         [this] {
             // The first Right only goes from the high to the low digit of byte 10; the second
             // reaches byte 11, so two keys give one notice.
             Key(VK_RIGHT);
             Key(VK_RIGHT);
         },
         {11}},
        {"Down, Shift+Down",
         nullptr,
         [this] {
             Key(VK_DOWN);
             Key(VK_DOWN, true);
         },
         {26, 42}},
        {"Ctrl+End", nullptr, [this] { Key(VK_END, false, true); }, {100}},
        {"Page Down (100 rows, 10 in view)",
         [this] {
             // Replaces the loop's 100 bytes, then clears moves so that placing the caret is not
             // counted. The caret lands on 10 + 9 * 16 = 154.
             Open(1600);
             Caret(10, 2);
             moves.clear();
         },
         [this] { Key(VK_NEXT); },
         {154}},  // nine rows on
        {"a click",
         nullptr,
         [this] {
             hl::MouseDown(editor, Character(3, 2));
             hl::MouseUp(editor, Character(3, 2));
         },
         {35}},
        {"a drag",
         nullptr,
         [this] {
             // The answer is shared by the headless platform, so it is put back at the end of the
             // row. The second move to byte 4 changes no offset and must add no notice.
             hl::AnswerDragDetect(true);
             hl::MouseDown(editor, HighDigit(2));
             hl::MouseMove(editor, HighDigit(4));
             hl::MouseMove(editor, HighDigit(4));
             hl::MouseUp(editor, HighDigit(4));
             hl::AnswerDragDetect(false);
         },
         {2, 4}},
        {"typing two digits", nullptr, [this] { Type("4c"); }, {11}},
        {"Backspace",
         nullptr,
         [this] {
             // The removal hangs on the character code, not on the key press: both are sent, yet
             // the caret goes from 10 to 9 just once.
             Key(VK_BACK);
             Type("\b");
         },
         {9}},
        {"Delete and Insert keep the offset",
         nullptr,
         [this] {
             Key(VK_DELETE);
             Key(VK_INSERT);
         },
         {}},
        {"the wheel and the bar move the view only",
         nullptr,
         [this] {
             hl::Wheel(editor, -120);
             hl::ScrollBarAction(editor, SB_VERT, SB_LINEDOWN);
         },
         {}},
        {"selecting from outside",
         nullptr,
         [this] {
             editor.SetSelection(40, 50);
             editor.SetSelection(-1, -1);
         },
         {}},
        {"Cut past the caret lowers it",
         [this] {
             Caret(100, 2);
             moves.clear();
         },
         [this] {
             // Ten bytes go from in front of the caret, so it drops from 100 to 90.
             editor.SetSelection(10, 20);
             editor.OnEditCut();
         },
         {90}},
        {"new data starts afresh", nullptr, [this] { Open(40); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(100);
        Caret(10, 2);
        moves.clear();
        if (c.before) c.before();
        c.act();
        EXPECT_EQ(moves, c.notices);
    }
}

TEST_F(FollowTest, MutedBytesAreTheRangesGiven) {
    // Each pair is a start and a length: {50, 10} mutes 50 to 59, {5, 3} mutes 5 to 7, and {90, 0}
    // mutes nothing.
    editor.SetMutedRanges({{50, 10}, {5, 3}, {90, 0}});
    for (int offset : {5, 7, 50, 59}) EXPECT_TRUE(editor.IsMuted(offset)) << offset;
    for (int offset : {0, 4, 8, 49, 60, 90, 99}) EXPECT_FALSE(editor.IsMuted(offset)) << offset;
    // An empty list replaces the earlier ranges instead of adding to them.
    editor.SetMutedRanges({});
    EXPECT_FALSE(editor.IsMuted(5));
}

}  // namespace
