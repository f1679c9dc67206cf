#include "platform/core/Random.h"

#include <gtest/gtest.h>

namespace platform {

TEST(Random, IntegerDrawsExcludeTheUpperBoundAndCoverTheRange) {
  Random::seed(7);
  int seen[5] = {};
  for (int i = 0; i < 5000; ++i) {
    const int v = Random::range(5, 10);
    ASSERT_GE(v, 5);
    ASSERT_LT(v, 10);
    ++seen[v - 5];
  }
  for (int count : seen) EXPECT_GT(count, 800);
  EXPECT_EQ(Random::range(3, 3), 3);
}

TEST(Random, FloatDrawsStayInsideTheClosedRange) {
  Random::seed(1);
  for (int i = 0; i < 5000; ++i) {
    const float v = Random::range(-1.5f, 2.5f);
    ASSERT_GE(v, -1.5f);
    ASSERT_LE(v, 2.5f);
  }
}

TEST(Random, SameSeedGivesSameSequence) {
  Random::seed(42);
  int a[8];
  for (int& v : a) v = Random::range(0, 1000);
  Random::seed(42);
  for (int v : a) EXPECT_EQ(Random::range(0, 1000), v);
}

}  // namespace platform
