// File > Open of arbitrary bytes on the headless platform, through a file layer that fails as
// the input says, and with the hex editor's copy sometimes refused: after every Open the window
// shows one file whole (title, tree and bytes of the same read) or no file at all, never a tree
// beside other bytes; every message is Chinese.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "file_faults.h"
#include "hexedit/buffer_edit.h"
#include "hexedit/hex_editor.h"
#include "platform/headless.h"
#include "platform/native.h"
#include "platform/resources.h"
#include "res/resources.h"
#include "tree/left_view.h"
#include "tree/structure_nodes.h"

namespace {

using fuzz_file::Check;

fuzz_file::MemoryFile* g_file = nullptr;
CZIVavadadeApp* g_app = nullptr;

bool SameBytes(const CHexEditor& editor, const CoffImage& image) {
    return editor.m_nDataSize == static_cast<int>(image.Bytes().size()) &&
           (editor.m_nDataSize == 0 || std::memcmp(editor.m_pBuffer, image.Bytes().data(), image.Bytes().size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::headless::Install();
    res::Install();
    g_app = new CZIVavadadeApp;
    Check(g_app->InitInstance() && g_app->GetMainFrame(), "start-up");
    g_file = new fuzz_file::MemoryFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_file::Input in = fuzz_file::Decode(data, size);
    const bool noRoom = size > 0 && (data[0] & 0x38) == 0x18;
    g_file->Write(in.file);
    CMainFrame& frame = *g_app->GetMainFrame();
    const std::string base = platform::LoadString(res::IDR_MAINFRAME);
    platform::headless::Records().messageBoxes.clear();
    {
        testing_support::FaultyFileCalls calls(g_file->Path(), in.faults);
        platform::ScopedFileCalls scoped(calls);
        hexedit::SetBlockAllocationFails(noRoom);
        platform::FileDialogResult answer;
        answer.ok = true;
        answer.path = g_file->Path();
        answer.fileName = "fuzz.obj";
        platform::headless::AnswerFileDialog(answer);
        platform::DeliverCommand(frame, platform::ID_FILE_OPEN);
        platform::headless::RunPosted();
        hexedit::SetBlockAllocationFails(false);
    }
    for (const platform::MessageBoxRequest& box : platform::headless::Records().messageBoxes)
        Check(fuzz_file::IsChineseMessage(box.text), "a message that is not Chinese");

    const CHexEditor& editor = *frame.GetHexEditor();
    const CoffImage& image = frame.m_image;
    if (image.m_file.IsOpen()) {
        // One file, whole: the title, the tree and the editor's bytes are all of this read.
        Check(frame.GetTitle() == base + " - fuzz.obj", "a shown file without its title");
        Check(SameBytes(editor, image), "the editor holds other bytes than the image");
        Check(frame.GetLeftView()->GetCount() == BuildStructureNodes(image).size(), "the tree is of another file");
    } else if (CurrentFileName().empty()) {
        // No file: nothing of one anywhere.
        Check(frame.GetTitle() == base, "a title without a file");
        Check(frame.GetLeftView()->GetCount() == 0, "a tree without a file");
        Check(editor.m_pBuffer == nullptr && editor.m_nDataSize == 0, "bytes without a file");
        Check(image.Bytes().empty(), "an image without a file holds bytes");
    } else {
        // A refused open: the file shown before stays shown as it was.
        Check(frame.GetTitle() == base + " - fuzz.obj", "the file shown lost its title");
        Check(SameBytes(editor, image), "a refused open changed the bytes shown");
    }
    return 0;
}
