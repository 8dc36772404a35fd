// Large object files for the benchmarks, written once per run.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "../tests/model/coff_builder.h"

namespace bench {

// A full object of megabytes MiB (0: the tables alone): 256 section headers and 256 symbol
// records, then raw data that is not all zero; written once per run and read once, so that it
// is in the page cache.
inline const std::string& LargeObject(int megabytes) {
    static testing_coff::TempDir dir;
    static std::map<int, std::string> paths;
    auto it = paths.find(megabytes);
    if (it != paths.end()) return it->second;
    testing_coff::CoffBuilder b;
    for (int i = 0; i < 256; ++i) b.Section(".s" + std::to_string(i)).Symbol("sym" + std::to_string(i));
    const std::string tables = b.Bytes();
    const std::string path = dir.Write("large" + std::to_string(megabytes) + ".obj", tables);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::vector<unsigned char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    const std::size_t total = std::size_t(megabytes) << 20;
    for (std::size_t left = total - std::min(tables.size(), total); left > 0;) {
        const std::size_t n = std::min(left, chunk.size());
        if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) std::abort();
        left -= n;
    }
    ::close(fd);
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (::read(in, chunk.data(), chunk.size()) > 0) {
    }
    ::close(in);
    return paths[megabytes] = path;
}

}  // namespace bench
