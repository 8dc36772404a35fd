// Loads arbitrary bytes as an object file, builds its node list and dump, and reads it whole:
// nothing may read past the records or the block, and the list must stay a well-formed tree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "model/coff_image.h"
#include "model/loader.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "tree/dump.h"
#include "tree/structure_nodes.h"

namespace {

// Answers the damaged-header box silently.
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

// One in-memory file, rewritten for every input; opened by path like any other file.
int g_fd = -1;
std::string g_path;

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QuietSeam seam;
    platform::SetModalSeam(&seam);
    g_fd = ::memfd_create("loader_fuzz.obj", MFD_CLOEXEC);
    Check(g_fd >= 0);
    g_path = "/proc/self/fd/" + std::to_string(g_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check(::ftruncate(g_fd, 0) == 0);
    Check(::pwrite(g_fd, data, size, 0) == static_cast<ssize_t>(size));

    auto image = std::make_unique<CoffImage>();
    Check(LoadObjectFile(*image, g_path));
    const std::vector<StructureNode> nodes = BuildStructureNodes(*image);
    Check(nodes.size() == 10 + 11 * static_cast<std::size_t>(SectionCount(*image)) +
                              7 * static_cast<std::size_t>(SymbolCount(*image)));
    for (std::size_t i = 0; i < nodes.size(); ++i)
        Check(nodes[i].parent < static_cast<int>(i) && (i < 3) == (nodes[i].parent < 0));
    Check(DisplayOrder(nodes).size() == nodes.size());
    std::ostringstream out;
    WriteStructureDump(nodes, out);

    const unsigned char* block = ReadWholeFile(*image);
    Check(image->m_nWholeFileSize == static_cast<int>(size));
    Check(size == 0 || std::memcmp(block, data, size) == 0);

    // The same bytes as text, both ways.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::Utf8ToCp936(platform::Cp936ToUtf8(text));
    platform::Utf8ToCp936(text);
    return 0;
}
