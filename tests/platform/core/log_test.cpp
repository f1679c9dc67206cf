#include "platform/core/Log.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A long session's log stays bounded, keeps its latest lines and drains each line once.
TEST(Log, KeepsTheLatestLinesOfALongSessionAndDrainsEachOnce) {
  Log::setEchoToStderr(false);
  Log::clear();
  size_t drained = 0;
  for (int i = 0; i < 60000; ++i) {
    Log::info("line " + std::to_string(i));
    if (i % 7000 == 0) drained += Log::drain().size();
  }
  drained += Log::drain().size();
  EXPECT_EQ(drained, 60000u);
  EXPECT_LE(Log::lines().size(), 25000u);
  EXPECT_GE(Log::lines().size(), 20000u);
  EXPECT_EQ(Log::lines().back().text, "line 59999");
  EXPECT_TRUE(Log::contains("line 40000"));
  EXPECT_NE(Log::lines().front().text, "line 0");
  Log::clear();
}

}  // namespace
}  // namespace platform
