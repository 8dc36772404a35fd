// The memory LLVM's demanglers may use for one name. Their copy of the library is linked with its
// allocation calls renamed to the functions of demangle_budget.cpp, so that every byte they ask
// for comes from the Budget open on the calling thread and counts against it. A crafted name can
// make them render text that grows exponentially with its length (back-references to template
// instantiations) or quadratically (deeply nested templates); the budget stops that at once,
// and what they allocated is given back whole when the Budget closes.
#pragma once

#include <cstddef>
#include <vector>

namespace demangle_budget {

// Thrown out of the demangler when its allocations pass the budget.
struct Exceeded {};
// Thrown when the system refused the memory itself.
struct Refused {};

class Budget {
public:
    explicit Budget(std::size_t bytes);
    ~Budget();
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;

    void* Allocate(std::size_t n);
    void* Reallocate(void* p, std::size_t n);

private:
    struct Chunk {
        char* base;
        std::size_t size, used;
    };
    std::vector<Chunk> chunks_;
    std::size_t left_;
    Budget* outer_;
};

}  // namespace demangle_budget
