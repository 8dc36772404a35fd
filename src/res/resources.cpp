#include "res/resources.h"

#include <cstddef>

#include "platform/types.h"

namespace res {

extern const unsigned char kIcon128Png[];
extern const std::size_t kIcon128Png_size;

namespace {

using platform::AccelData;
using platform::DialogData;
using platform::MenuData;
using platform::MenuCheck;
using platform::MenuCommand;
using platform::MenuPopup;
using platform::MenuSeparator;
using platform::DialogControl;
using platform::DialogControlData;

MenuData MainMenu() {
    MenuData menu;
    menu.items.push_back(MenuPopup("文件(&F)", {MenuCommand("打开(&O)", platform::ID_FILE_OPEN),
                                              MenuCommand("退出(&X)", platform::ID_APP_EXIT)}));
    menu.items.push_back(MenuPopup("查找(&S)", {
                                                   MenuCommand("转到偏移(&G)...\tCtrl+G", ID_SEARCH_GOTO),
                                                   MenuSeparator(),
                                                   MenuCommand("查找(&F)...\tCtrl+F", ID_SEARCH_FIND),
                                                   MenuCommand("查找下一个(&N)\tF3", ID_SEARCH_FIND_NEXT),
                                                   MenuCommand("查找上一个(&P)\tShift+F3", ID_SEARCH_FIND_PREV),
                                                   MenuSeparator(),
                                                   MenuCommand("定位到结构(&L)\tCtrl+L", ID_SEARCH_LOCATE),
                                                   MenuSeparator(),
                                                   MenuCommand("后退(&B)\tAlt+Left", ID_SEARCH_BACK),
                                                   MenuCommand("前进(&R)\tAlt+Right", ID_SEARCH_FORWARD),
                                               }));
    menu.items.push_back(MenuPopup("视图(&V)", {MenuCheck("跟随光标(&C)", ID_VIEW_FOLLOW_CARET),
                                                MenuCheck("可调整窗口大小(&R)", ID_VIEW_RESIZABLE)}));
    menu.items.push_back(MenuPopup("帮助(&H)", {MenuCommand("关于 Marrowscope(&A)...", platform::ID_APP_ABOUT)}));
    return menu;
}

// The tree's context menu; its commands are the tree view's own (0x8110 on).
MenuData TreePopup() {
    MenuData menu;
    menu.items.push_back(MenuPopup("RClickTree", {MenuCommand("复制", 0x8110), MenuCommand("复制为 JSON", 0x8111),
                                                  MenuSeparator(), MenuCommand("打开成员文件", 0x8112)}));
    return menu;
}

MenuData HexEditPopup() {
    MenuData menu;
    menu.items.push_back(MenuPopup("RClickHexEdit", {MenuCommand("撤销", platform::ID_EDIT_UNDO),
                                                     MenuSeparator(),
                                                     MenuCommand("剪切", platform::ID_EDIT_CUT),
                                                     MenuCommand("复制", platform::ID_EDIT_COPY),
                                                     MenuCommand("粘贴", platform::ID_EDIT_PASTE),
                                                     MenuCommand("删除", platform::ID_EDIT_CLEAR),
                                                     MenuSeparator(),
                                                     MenuCommand("全选", platform::ID_EDIT_SELECT_ALL)}));
    return menu;
}

std::vector<AccelData> MainAccelerators() {
    using platform::FALT;
    using platform::FCONTROL;
    using platform::FSHIFT;
    using platform::FVIRTKEY;
    return {
        {FVIRTKEY | FCONTROL, 'C', platform::ID_EDIT_COPY},
        {FVIRTKEY | FCONTROL, 'V', platform::ID_EDIT_PASTE},
        {FVIRTKEY | FALT, platform::VK_BACK, platform::ID_EDIT_UNDO},
        {FVIRTKEY | FSHIFT, platform::VK_DELETE, platform::ID_EDIT_CUT},
        {FVIRTKEY, platform::VK_F6, platform::ID_NEXT_PANE},
        {FVIRTKEY | FSHIFT, platform::VK_F6, platform::ID_PREV_PANE},
        {FVIRTKEY | FCONTROL, platform::VK_INSERT, platform::ID_EDIT_COPY},
        {FVIRTKEY | FSHIFT, platform::VK_INSERT, platform::ID_EDIT_PASTE},
        {FVIRTKEY | FCONTROL, 'X', platform::ID_EDIT_CUT},
        {FVIRTKEY | FCONTROL, 'Z', platform::ID_EDIT_UNDO},
        {FVIRTKEY | FCONTROL, 'G', ID_SEARCH_GOTO},
        {FVIRTKEY | FCONTROL, 'F', ID_SEARCH_FIND},
        {FVIRTKEY, platform::VK_F3, ID_SEARCH_FIND_NEXT},
        {FVIRTKEY | FSHIFT, platform::VK_F3, ID_SEARCH_FIND_PREV},
        {FVIRTKEY | FCONTROL, 'L', ID_SEARCH_LOCATE},
        {FVIRTKEY | FALT, platform::VK_LEFT, ID_SEARCH_BACK},
        {FVIRTKEY | FALT, platform::VK_RIGHT, ID_SEARCH_FORWARD},
    };
}

DialogData AboutBox() {
    DialogData d;
    d.caption = "关于 Marrowscope";
    d.style = 0x80C800C8;  // popup, caption, system menu, modal frame, set font, fixed-system font
    d.exStyle = 0;
    d.x = 0;
    d.y = 0;
    d.cx = 347;
    d.cy = 118;
    d.fontFace = "MS Shell Dlg";
    d.pointSize = 9;
    d.language = 2052;  // Chinese (PRC)
    d.controls = {
        DialogControl("STATIC", -1, "", 0x50000003, 14, 91, 18, 18, IDR_MAINFRAME),  // SS_ICON
        DialogControl("BUTTON", platform::IDOK, "确定", 0x50030001, 290, 91, 50, 14),  // BS_DEFPUSHBUTTON
        // Multi-line, read-only, vertical bar, wants Return.
        DialogControl("EDIT", static_cast<int>(IDC_ABOUT_TEXT), "", 0x50A11884, 7, 7, 333, 79),
    };
    return d;
}

// A small box of one labelled field with an OK button named for the action, and Cancel.
DialogData FieldBox(const char* caption, int cy, std::vector<DialogControlData> fields, const char* okText) {
    DialogData d;
    d.caption = caption;
    d.style = 0x80C800C8;  // popup, caption, system menu, modal frame, set font
    d.cx = 220;
    d.cy = cy;
    d.fontFace = "MS Shell Dlg";
    d.pointSize = 9;
    d.language = 2052;
    d.controls = std::move(fields);
    d.controls.push_back(DialogControl("BUTTON", platform::IDOK, okText, 0x50030001, 108, cy - 21, 50, 14));
    d.controls.push_back(DialogControl("BUTTON", platform::IDCANCEL, "取消", 0x50010000, 163, cy - 21, 50, 14));
    return d;
}

// An edit field with a border that scrolls sideways, and the tab stop.
constexpr std::uint32_t kFieldStyle = 0x50810080;  // WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL

DialogData GoToBox() {
    return FieldBox("转到偏移", 62,
                    {DialogControl("STATIC", -1, "偏移(&O)（十进制，或以 0x 开头的十六进制）：", 0x50000000, 7, 7, 206, 9),
                     DialogControl("EDIT", static_cast<int>(IDC_GOTO_OFFSET), "", kFieldStyle, 7, 19, 206, 14)},
                    "转到");
}

DialogData FindBox() {
    return FieldBox("查找", 98,
                    {DialogControl("STATIC", -1, "十六进制字节(&H)（例如 4C 01）：", 0x50000000, 7, 7, 206, 9),
                     DialogControl("EDIT", static_cast<int>(IDC_FIND_HEX), "", kFieldStyle, 7, 19, 206, 14),
                     DialogControl("STATIC", -1, "或文字(&T)（按代码页 936 的字节查找）：", 0x50000000, 7, 41, 206, 9),
                     DialogControl("EDIT", static_cast<int>(IDC_FIND_TEXT), "", kFieldStyle, 7, 53, 206, 14)},
                    "查找");
}

platform::ResourceTable Build() {
    platform::ResourceTable t;
    const char* title = "Marrowscope1.0            ::tovask[pelmar]";
    t.strings = {
        {IDP_OLE_INIT_FAILED, "OLE 初始化失败。请确保 OLE 库是正确的版本。"},
        {IDR_MAINFRAME, title},
        {platform::AFX_IDS_APP_TITLE, title},
        {platform::AFX_IDS_IDLEMESSAGE, "就绪"},
        {platform::ID_APP_ABOUT, "显示程序信息、版本号和版权\n关于"},
        {platform::ID_APP_EXIT, "退出应用程序；提示保存文档\n退出"},
        {ID_INDICOTAR_SELINFO, "ID_INDICOTAR_SELINFO"},
        {platform::ID_INDICATOR_CAPS, "CAP"},
        {platform::ID_INDICATOR_NUM, "NUM"},
        {platform::ID_INDICATOR_SCRL, "SCRL"},
        {ID_SEARCH_GOTO, "把光标移到输入的偏移\n转到偏移"},
        {ID_SEARCH_FIND, "从光标处向后查找十六进制字节或文字\n查找"},
        {ID_SEARCH_FIND_NEXT, "查找下一个匹配\n查找下一个"},
        {ID_SEARCH_FIND_PREV, "查找上一个匹配\n查找上一个"},
        {ID_SEARCH_LOCATE, "在结构树中选中光标所在的结构\n定位到结构"},
        {ID_VIEW_FOLLOW_CARET, "光标移动时在结构树中标出它所在的结构\n跟随光标"},
        {ID_VIEW_RESIZABLE, "窗口可拖动边框改变大小，也可最大化\n可调整窗口大小"},
        {ID_SEARCH_BACK, "回到上一个选中的结构\n后退"},
        {ID_SEARCH_FORWARD, "前进到下一个选中的结构\n前进"},
    };
    t.menus[IDR_MAINFRAME] = MainMenu();
    t.menus[IDR_HEXEDIT_POPUP] = HexEditPopup();
    t.menus[IDR_TREE_POPUP] = TreePopup();
    t.accelerators[IDR_MAINFRAME] = MainAccelerators();
    t.dialogs[IDD_ABOUTBOX] = AboutBox();
    t.dialogs[IDD_GOTO] = GoToBox();
    t.dialogs[IDD_FIND] = FindBox();
    platform::IconData icon;
    icon.width = 1024;
    icon.height = 1024;
    icon.bitsPerPixel = 32;
    icon.png = std::span<const unsigned char>(kIcon128Png, kIcon128Png_size);
    t.icons[IDR_MAINFRAME] = icon;
    return t;
}

}  // namespace

const platform::ResourceTable& Table() {
    static const platform::ResourceTable table = Build();
    return table;
}

void Install() { platform::SetResources(&Table()); }

}  // namespace res
