// The libraries of the archive benchmarks, made by bench/make_bench_archives.py into the bench's
// scratch folder once and kept there between runs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// An import library of 20,000 members, and a static library of 1 GiB with 100,000 members.
enum Library { kImports = 0, kStatic = 1 };

// The library's path; "" when the set-up failed (it says why on stderr).
inline const std::string& LibraryPath(Library which) {
    static std::vector<std::string> paths;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const std::string command =
            std::string("python3 ") + MARROWSCOPE_BENCH_ARCHIVES_SCRIPT + " " + MARROWSCOPE_BENCH_SCRATCH;
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, out)) {
                std::string path(line);
                if (!path.empty() && path.back() == '\n') path.pop_back();
                paths.push_back(path);
            }
            if (::pclose(out) != 0) paths.clear();
        }
        paths.resize(2);
    }
    return paths[which];
}

inline const char* LibraryName(Library which) { return which == kImports ? "imports.lib" : "static.lib"; }

}  // namespace bench
