// A hex editor on the headless platform for the interaction tests: a main frame with a status
// bar (for the selection text), the editor as a child at 16 bytes per row, menu 130 installed
// (the frame and the menu table are the fuzz driver's).
#pragma once

#include "../../fuzz/hexedit_driver.h"
#include "hexedit/buffer_edit.h"
#include "hexedit/hex_editor.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "platform/resources.h"

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../temp_dir.h"

namespace hexedit_test {

using TestFrame = hexedit_drive::Frame;

inline std::vector<unsigned char> Pattern(int n) {
    std::vector<unsigned char> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 7 + 3);
    return v;
}

// Client points of the worked geometry (7 x 14 cells, 8-digit addresses, 16 bytes per row).
inline platform::Point HighDigit(int byte, int row = 0) { return {63 + 21 * byte + 1, 14 * row + 1}; }
inline platform::Point LowDigit(int byte, int row = 0) { return {70 + 21 * byte + 1, 14 * row + 1}; }
inline platform::Point Character(int byte, int row = 0) { return {399 + 7 * byte + 1, 14 * row + 1}; }

class EditorTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 600;

    void SetUp() override {
        platform::headless::Install();
        platform::SetResources(&hexedit_drive::Resources());
        hexedit::SetBlockAllocationFails(false);
        ASSERT_TRUE(frame.Create(nullptr, "frame", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE,
                                 {0, 0, 800, 600}, nullptr, 0));
        platform::SetMainFrame(&frame);
        ASSERT_TRUE(frame.status.CreateBar(&frame, platform::WS_CHILD | platform::WS_VISIBLE | platform::CBRS_BOTTOM,
                                           platform::AFX_IDW_STATUS_BAR));
        const unsigned panes[] = {platform::ID_SEPARATOR, 0xE142};
        ASSERT_TRUE(frame.status.SetIndicators(panes, 2));
        frame.status.SetPaneText(1, "none selected");
        ASSERT_TRUE(editor.Create(nullptr, nullptr, platform::WS_CHILD | platform::WS_VISIBLE,
                                  {200, 0, 200 + kWidth, 140}, &frame, platform::AFX_IDW_PANE_FIRST + 1));
    }

    void TearDown() override {
        hexedit::SetBlockAllocationFails(false);
        platform::SetMainFrame(nullptr);
    }

    // Opens bytes the way the frame does after Open: 16 per row, then the data; rows visible rows.
    // The bytes come from a file's read-only snapshot, as the viewer's do, so every edit a test
    // makes also shows that the editor makes them its own before it writes.
    void Open(const std::vector<unsigned char>& bytes, int rows = 10) {
        platform::headless::SetClientSize(editor, kWidth, rows * 14);
        editor.m_nBytesPerRow = 16;
        editor.m_bLayoutDirty = true;
        editor.SetFocus();
        editor.PlaceCaret(editor.m_nCaretOffset);
        platform::File file;
        ASSERT_TRUE(file.Open(dir.Write("bytes.obj", {reinterpret_cast<const char*>(bytes.data()), bytes.size()})));
        snapshot = file.ReadAll(file.GetLength());
        ASSERT_EQ(snapshot.size(), bytes.size());
        ASSERT_TRUE(editor.SetData(snapshot.get(), static_cast<int>(bytes.size())));
        platform::headless::RunPosted();
        original = bytes;
    }
    void Open(int n, int rows = 10) { Open(Pattern(n), rows); }

    std::vector<unsigned char> Bytes() const {
        return {editor.m_pBuffer, editor.m_pBuffer + editor.m_nDataSize};
    }
    std::string Status() const { return frame.status.GetPaneText(1); }
    std::size_t Beeps() const { return platform::headless::Records().beeps.size(); }
    bool CaretShown() const {
        const auto& c = platform::Window::Caret();
        return c.owner == &editor && c.shown;
    }

    void Caret(int offset, int area) {
        editor.m_nCaretOffset = offset;
        editor.m_nCaretArea = area;
        editor.PlaceCaret(offset);
    }
    void Key(unsigned vk, bool shift = false, bool control = false) {
        platform::headless::KeyDown(editor, vk, shift, control);
    }
    void Type(const std::string& text) {
        for (char c : text) platform::headless::Char(editor, static_cast<unsigned char>(c));
    }

    // Puts formats on the clipboard as another program would (the frame as the owner).
    void PutClipboard(const std::vector<std::pair<unsigned, std::vector<unsigned char>>>& formats) {
        ASSERT_TRUE(platform::OpenClipboard(&frame));
        platform::EmptyClipboard();
        for (const auto& [format, bytes] : formats) {
            auto block = platform::GlobalMemory::Alloc(platform::GMEM_MOVEABLE, bytes.size());
            if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), block->Lock());
            platform::SetClipboardData(format, std::move(block));
        }
        platform::CloseClipboard();
    }
    // The clipboard's bytes of a format; nullopt-like empty with has = false when absent.
    static bool ReadClipboard(unsigned format, std::vector<unsigned char>& out) {
        if (!platform::OpenClipboard(nullptr)) return false;
        const platform::GlobalMemory* block = platform::GetClipboardData(format);
        if (block) out = block->Bytes();
        platform::CloseClipboard();
        return block != nullptr;
    }

    testing_support::TempDir dir;
    TestFrame frame;
    CHexEditor editor;
    platform::FileBytes snapshot;
    std::vector<unsigned char> original;
};

}  // namespace hexedit_test
