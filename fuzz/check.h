// What a fuzz target asserts: a broken rule is reported by name and ends the run, so libFuzzer
// keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz_check {

inline void Check(bool ok, const char* what = "a check") {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

}  // namespace fuzz_check
