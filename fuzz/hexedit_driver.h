// Drives a hex editor on the headless platform with encoded actions (keys, typing, clicks,
// drags, scrolling, tree selections, clipboard changes, edit commands, go to and found bytes,
// tooltips, muted ranges and the text read to assistive tools) and checks after every step what
// must always hold: the data within its limit, the caret inside the data outside the address
// column, selection ends the rules can produce, no byte changed outside the range the action may
// edit, and what the window is told of bytes naming only bytes there are. Shared by the fuzz
// target and the property test.
#pragma once

#include "hexedit/buffer_edit.h"
#include "hexedit/hex_editor.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/resources.h"
#include "res/resources.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace hexedit_drive {

class Frame : public platform::FrameWindow {
public:
    platform::StatusBar* GetMessageBar() override { return &status; }
    platform::StatusBar status;
};

// The program's own resources: menu 130 and the status pane's string among them.
inline const platform::ResourceTable& Resources() { return res::Table(); }

// One action: an operation code and an argument that picks its details.
struct Action {
    std::uint8_t op = 0;
    std::uint32_t arg = 0;
};

class Driver {
public:
    static constexpr int kWidth = 640;

    // size bytes of data (also the limit), bytesPerRow 1..85, rows of client height.
    Driver(int size, int bytesPerRow, int rows, std::uint32_t seed) {
        namespace hl = platform::headless;
        hl::Install();
        platform::SetResources(&Resources());
        hexedit::SetBlockAllocationFails(false);
        frame_.Create(nullptr, "frame", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE, {0, 0, 900, 700}, nullptr, 0);
        platform::SetMainFrame(&frame_);
        frame_.status.CreateBar(&frame_, platform::WS_CHILD | platform::WS_VISIBLE, platform::AFX_IDW_STATUS_BAR);
        const unsigned panes[] = {platform::ID_SEPARATOR, 0xE142};
        frame_.status.SetIndicators(panes, 2);
        editor.Create(nullptr, nullptr, platform::WS_CHILD | platform::WS_VISIBLE, {200, 0, 200 + kWidth, 200}, &frame_,
                      platform::AFX_IDW_PANE_FIRST + 1);
        hl::SetClientSize(editor, kWidth, rows * 14 + static_cast<int>(seed % 14));
        editor.m_nBytesPerRow = std::clamp(bytesPerRow, 1, 85);
        editor.m_bLayoutDirty = true;
        editor.SetFocus();
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(seed * 31 + i * 7);
        editor.SetData(bytes.data(), size);
        editor.UpdateWindow();
        hl::RunPosted();
        // The window's hooks, as the structure tree sets them: the texts must only ever be
        // asked about a byte of the data.
        const auto inData = [this](const char* hook) {
            return [this, hook](int offset) {
                if (offset < 0 || offset >= editor.m_nDataSize)
                    hookBroken_ = std::string(hook) + " asked about offset " + std::to_string(offset);
                return std::string("byte");
            };
        };
        editor.SetHoverText(inData("hover text"));
        editor.SetPlaceText(inData("place text"));
        // The caret may pass beyond the data in the address column and during a drag: the
        // listener only has to be there, as the window's is.
        editor.SetCaretListener([](int) {});
    }

    ~Driver() {
        hexedit::SetBlockAllocationFails(false);
        platform::headless::SetClipboardBusy(false);
        platform::headless::SetClipboardAllocFails(false);
        platform::SetMainFrame(nullptr);
    }

    // Runs one action; returns "" when everything still holds, else what broke.
    std::string Step(const Action& a) {
        const std::vector<unsigned char> before = Bytes();
        Window window = EditWindow(a);
        broken_.clear();
        Run(a);
        platform::headless::RunPosted();
        // Hover text comes with the tooltip actions; the paints between ask nothing of the hooks.
        if (!broken_.empty()) return broken_ + " after op " + std::to_string(a.op % kOpCount) + " arg " + std::to_string(a.arg);
        if (!hookBroken_.empty()) return hookBroken_ + " after op " + std::to_string(a.op % kOpCount) + " arg " + std::to_string(a.arg);
        return Check(before, window, a);
    }

    std::vector<unsigned char> Bytes() const {
        if (!editor.m_pBuffer) return {};
        return {editor.m_pBuffer, editor.m_pBuffer + editor.m_nDataSize};
    }

private:
    Frame frame_;  // before the editor: the editor is its child and goes first
    std::string hookBroken_;  // a hook asked about a byte outside the data
    std::string broken_;  // what an action found wrong while it ran

public:
    CHexEditor editor;

private:
    // The range of the bytes before the action that it may replace, in one piece.
    struct Window {
        int lo = 0;
        int hi = 0;
    };

    enum Op : std::uint8_t {
        kKey, kShiftKey, kCtrlKey, kShiftCtrlKey, kChar, kHexDigit, kBackspace, kCtrlCode,
        kClick, kShiftClick, kDrag, kWheel, kScrollBar, kTreeSelect, kCommand, kContextMenu,
        kPutClipboard, kClipboardBusy, kAllocFails, kGoTo, kSelectFound, kToolTip, kMuted, kAccessible,
        kOpCount
    };

    static unsigned KeyOf(std::uint32_t arg) {
        using namespace platform;
        static constexpr unsigned keys[] = {VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT, VK_PRIOR, VK_NEXT, VK_HOME,
                                            VK_END, VK_INSERT, VK_DELETE, VK_TAB, 'A'};
        return keys[arg % std::size(keys)];
    }
    static unsigned CommandOf(std::uint32_t arg) {
        using namespace platform;
        const std::span<const HexEditCommand> commands = HexEditCommands();
        return commands[arg % commands.size()].id;
    }
    platform::Point PointOf(std::uint32_t arg) const {
        const platform::Rect rc = editor.GetClientRect();
        // Mostly inside, sometimes around the edges and outside (capture coordinates).
        const int x = static_cast<int>(arg & 0x3FF) - 60;
        const int y = static_cast<int>((arg >> 10) & 0x1FF) * (rc.Height() + 60) / 0x1FF - 30;
        return {x, y};
    }
    int ClipboardCount() const {
        if (!platform::OpenClipboard(nullptr)) return 0;
        const platform::GlobalMemory* b = platform::GetClipboardData(g_cfBinaryData);
        std::size_t n = b ? b->Size() : 0;
        if (!b) {
            b = platform::GetClipboardData(platform::CF_TEXT);
            if (b) n = static_cast<std::size_t>(std::find(b->Bytes().begin(), b->Bytes().end(), 0) - b->Bytes().begin());
        }
        platform::CloseClipboard();
        return static_cast<int>(n);
    }

    bool EditsBytes(const Action& a) const {
        switch (a.op % kOpCount) {
        case kKey: case kShiftKey: case kCtrlKey: case kShiftCtrlKey: {
            const unsigned vk = KeyOf(a.arg);
            return vk == platform::VK_INSERT || vk == platform::VK_DELETE;
        }
        case kChar: case kHexDigit: case kBackspace: case kCtrlCode: case kCommand: case kContextMenu:
            return true;
        default:
            return false;
        }
    }

    Window EditWindow(const Action& a) const {
        if (!EditsBytes(a)) return {0, 0};
        const int n = editor.m_nDataSize;
        const int c = editor.m_nCaretOffset;
        int lo = c - 1;
        int hi = c + 2;
        if (editor.m_nSelStart != -1 || editor.m_nSelEnd != -1) {
            const int s0 = std::max(0, std::min(editor.m_nSelStart, editor.m_nSelEnd));
            const int s1 = std::max(editor.m_nSelStart, editor.m_nSelEnd);
            lo = std::min(lo, s0);
            hi = std::max(hi, s1);
        }
        hi += ClipboardCount();
        return {std::clamp(lo, 0, n), std::clamp(hi, 0, n)};
    }

    void Run(const Action& a) {
        namespace hl = platform::headless;
        using namespace platform;
        const std::uint32_t arg = a.arg;
        switch (a.op % kOpCount) {
        case kKey: hl::KeyDown(editor, KeyOf(arg)); break;
        case kShiftKey: hl::KeyDown(editor, KeyOf(arg), true); break;
        case kCtrlKey: hl::KeyDown(editor, KeyOf(arg), false, true); break;
        case kShiftCtrlKey: hl::KeyDown(editor, KeyOf(arg), true, true); break;
        case kChar: hl::Char(editor, arg & 0xFF); break;
        case kHexDigit: hl::Char(editor, static_cast<unsigned char>("0123456789abcdefABCDEFxg"[arg % 24])); break;
        case kBackspace: hl::Char(editor, 8); break;
        case kCtrlCode: hl::Char(editor, (arg & 1) ? ((arg & 2) ? 3u : 22u) : ((arg & 2) ? 24u : 26u), true); break;
        case kClick:
            hl::MouseDown(editor, PointOf(arg));
            hl::MouseUp(editor, PointOf(arg));
            break;
        case kShiftClick:
            hl::MouseDown(editor, PointOf(arg), MK_LBUTTON | MK_SHIFT);
            hl::MouseUp(editor, PointOf(arg));
            break;
        case kDrag: {
            hl::AnswerDragDetect(true);
            hl::MouseDown(editor, PointOf(arg));
            const int moves = 1 + static_cast<int>((arg >> 19) % 4);
            for (int i = 0; i < moves; ++i) hl::MouseMove(editor, PointOf(arg * 2654435761u + static_cast<unsigned>(i)));
            hl::MouseUp(editor, PointOf(arg >> 3));
            break;
        }
        case kWheel: hl::Wheel(editor, (arg & 1) ? 120 : -240); break;
        case kScrollBar: hl::ScrollBarAction(editor, SB_VERT, arg % 9, static_cast<int>((arg >> 4) % 64)); break;
        case kTreeSelect: {
            const int start = static_cast<int>(arg % 400) - 20;
            const int len = static_cast<int>((arg >> 9) % 64);
            if (start < 0)
                editor.SetSelection(-1, -1);
            else
                editor.SetSelection(start, start + len);
            break;
        }
        case kCommand: {
            bool enabled = false;
            const unsigned id = CommandOf(arg);
            editor.OnUpdateCommand(id, &enabled);
            if (enabled || (arg & 0x100)) editor.OnCommand(id);
            break;
        }
        case kContextMenu:
            hl::AnswerPopupMenu((arg & 8) ? CommandOf(arg >> 4) : 0);
            hl::ContextMenu(editor, (arg & 1) ? Point{-1, -1} : Point{300, 300});
            break;
        case kPutClipboard: {
            std::vector<unsigned char> bytes((arg >> 2) % 24);
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(arg >> (i % 24));
            if (OpenClipboard(&frame_)) {
                EmptyClipboard();
                if (!(arg & 1) || bytes.empty()) {
                    auto block = GlobalMemory::Alloc(GMEM_MOVEABLE, bytes.size() + 1);
                    if (block) {
                        if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), block->Lock());
                        SetClipboardData(CF_TEXT, std::move(block));
                    }
                } else if (auto block = GlobalMemory::Alloc(GMEM_MOVEABLE, bytes.size())) {
                    std::copy(bytes.begin(), bytes.end(), block->Lock());
                    SetClipboardData(g_cfBinaryData, std::move(block));
                }
                CloseClipboard();
            }
            break;
        }
        case kGoTo: {
            const int before = editor.m_nCaretOffset;
            const int offset = static_cast<int>(arg % static_cast<std::uint32_t>(editor.m_nDataSize + 11)) - 5;
            const bool went = editor.GoToOffset(offset);
            if (went != (offset >= 0 && offset <= editor.m_nDataSize)) broken_ = "go to took or refused the wrong offset";
            else if (went && (editor.m_nCaretOffset != offset || editor.m_nSelStart != -1)) broken_ = "go to missed";
            else if (!went && editor.m_nCaretOffset != before) broken_ = "a refused go to moved the caret";
            break;
        }
        case kSelectFound: {
            const int n = editor.m_nDataSize;
            const int offset = static_cast<int>(arg % static_cast<std::uint32_t>(n + 1));
            const int count = static_cast<int>((arg >> 12) % static_cast<std::uint32_t>(n - offset + 1));
            editor.SelectFound(offset, count, arg & 1);
            if (editor.m_nSelStart != offset || editor.m_nSelEnd != offset + count || editor.m_nCaretOffset != offset)
                broken_ = "found bytes not selected";
            break;
        }
        case kToolTip: {
            const Point p = PointOf(arg);
            Rect area{};
            const std::string tip = editor.OnToolTip(p, &area);
            if (!tip.empty() && !(p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom))
                broken_ = "the tooltip's area does not hold the pointer";
            break;
        }
        case kMuted: {
            // Up to three ranges that do not overlap, in any order, some past the data.
            std::vector<ByteRange> ranges;
            std::uint32_t at = 0;
            for (int k = 0; k < static_cast<int>(arg % 4); ++k) {
                at += (arg >> (4 + 8 * k)) % 97;
                const std::uint32_t length = 1 + (arg >> (8 + 8 * k)) % 41;
                ranges.insert(ranges.begin(), ByteRange{at, length});
                at += length;
            }
            editor.SetMutedRanges(ranges);
            for (std::int64_t offset = -1; offset <= at; ++offset) {
                const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const ByteRange& r) {
                    return offset >= r.first && offset < static_cast<std::int64_t>(r.End());
                });
                if (editor.IsMuted(offset) != inside) broken_ = "a byte muted or not against its ranges";
            }
            editor.UpdateWindow();
            break;
        }
        case kAccessible: {
            const int length = editor.AccessibleTextLength();
            const int start = static_cast<int>(arg % 1024) - 8;
            const int end = start + static_cast<int>((arg >> 10) % 64) - 4;
            const std::string text = editor.AccessibleText(start, end);
            const int lo = std::clamp(start, 0, length);
            if (static_cast<int>(text.size()) != std::clamp(end, lo, length) - lo) broken_ = "accessible text of the wrong length";
            const int caret = editor.AccessibleCaret();
            const auto [s0, s1] = editor.AccessibleSelection();
            if (caret < 0 || caret > length || s0 < 0 || s0 > s1 || s1 > length) broken_ = "accessible caret or selection out of the text";
            if (editor.AccessibleDescription().empty()) broken_ = "no accessible description";
            break;
        }
        case kClipboardBusy: hl::SetClipboardBusy((arg & 3) == 0); break;
        case kAllocFails:
            hexedit::SetBlockAllocationFails((arg & 3) == 0);
            hl::SetClipboardAllocFails((arg & 12) == 0);
            break;
        default: break;
        }
    }

    std::string Check(const std::vector<unsigned char>& before, Window w, const Action& a) const {
        const CHexEditor& e = editor;
        const std::string what = " after op " + std::to_string(a.op % kOpCount) + " arg " + std::to_string(a.arg);
        if (!e.m_pBuffer) return "no buffer" + what;
        if (e.m_nDataSize < 0 || e.m_nDataSize > e.m_nMaxDataSize) return "data size beyond the limit" + what;
        if (e.m_nCaretArea < 0 || e.m_nCaretArea > 3) return "bad caret area" + what;
        if (e.m_nCaretArea != 0 && (e.m_nCaretOffset < 0 || e.m_nCaretOffset > e.m_nDataSize))
            return "caret outside the data" + what;
        if (e.m_nSelStart == -1 && e.m_nSelEnd != -1) return "selection end without a start" + what;
        const int bound = e.m_nMaxDataSize + (e.m_nRowsVisible + 6) * e.m_nBytesPerRow + 400 + 64;
        if (e.m_nSelStart < -1 || e.m_nSelEnd < -1 || e.m_nSelStart > bound || e.m_nSelEnd > bound)
            return "selection end out of reach" + what;
        if (e.m_nTopOffset < 0 || e.m_nTopOffset % e.m_nBytesPerRow != 0) return "bad top offset" + what;

        // The bytes before lo and from hi on are the same, the tail shifted by the size change.
        const std::vector<unsigned char> after = Bytes();
        const int n = static_cast<int>(before.size());
        const int m = static_cast<int>(after.size());
        const int tail = n - w.hi;
        if (m < w.lo + tail) return "bytes removed outside the edited range" + what;
        if (!std::equal(before.begin(), before.begin() + w.lo, after.begin()))
            return "a byte in front of the edited range changed" + what;
        if (!std::equal(before.begin() + w.hi, before.end(), after.end() - tail))
            return "a byte behind the edited range changed" + what;
        return {};
    }
};

// Decodes actions from raw bytes: five bytes each, the operation and a 32-bit argument.
inline std::vector<Action> DecodeActions(const std::uint8_t* data, std::size_t size) {
    std::vector<Action> actions;
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        Action a;
        a.op = data[i];
        a.arg = static_cast<std::uint32_t>(data[i + 1]) | static_cast<std::uint32_t>(data[i + 2]) << 8 |
                static_cast<std::uint32_t>(data[i + 3]) << 16 | static_cast<std::uint32_t>(data[i + 4]) << 24;
        actions.push_back(a);
    }
    return actions;
}

}  // namespace hexedit_drive
