// A test's own folder under the system's temporary directory, for the files it writes and the
// fixture copies it opens.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>  // mkdtemp

namespace testing_support {

// A directory of its own, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marrowscope-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes bytes to a file of that name in the directory and returns its path.
    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::string p = Path(name);
        std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
#ifdef MARROWSCOPE_FIXTURES
    // A copy of a committed fixture in the directory, made on the first call for that name. The
    // loader holds what it opens locked, so tests load copies: a viewer showing the shared sample
    // must not make them fail, and a copy that is open is not written again.
    std::string Fixture(const std::string& name) const {
        const std::string p = Path(name);
        std::filesystem::copy_file(std::filesystem::path(MARROWSCOPE_FIXTURES) / name, p,
                                   std::filesystem::copy_options::skip_existing);
        return p;
    }
#endif

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
