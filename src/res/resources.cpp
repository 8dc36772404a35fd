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
using platform::MenuCommand;
using platform::MenuPopup;
using platform::MenuSeparator;
using platform::DialogControl;

MenuData MainMenu() {
    MenuData menu;
    menu.items.push_back(MenuPopup("文件(&F)", {MenuCommand("打开(&O)", platform::ID_FILE_OPEN),
                                              MenuCommand("退出(&X)", platform::ID_APP_EXIT)}));
    menu.items.push_back(MenuPopup("帮助(&H)", {MenuCommand("关于 Marrowscope(&A)...", platform::ID_APP_ABOUT)}));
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
    };
    t.menus[IDR_MAINFRAME] = MainMenu();
    t.menus[IDR_HEXEDIT_POPUP] = HexEditPopup();
    t.accelerators[IDR_MAINFRAME] = MainAccelerators();
    t.dialogs[IDD_ABOUTBOX] = AboutBox();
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
