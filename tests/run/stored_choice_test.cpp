#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "support/Harness.h"

namespace game {
namespace {

int linesWith(const std::string& a, const std::string& b) {
  int count = 0;
  for (const auto& line : platform::Log::lines())
    count += line.text.find(a) != std::string::npos && line.text.find(b) != std::string::npos;
  return count;
}

// A stored skin or pet that names none: one line for each, naming the key and the value, and
// the first skin and pet in every scene that shows them.
class BadStoredChoice : public ::testing::TestWithParam<const char*> {};

TEST_P(BadStoredChoice, IsSaidOnceByKeyAndValueAndTheFirstOneServes) {
  platform::testing::Harness h;
  h.store.setInt("IndexPlayer", 9);
  h.store.setInt("IndexPet", -3);
  platform::Log::clear();
  h.load(GetParam());
  h.step(30);
  EXPECT_EQ(linesWith("\"IndexPlayer\" is 9", "using 0"), 1);
  EXPECT_EQ(linesWith("\"IndexPet\" is -3", "using 0"), 1);
  // The stored values stay for the player to mend; nothing is written over them.
  EXPECT_EQ(h.store.getInt("IndexPlayer"), 9);
}

INSTANTIATE_TEST_SUITE_P(Scenes, BadStoredChoice, ::testing::Values("Main", "Shop"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace game
