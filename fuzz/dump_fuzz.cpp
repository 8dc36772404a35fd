// The dump command (`marrowscope --dump FILE`) on arbitrary bytes through a file layer that fails
// as the input says, by a path that holds terminal control bytes: the status is 0 with a dump on
// stdout, or 1 with nothing there; what reaches stderr holds no control byte but line ends.
#include <cstdint>
#include <sstream>
#include <string>

#include <unistd.h>

#include "file_faults.h"
#include "tree/dump.h"

namespace {

using fuzz_file::Check;

fuzz_file::MemoryFile* g_file = nullptr;
std::string g_link;  // a name with control bytes for the in-memory file

bool NoControlBytes(const std::string& text) {
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = new fuzz_file::MemoryFile;
    char folder[] = "/tmp/dump-fuzz-XXXXXX";
    Check(::mkdtemp(folder) != nullptr, "mkdtemp");
    g_link = std::string(folder) + "/nope\x1b]0;pwned\a\x1b[2J\xc2\x9b.obj";
    Check(::symlink(g_file->Path().c_str(), g_link.c_str()) == 0, "symlink");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_file::Input in = fuzz_file::Decode(data, size);
    g_file->Write(in.file);
    testing_support::FaultyFileCalls calls(".obj", in.faults);
    platform::ScopedFileCalls scoped(calls);
    std::ostringstream out, err;
    const int status = RunDump(g_link, out, err);
    Check(status == 0 || status == 1, "an exit status other than 0 or 1");
    Check(NoControlBytes(err.str()), "a control byte on stderr");
    if (status == 1) {
        Check(out.str().empty(), "a failed dump wrote to stdout");
        Check(!err.str().empty(), "a failed dump said nothing");
    } else {
        Check(!out.str().empty() && out.str().back() == '\n', "a dump that does not end a line");
        Check(NoControlBytes(out.str()), "a control byte in the dump");
    }
    return 0;
}
