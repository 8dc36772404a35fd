// Work over a large block shared among a few threads.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Calls work(begin, end) over runs that together cover [0, size) once each: on this thread alone
// when size is small, else on up to eight threads (this one among them), each run a whole number
// of huge pages, so that each thread also takes the first touch of the memory it fills. work must
// not throw and must be safe to call on several threads at once. Returns when every run is done.
void ForEachRun(std::size_t size, const std::function<void(std::size_t begin, std::size_t end)>& work);

// Calls work(i) once for each i in [0, count), on up to eight threads (this one among them) that
// take the next i as they come free; on this thread alone where no other can be had. work must be
// safe to call on several threads at once. What the first call to throw threw is thrown again
// here once every thread is done (the calls not yet begun are not made).
void ForEachIndex(std::size_t count, const std::function<void(std::size_t)>& work);

// Copies size bytes from from to to (which do not overlap), in runs as ForEachRun makes them.
void CopyInRuns(unsigned char* to, const unsigned char* from, std::size_t size);

}  // namespace platform
