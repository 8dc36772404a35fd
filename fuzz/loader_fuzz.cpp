// Loads arbitrary bytes as an object file through a file layer that fails or changes under the
// load as the input's first bytes say: a load either fails whole (a Chinese message, the file
// released) or holds exactly the bytes the file delivered, and nothing reads past the records or
// the block; the node list stays a well-formed tree and its labels convert cleanly.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/load_notices.h"
#include "file_faults.h"
#include "model/coff_image.h"
#include "platform/errors.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "tree/structure_nodes.h"

namespace {

using fuzz_file::Check;

// Answers the loader's boxes silently.
class QuietSeam : public platform::ModalSeam {
public:
    int MessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
    platform::FileDialogResult RunFileDialog(const platform::FileDialogRequest&) override { return {}; }
    unsigned TrackPopupMenu(const platform::MenuData&, platform::Point, unsigned, platform::Window&) override {
        return 0;
    }
    int RunModalDialog(platform::Dialog&) override { return platform::IDCANCEL; }
    void Beep(unsigned) override {}
};

fuzz_file::MemoryFile* g_file = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QuietSeam seam;
    platform::SetModalSeam(&seam);
    g_file = new fuzz_file::MemoryFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_file::Input in = fuzz_file::Decode(data, size);
    g_file->Write(in.file);
    testing_support::FaultyFileCalls calls(g_file->Path(), in.faults);
    platform::ScopedFileCalls scoped(calls);

    auto image = std::make_unique<CoffImage>();
    bool loaded = false;
    try {
        loaded = LoadObjectFile(*image, g_file->Path());
    } catch (const platform::FileException& e) {
        Check(in.faults.readError != 0, "a read failed that was not made to fail");
        Check(fuzz_file::IsChineseMessage(e.what()), "a failure message that is not Chinese");
        Check(!image->m_file.IsOpen() && image->Bytes().empty(), "a failed load left something");
        return 0;
    }
    const std::int64_t length = static_cast<std::int64_t>(in.file.size()) + in.faults.lengthDelta;
    if (!loaded) {
        Check(in.faults.statError || in.faults.flockError == EWOULDBLOCK || length < 0,
              "a load refused without a cause");
        Check(!image->m_file.IsOpen(), "a refused load left the file open");
        return 0;
    }
    const std::size_t delivered = fuzz_file::Delivered(in.faults, in.file.size());
    Check(image->Bytes().size() == delivered, "the block is not what the file delivered");
    Check(delivered == 0 || std::memcmp(image->Bytes().data(), in.file.data(), delivered) == 0,
          "the block differs from the file");
    Check(image->Bytes().data()[delivered] == 0, "the byte past the end is not 0");
    Check(ReadWholeFile(*image) == image->Bytes().data(), "ReadWholeFile is another block");
    Check(calls.BytesTransferred() == delivered, "a byte was read twice");

    const std::vector<StructureNode> nodes = BuildStructureNodes(*image);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        Check(nodes[i].parent < static_cast<int>(i) && (nodes[i].parent >= -1), "a node before its parent");
    Check(DisplayOrder(nodes).size() == nodes.size(), "the display order loses nodes");

    // The labels, made from file bytes, as text both ways (the dump target writes and escapes them).
    for (const StructureNode& node : nodes) platform::Utf8ToCp936(platform::Cp936ToUtf8(node.label));
    return 0;
}
