// hexedit_shot OUT.png [FILE]: the hex editor pane alone on the Qt backend, showing FILE (by
// default the bundled sample object) at 16 bytes per row with the section table selected, saved
// as a screenshot so the painting can be looked at without the main window.
#include "hexedit/hex_editor.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/qt/qt_backend.h"

#ifndef MARROWSCOPE_SAMPLE_OBJ
#define MARROWSCOPE_SAMPLE_OBJ "tests/fixtures/sample.obj"
#endif

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: hexedit_shot OUT.png [FILE]\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string path = argc == 3 ? argv[2] : MARROWSCOPE_SAMPLE_OBJ;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hexedit_shot: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};

    platform::qt::Install(argc, argv);
    CHexEditor editor;
    if (!editor.Create(nullptr, "hexedit_shot", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE,
                       {0, 0, 640, 360}, nullptr, 0)) {
        std::fprintf(stderr, "hexedit_shot: cannot create the editor window\n");
        return 1;
    }
    // In the program the pane has painted (and so measured its rows) before the first Open; a
    // print-client pass on a measuring context stands in for that first paint here.
    editor.OnPrintClient(editor.GetDC().get());
    editor.m_nBytesPerRow = 16;
    editor.m_bLayoutDirty = true;
    editor.PlaceCaret(editor.m_nCaretOffset);
    if (!editor.SetData(bytes.data(), static_cast<int>(bytes.size()))) {
        std::fprintf(stderr, "hexedit_shot: cannot hold %zu bytes\n", bytes.size());
        return 1;
    }
    editor.SetFocus();
    // The first section header (bytes 0x14 to 0x3B): a selection over three rows.
    const int end = bytes.size() >= 60 ? 60 : static_cast<int>(bytes.size());
    editor.SetSelection(20, end);
    if (!platform::qt::SaveScreenshot(editor, out.c_str())) {
        std::fprintf(stderr, "hexedit_shot: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %s, %zu bytes, selection 0x14-0x%X\n", out.c_str(), path.c_str(), bytes.size(),
                static_cast<unsigned>(end));
    return 0;
}
