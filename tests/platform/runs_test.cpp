// Work shared among threads: each index once, and a failure thrown again once all are done.
#include "platform/runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(ForEachIndex, CallsEachIndexOnceAndThrowsTheFirstFailureAfterAll) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{10000}}) {
        std::vector<std::atomic<int>> calls(count);
        platform::ForEachIndex(count, [&](std::size_t i) { ++calls[i]; });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i], 1) << count << ": " << i;
    }
    // Two calls fail: the first to fail is the one thrown, once no call is running any more.
    std::atomic<int> running{0};
    try {
        platform::ForEachIndex(1000, [&](std::size_t i) {
            ++running;
            if (i == 0) throw std::runtime_error("first");
            if (i == 999) throw std::logic_error("last");
            --running;
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    } catch (const std::logic_error&) {
        // The call for 999 can fail first only if the threads took it before index 0 failed.
    }
    EXPECT_LE(running, 2);
}

}  // namespace
