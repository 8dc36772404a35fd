// The program's resources by number, as the shell shows them: strings, the menu bar, the
// accelerator table, the About box template and the icon. Numbers are written out, so a wrong
// constant behind a name shows here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "res/resources.h"

namespace {

const platform::ResourceTable& Table() { return res::Table(); }

TEST(Resources, StringTable) {
    struct Row {
        unsigned id;
        const char* text;
    };
    const Row rows[] = {
        {100, "OLE 初始化失败。请确保 OLE 库是正确的版本。"},
        {128, "Marrowscope1.0            ::tovask[pelmar]"},
        {0xE000, "Marrowscope1.0            ::tovask[pelmar]"},
        {0xE001, "就绪"},
        {0xE140, "显示程序信息、版本号和版权\n关于"},
        {0xE141, "退出应用程序；提示保存文档\n退出"},
        {0xE142, "ID_INDICOTAR_SELINFO"},
        {0xE701, "CAP"},
        {0xE702, "NUM"},
        {0xE703, "SCRL"},
        {32771, "把光标移到输入的偏移\n转到偏移"},
        {32772, "从光标处向后查找十六进制字节或文字\n查找"},
        {32773, "查找下一个匹配\n查找下一个"},
        {32774, "查找上一个匹配\n查找上一个"},
        {32775, "在结构树中选中光标所在的结构\n定位到结构"},
        {32776, "光标移动时在结构树中标出它所在的结构\n跟随光标"},
        {32777, "回到上一个选中的结构\n后退"},
        {32778, "前进到下一个选中的结构\n前进"},
        {32779, "窗口可拖动边框改变大小，也可最大化\n可调整窗口大小"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const auto it = Table().strings.find(r.id);
        ASSERT_NE(it, Table().strings.end());
        EXPECT_EQ(it->second, r.text);
    }
    // File > Open has no prompt.
    EXPECT_EQ(Table().strings.count(0xE101), 0u);
}

struct Item {
    std::string text;
    unsigned id;  // 0: separator
    friend bool operator==(const Item&, const Item&) = default;
};

std::vector<Item> Items(const platform::MenuItemData& popup) {
    std::vector<Item> items;
    for (const auto& i : popup.items) items.push_back({i.separator ? "" : i.text, i.separator ? 0u : i.id});
    return items;
}

TEST(Resources, MenuBarAndContextMenu) {
    const platform::MenuData& bar = Table().menus.at(128);
    ASSERT_EQ(bar.items.size(), 4u);
    EXPECT_EQ(bar.items[0].text, "文件(&F)");
    EXPECT_EQ(Items(bar.items[0]), (std::vector<Item>{{"打开(&O)", 0xE101}, {"退出(&X)", 0xE141}}));
    EXPECT_EQ(bar.items[1].text, "查找(&S)");
    EXPECT_EQ(Items(bar.items[1]), (std::vector<Item>{{"转到偏移(&G)...\tCtrl+G", 32771},
                                                      {"", 0},
                                                      {"查找(&F)...\tCtrl+F", 32772},
                                                      {"查找下一个(&N)\tF3", 32773},
                                                      {"查找上一个(&P)\tShift+F3", 32774},
                                                      {"", 0},
                                                      {"定位到结构(&L)\tCtrl+L", 32775},
                                                      {"", 0},
                                                      {"后退(&B)\tAlt+Left", 32777},
                                                      {"前进(&R)\tAlt+Right", 32778}}));
    EXPECT_EQ(bar.items[2].text, "视图(&V)");
    EXPECT_EQ(Items(bar.items[2]), (std::vector<Item>{{"跟随光标(&C)", 32776}, {"可调整窗口大小(&R)", 32779}}));
    EXPECT_TRUE(bar.items[2].items[0].checkable);
    EXPECT_TRUE(bar.items[2].items[1].checkable);
    EXPECT_EQ(bar.items[3].text, "帮助(&H)");
    EXPECT_EQ(Items(bar.items[3]), (std::vector<Item>{{"关于 Marrowscope(&A)...", 0xE140}}));

    const platform::MenuData& popup = Table().menus.at(130);
    ASSERT_EQ(popup.items.size(), 1u);
    EXPECT_EQ(popup.items[0].text, "RClickHexEdit");
    EXPECT_EQ(Items(popup.items[0]), (std::vector<Item>{{"撤销", 0xE12B},
                                                        {"", 0},
                                                        {"剪切", 0xE123},
                                                        {"复制", 0xE122},
                                                        {"粘贴", 0xE125},
                                                        {"删除", 0xE120},
                                                        {"", 0},
                                                        {"全选", 0xE12A}}));
}

TEST(Resources, AcceleratorTableInOrder) {
    constexpr unsigned V = 0x01, S = 0x04, C = 0x08, A = 0x10;  // FVIRTKEY, FSHIFT, FCONTROL, FALT
    struct Row {
        const char* key;
        unsigned flags, vk, command;
    };
    const Row rows[] = {
        {"Ctrl+C", V | C, 'C', 0xE122},
        {"Ctrl+V", V | C, 'V', 0xE125},
        {"Alt+Backspace", V | A, 0x08, 0xE12B},
        {"Shift+Delete", V | S, 0x2E, 0xE123},
        {"F6", V, 0x75, 0xE150},
        {"Shift+F6", V | S, 0x75, 0xE151},
        {"Ctrl+Insert", V | C, 0x2D, 0xE122},
        {"Shift+Insert", V | S, 0x2D, 0xE125},
        {"Ctrl+X", V | C, 'X', 0xE123},
        {"Ctrl+Z", V | C, 'Z', 0xE12B},
        // The 查找 menu's keys follow.
        {"Ctrl+G", V | C, 'G', 32771},
        {"Ctrl+F", V | C, 'F', 32772},
        {"F3", V, 0x72, 32773},
        {"Shift+F3", V | S, 0x72, 32774},
        {"Ctrl+L", V | C, 'L', 32775},
        {"Alt+Left", V | A, 0x25, 32777},
        {"Alt+Right", V | A, 0x27, 32778},
    };
    const auto& table = Table().accelerators.at(128);
    ASSERT_EQ(table.size(), std::size(rows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(table[i].flags, rows[i].flags);
        EXPECT_EQ(table[i].key, rows[i].vk);
        EXPECT_EQ(table[i].command, rows[i].command);
    }
}

TEST(Resources, AboutBoxTemplateAndIcon) {
    const platform::DialogData& d = Table().dialogs.at(100);
    EXPECT_EQ(d.caption, "关于 Marrowscope");
    EXPECT_EQ(d.style, 0x80C800C8u);
    EXPECT_EQ(d.exStyle, 0u);
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{0, 0, 347, 118}));
    EXPECT_EQ(d.fontFace, "MS Shell Dlg");
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(d.language, 2052u);

    struct Row {
        const char* cls;
        int id;
        const char* text;
        std::uint32_t style;
        int x, y, cx, cy;
    };
    const Row rows[] = {
        {"STATIC", -1, "", 0x50000003, 14, 91, 18, 18},
        {"BUTTON", 1, "确定", 0x50030001, 290, 91, 50, 14},
        {"EDIT", 1001, "", 0x50A11884, 7, 7, 333, 79},
    };
    ASSERT_EQ(d.controls.size(), std::size(rows));
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const auto& c = d.controls[i];
        const Row& r = rows[i];
        SCOPED_TRACE(r.cls);
        EXPECT_EQ(c.className, r.cls);
        EXPECT_EQ(c.id, r.id);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.style, r.style);
        EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}), (std::vector<int>{r.x, r.y, r.cx, r.cy}));
    }
    EXPECT_EQ(d.controls[0].iconId, 128u);

    const platform::IconData& icon = Table().icons.at(128);
    EXPECT_EQ(icon.width, 1024);
    EXPECT_EQ(icon.height, 1024);
    EXPECT_EQ(icon.bitsPerPixel, 32);
    ASSERT_GT(icon.png.size(), 24u);
    // The embedded image is what it says: a PNG of 1024 by 1024, 8-bit RGBA.
    const unsigned char* p = icon.png.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + 1, 3), "PNG");
    EXPECT_EQ((p[16] << 24 | p[17] << 16 | p[18] << 8 | p[19]), 1024);
    EXPECT_EQ((p[20] << 24 | p[21] << 16 | p[22] << 8 | p[23]), 1024);
    EXPECT_EQ(p[24], 8);
    EXPECT_EQ(p[25], 6);
}

}  // namespace
