/*
 * Tests the shared source behind Random's static calls and the RandomStream objects taken from it.
 * The source keeps its state between tests, so each one seeds it first, which also makes the draws
 * repeatable.
 */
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
  // 5000 draws over five values average 1000 each; 800 leaves room for scatter.
  for (int count : seen) EXPECT_GT(count, 800);
  // An empty range returns its bound.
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

TEST(Random, SkippingDrawsLandsWhereDrawingThemWould) {
  for (uint64_t draws : {0ull, 1ull, 255ull, 256ull, 257ull, 49153ull, 1ull << 20}) {
    Random::seed(draws + 3);
    // The stream advances apart from the source, so both can start from one state.
    RandomStream skipped = Random::stream();
    skipped.skip(draws);
    for (uint64_t i = 0; i < draws; ++i) Random::value();
    EXPECT_EQ(skipped.state(), Random::stream().state()) << draws << " draws";
    EXPECT_EQ(skipped.value(), Random::value()) << draws << " draws";
  }
}

TEST(Random, AStreamDrawsWhatTheSourceWouldAndTheSourceResumesFromIt) {
  Random::seed(9);
  RandomStream stream = Random::stream();
  // Braces evaluate left to right, fixing the order of the draws.
  const float fromStream[3] = {stream.range(0.0f, 6.0f), stream.value(), stream.range(-2.0f, 2.0f)};
  EXPECT_EQ(Random::range(0.0f, 6.0f), fromStream[0]);
  EXPECT_EQ(Random::value(), fromStream[1]);
  EXPECT_EQ(Random::range(-2.0f, 2.0f), fromStream[2]);
  // Moves the source elsewhere, so that only resume can make the next draws agree.
  Random::seed(1);
  Random::resume(stream);
  EXPECT_EQ(Random::value(), stream.value());
}

}  // namespace platform
