/*
 * Exercises the platform clipboard and its global memory blocks against the headless backend. The
 * fixture installs that backend, creates two visible windows to compete for the clipboard and
 * registers a private format. A copy follows a fixed order: open with an owner, empty, set data,
 * close; the tests vary or break that order and check what a reader then finds. Busy and
 * allocation failures are switched on through headless flags, and each test switches them off
 * again before going on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clipboard.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace platform {
namespace {

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Install();
        ASSERT_TRUE(a_.Create(nullptr, "", WS_VISIBLE, Rect{0, 0, 10, 10}, nullptr, 0));
        ASSERT_TRUE(b_.Create(nullptr, "", WS_VISIBLE, Rect{0, 0, 10, 10}, nullptr, 0));
        binary_ = RegisterClipboardFormat("BinaryData");
    }

    // Null when the allocation fails. An empty string skips the copy because Lock gives null for a
    // 0-byte block.
    static std::unique_ptr<GlobalMemory> Block(const std::string& bytes) {
        auto block = GlobalMemory::Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, bytes.size());
        if (block && !bytes.empty()) std::memcpy(block->Lock(), bytes.data(), bytes.size());
        return block;
    }
    static std::string Text(const GlobalMemory* block) {
        return block ? std::string(block->Bytes().begin(), block->Bytes().end()) : "<none>";
    }
    // Puts one format on the clipboard the way the hex editor's copy does.
    void Put(unsigned format, const std::string& bytes) {
        ASSERT_TRUE(OpenClipboard(&a_));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_TRUE(SetClipboardData(format, Block(bytes)));
        ASSERT_TRUE(CloseClipboard());
    }

    Window a_, b_;
    unsigned binary_ = 0;
};

TEST_F(ClipboardTest, RegisteredFormatIsStableAndAboveTheStandardOnes) {
    EXPECT_GE(binary_, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("BinaryData"), binary_);
    // Names match without regard to case, and an empty name yields 0 instead of a format.
    EXPECT_EQ(RegisterClipboardFormat("binarydata"), binary_);
    EXPECT_NE(RegisterClipboardFormat("Other"), binary_);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(GetClipboardFormatName(binary_), "BinaryData");
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT), "");
}

TEST_F(ClipboardTest, SetOnlyBetweenOpenAndCloseAfterEmpty) {
    struct Row {
        const char* name;
        bool open, empty;
        Window* owner;
        bool setOk;
    };
    Window* none = nullptr;
    const Row rows[] = {
        {"not open", false, false, &a_, false},
        {"open, not emptied", true, false, &a_, false},
        {"open and emptied", true, true, &a_, true},
        {"opened without an owner", true, true, none, false},
    };
    for (const Row& row : rows) {
        if (row.open) {
            ASSERT_TRUE(OpenClipboard(row.owner)) << row.name;
        }
        if (row.empty) {
            ASSERT_TRUE(EmptyClipboard()) << row.name;
        }
        // The explicit length 2 keeps the zero byte in the string. Data is accepted only in the
        // third row: emptying with a null owner, as in the fourth, is not enough.
        EXPECT_EQ(SetClipboardData(CF_TEXT, Block(std::string("x\0", 2))), row.setOk) << row.name;
        if (row.open) {
            EXPECT_TRUE(CloseClipboard());
        }
        // Fails in every row: either the clipboard was never opened or the line above has just
        // closed it.
        EXPECT_FALSE(CloseClipboard()) << "closing twice";
    }
}

TEST_F(ClipboardTest, StoreChangesOnlyAtCloseAndOnlyAfterEmpty) {
    Put(binary_, std::string("\x4C\x01\x0A", 3));
    EXPECT_TRUE(IsClipboardFormatAvailable(binary_));

    // Opening and closing without emptying leaves it alone.
    ASSERT_TRUE(OpenClipboard(&b_));
    EXPECT_EQ(Text(GetClipboardData(binary_)), std::string("\x4C\x01\x0A", 3));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(binary_));

    // Emptying replaces the whole store, at close.
    ASSERT_TRUE(OpenClipboard(&a_));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetClipboardData(CF_TEXT, Block("4C 01 0A ")));  // no terminator given
    // The old format is already reported gone between emptying and closing, as well as afterwards.
    EXPECT_FALSE(IsClipboardFormatAvailable(binary_));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(binary_));
    ASSERT_TRUE(OpenClipboard(&a_));
    EXPECT_EQ(Text(GetClipboardData(CF_TEXT)), std::string("4C 01 0A \0", 10));  // CF_TEXT ends in a zero
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // only while open
}

TEST_F(ClipboardTest, OpeningFailsWhileHeldElsewhereOrBusy) {
    ASSERT_TRUE(OpenClipboard(&a_));
    EXPECT_FALSE(OpenClipboard(&b_));
    EXPECT_TRUE(OpenClipboard(&a_));  // the holder may open it again
    // One close is enough although the same window opened twice; otherwise the other window could
    // not open next.
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(&b_));
    ASSERT_TRUE(CloseClipboard());

    Put(CF_TEXT, std::string("hi\0", 3));
    headless::SetClipboardBusy(true);
    EXPECT_FALSE(OpenClipboard(&a_));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // may be asked without opening
    headless::SetClipboardBusy(false);
    EXPECT_TRUE(OpenClipboard(&a_));
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, GlobalMemoryBlocks) {
    auto block = GlobalMemory::Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Bytes(), (std::vector<unsigned char>{0, 0, 0, 0}));
    auto empty = GlobalMemory::Alloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Lock(), nullptr);  // a 0-byte block cannot be locked
    headless::SetClipboardAllocFails(true);
    EXPECT_EQ(GlobalMemory::Alloc(GMEM_MOVEABLE, 4), nullptr);
    headless::SetClipboardAllocFails(false);
    // The largest size_t value must give null and not a small block through wrapped arithmetic.
    EXPECT_EQ(GlobalMemory::Alloc(GMEM_MOVEABLE, static_cast<std::size_t>(-1)), nullptr);  // beyond any block
}

}  // namespace
}  // namespace platform
