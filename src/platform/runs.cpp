#include "runs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a run is not worth a thread of its own.
constexpr std::size_t kLeastRun = std::size_t{4} << 20;
// Filling fresh memory is mostly the kernel's work on the page faults, which grows with threads
// up to about this many.
constexpr std::size_t kMostThreads = 8;

}  // namespace

void ForEachRun(std::size_t size, const std::function<void(std::size_t, std::size_t)>& work) {
    std::size_t threads = std::min(kMostThreads, size / kLeastRun);
    if (const unsigned cpus = std::thread::hardware_concurrency(); cpus > 0)
        threads = std::min<std::size_t>(threads, cpus);
    if (threads <= 1) {
        if (size > 0) work(0, size);
        return;
    }
    const std::size_t run = (size / threads + kHugePage - 1) & ~(kHugePage - 1);
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (std::size_t begin = run; begin < size; begin += run) {
        const std::size_t end = std::min(size, begin + run);
        try {
            helpers.emplace_back(work, begin, end);
        } catch (...) {
            // No thread to be had (std::system_error), or no memory for its state (std::bad_alloc):
            // this one does the run.
            work(begin, end);
        }
    }
    work(0, run);
    for (std::thread& t : helpers) t.join();
}

void ForEachIndex(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&] {
        for (std::size_t i; !failed && (i = next++) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };
    std::size_t threads = std::min(kMostThreads, count);
    if (const unsigned cpus = std::thread::hardware_concurrency(); cpus > 0)
        threads = std::min<std::size_t>(threads, cpus);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (...) {
            break;  // no more threads to be had: those there are do the work
        }
    }
    run();
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
}

void CopyInRuns(unsigned char* to, const unsigned char* from, std::size_t size) {
    ForEachRun(size, [=](std::size_t begin, std::size_t end) { std::memcpy(to + begin, from + begin, end - begin); });
}

}  // namespace platform
