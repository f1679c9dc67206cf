/*
 * Checks that parallelFor cuts a range into parts that visit each index once, and returns only
 * when they are done. The counters are atomic because parts may run on several threads; they are
 * read right after the call, without further waiting.
 */
#include "platform/core/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace platform {

TEST(ParallelFor, CoversEveryIndexOnceInWholeParts) {
  constexpr size_t kPart = 64;
  // The last count, 2563, gives 40 whole parts and one of 3.
  for (size_t count : {size_t(0), size_t(1), kPart - 1, kPart, kPart + 1, 40 * kPart + 3}) {
    std::vector<std::atomic<int>> hits(count);
    std::atomic<int> shortParts = 0;
    parallelFor(count, kPart, [&](size_t begin, size_t end) {
      EXPECT_EQ(begin % kPart, 0u);
      if (end - begin != kPart) ++shortParts;
      for (size_t i = begin; i < end; ++i) ++hits[i];
    });
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(hits[i].load(), 1) << "index " << i << " of " << count;
    EXPECT_EQ(shortParts.load(), count % kPart != 0 ? 1 : 0) << count;
  }
}

// Many jobs one after the other: none returns before its parts are done, none sees another's.
TEST(ParallelFor, ReturnsOnlyOnceEveryPartIsDone) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<size_t> sum = 0;
    parallelFor(1000, 7, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) sum += i;
    });
    // 0 to 999 add up to 499500.
    ASSERT_EQ(sum.load(), 999u * 1000u / 2) << "round " << round;
  }
}

}  // namespace platform
