// Picking a node of the structure tree selects exactly its bytes in the hex editor.
#include "app_fixture.h"

#include <cstdint>
#include <cstring>

namespace {

// An object with one section of rawSize bytes (from offset 60) and two symbol records after it,
// or at symbolTable when that is given.
std::vector<unsigned char> MakeObject(std::uint32_t rawSize, std::uint32_t symbolTable = 0) {
    std::vector<unsigned char> bytes(60 + rawSize + 2 * 18 + 4, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    put16(0, 0x8664);
    put16(2, 1);                                              // NumberOfSections
    put32(8, symbolTable ? symbolTable : 60 + rawSize);       // PointerToSymbolTable
    put32(12, 2);                                             // NumberOfSymbols
    std::memcpy(&bytes[20], ".data", 5);
    put32(20 + 16, rawSize);                                  // SizeOfRawData
    put32(20 + 20, 60);                                       // PointerToRawData
    for (std::uint32_t i = 0; i < rawSize; ++i) bytes[60 + i] = static_cast<unsigned char>(i * 7);
    std::memcpy(&bytes[60 + rawSize], "big", 3);
    std::memcpy(&bytes[60 + rawSize + 18], "tail", 4);
    return bytes;
}

class TreeSelectTest : public AppTest {
protected:
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        const std::string path = dir_.Fixture("tiny.obj");
        const std::string target = std::filesystem::path(path).parent_path() / name;
        std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
        return target;
    }

    // The item reached by following labels from the top level.
    static platform::TreeItem Find(platform::TreeView& tree, std::vector<std::string> path) {
        platform::TreeItem item = nullptr;
        platform::TreeItem level = tree.GetRootItem();
        for (const std::string& label : path) {
            item = nullptr;
            for (auto i = level; i; i = tree.GetNextSiblingItem(i))
                if (tree.GetItemText(i) == label) {
                    item = i;
                    break;
                }
            if (!item) return nullptr;
            level = tree.GetChildItem(item);
        }
        return item;
    }
};

TEST_F(TreeSelectTest, PickedNodeSelectsItsBytes) {
    CMainFrame& frame = Start();
    const std::string big = Write("big.obj", MakeObject(70000));  // symbol table at 70060
    struct Case {
        const char* file;
        std::vector<std::string> path;
        int start, end;
        const char* status;
    };
    const std::string sample = dir_.Fixture("sample.obj");
    const Case cases[] = {
        {sample.c_str(), {"COFF Header", "DWORD NumberOfSymbols"}, 12, 16, "0xC－0x10 L:0x4"},
        {sample.c_str(), {"COFF Header"}, 0, 20, "0x0－0x14 L:0x14"},
        {sample.c_str(), {"Section Table"}, 20, 340, "0x14－0x154 L:0x140"},
        {sample.c_str(), {"Section Table", ".data", "DWORD PointerToRawData"}, 60 + 20, 60 + 24, "0x50－0x54 L:0x4"},
        // At 64 KiB and beyond: the true bytes, not the offset modulo 65536.
        {big.c_str(), {"Symbol Table"}, 70060, 70096, "0x111AC－0x111D0 L:0x24"},
        {big.c_str(), {"Symbol Table", "tail", "BYTE NumberOfAuxSymbols"}, 70095, 70096, "0x111CF－0x111D0 L:0x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        OpenThroughDialog(frame, c.file);
        CLeftView& tree = *frame.GetLeftView();
        CHexEditor& editor = *frame.GetHexEditor();
        platform::TreeItem item = Find(tree, c.path);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(tree.SelectItem(item));
        EXPECT_EQ(editor.m_nSelStart, c.start);
        EXPECT_EQ(editor.m_nSelEnd, c.end);
        EXPECT_EQ(frame.m_statusBar.GetPaneText(1), c.status);
        // Brought into view: the first selected byte's row is on screen.
        const int row = c.start / editor.m_nBytesPerRow;
        const int top = editor.m_nTopOffset / editor.m_nBytesPerRow;
        EXPECT_GE(row, top);
        EXPECT_LT(row, top + std::max(editor.m_nRowsVisible, 1));
        EXPECT_EQ(editor.m_nCaretOffset, 0);  // the caret does not follow the selection
    }
}

// A header may place the symbol table far past the file; its node then holds no bytes and
// stands at the end of the data, instead of wrapping onto other bytes.
TEST_F(TreeSelectTest, SymbolTablePlacedBeyondTheFileSelectsNothingShown) {
    CMainFrame& frame = Start();
    for (const std::uint32_t pointer : {0x90000000u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(pointer);
        const std::vector<unsigned char> bytes = MakeObject(16, pointer);
        OpenThroughDialog(frame, Write("far.obj", bytes));
        CLeftView& tree = *frame.GetLeftView();
        platform::TreeItem item = Find(tree, {"Symbol Table"});
        ASSERT_NE(item, nullptr);
        tree.SelectItem(item);
        EXPECT_EQ(frame.GetHexEditor()->m_nSelStart, static_cast<int>(bytes.size()));
        EXPECT_EQ(frame.GetHexEditor()->m_nSelEnd, static_cast<int>(bytes.size()));
    }
}

TEST_F(TreeSelectTest, EmptyTablesSelectAnEmptyRange) {
    CMainFrame& frame = Start();
    std::vector<unsigned char> bytes(20, 0);  // a header announcing no sections and no symbols
    bytes[0] = 0x4C;
    bytes[1] = 0x01;
    bytes[8] = 20;  // PointerToSymbolTable
    OpenThroughDialog(frame, Write("empty.obj", bytes));
    CLeftView& tree = *frame.GetLeftView();
    for (const char* label : {"Section Table", "Symbol Table"}) {
        platform::TreeItem item = Find(tree, {label});
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(tree.GetChildItem(item), nullptr);
        tree.SelectItem(item);
        EXPECT_EQ(frame.m_statusBar.GetPaneText(1), "0x14－0x14 L:0x0");
    }
}

}  // namespace
