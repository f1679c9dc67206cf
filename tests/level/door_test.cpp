/*
 * Checks the gate bonuses at two levels. The table tests call BonusUtils directly, with no world,
 * for the amount, the label and the random draw. The fixture tests place a real chunk, step it
 * once so the door can set itself up, and then read labels, colliders and colours from the placed
 * objects. Taking a gate is a direct call to GetRunnersAmountToAdd with that gate's collider, and
 * later frames play out the flash and the fade.
 */
#include "level/Door.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "level/BonusUtils.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/ui/Text3D.h"
#include "run/ConstanceGame.h"
#include "support/Harness.h"

namespace game {
namespace {

using Type = BonusUtils::BonusType;

// toAdd is the number of runners gained, not the new total: x3 on a crowd of 12 makes 36, so 24
// are added.
struct BonusCase {
  Type type;
  int value;
  int crowd;
  int toAdd;
  const char* label;
  // GoogleTest finds this by argument lookup and prints a case as, for example, "x3_of_12" instead
  // of raw bytes.
  friend void PrintTo(const BonusCase& c, std::ostream* os) { *os << c.label << "_of_" << c.crowd; }
};

class BonusAmounts : public ::testing::TestWithParam<BonusCase> {};

TEST_P(BonusAmounts, AddsOrMultipliesTheCrowdAndLabelsTheGate) {
  const BonusCase& c = GetParam();
  const Bonus bonus(c.type, c.value);
  EXPECT_EQ(BonusUtils::GetRunnersAmountToAdd(c.crowd, bonus), c.toAdd);
  EXPECT_EQ(BonusUtils::GetBonusString(bonus), c.label);
}

// Edge rows: multiplying a crowd of 0 adds 0, and a type outside the enum adds nothing and shows
// the bare number. In the last row 2 * 2^30 would be 2^31, so it is held at 2^31 - 1, and taking
// off the crowd of 2^30 leaves 2^30 - 1.
INSTANTIATE_TEST_SUITE_P(Table, BonusAmounts,
                         ::testing::Values(BonusCase{Type::Multiply, 3, 12, 24, "x3"},
                                           BonusCase{Type::Add, 25, 12, 25, "+25"},
                                           BonusCase{Type::Multiply, 2, 1, 1, "x2"},
                                           BonusCase{Type::Multiply, 8, 0, 0, "x8"},
                                           BonusCase{Type::Add, 100, 0, 100, "+100"}, BonusCase{Type(7), 5, 10, 0, "5"},
                                           // a crowd near the int's top: the product stops at the top, never wraps
                                           BonusCase{Type::Multiply, 4, INT32_MAX - 10, 10, "x4"},
                                           BonusCase{Type::Multiply, 2, 1 << 30, (1 << 30) - 1, "x2"}));

TEST(RandomBonus, DrawsBothTypesFromTheirTablesOnly) {
  platform::testing::Harness h(3);
  std::set<int> adds, multiplies;
  for (int i = 0; i < 2000; ++i) {
    const Bonus b = BonusUtils::GetRandomBonus();
    (b.GetBonusType() == Type::Add ? adds : multiplies).insert(b.GetValue());
  }
  // Comparing whole sets fails both ways: on a drawn value that is not in the table, and on a
  // table value that 2000 draws never produced.
  EXPECT_EQ(adds, std::set<int>(BonusUtils::addValues.begin(), BonusUtils::addValues.end()));
  EXPECT_EQ(multiplies, std::set<int>(BonusUtils::multiplyValues.begin(), BonusUtils::multiplyValues.end()));
}

class DoorTest : public ::testing::Test {
 protected:
  // A fixed pair: right x2, left +10.
  Door& place(const char* chunk = "ChunkGatesMultiply") {
    // gate() and label() search below root, so a test has to call place() before either of them.
    // The chunk must have a "Door" child that carries a Door.
    root = h.content.instantiate(h.world, chunk);
    h.step();
    return *root->findChild("Door")->getComponent<Door>();
  }
  platform::Collider* gate(const char* side) {
    return root->findChild(std::string("Door/") + side)->getComponent<platform::Collider>();
  }
  std::string label(const char* side) {
    return root->findChild(std::string("Door/") + side + "/Label")->getComponent<platform::Text3D>()->text;
  }

  platform::testing::Harness h;
  platform::GameObject* root = nullptr;
};

TEST_F(DoorTest, FixedBonusesKeepTheirValuesAndLabels) {
  Door& door = place();
  EXPECT_EQ(label("GateRight"), "x2");
  EXPECT_EQ(label("GateLeft"), "+10");
  EXPECT_EQ(door.rightBonus.GetValue(), 2);
}

TEST_F(DoorTest, RandomDoorLabelsWhatItDrew) {
  Door& door = place("ChunkGates");
  // The drawn values are not known in advance, so the label is compared with the text made from
  // the door's own bonus.
  EXPECT_EQ(label("GateRight"), BonusUtils::GetBonusString(door.rightBonus));
  EXPECT_EQ(label("GateLeft"), BonusUtils::GetBonusString(door.leftBonus));
}

TEST_F(DoorTest, TheTouchedSideYieldsOnceAndBothGatesGoQuiet) {
  Door& door = place();
  EXPECT_EQ(door.GetRunnersAmountToAdd(gate("GateRight"), 12), 12);
  EXPECT_FALSE(gate("GateRight")->enabled());
  EXPECT_FALSE(gate("GateLeft")->enabled());
  std::vector<platform::Collider*> hits;
  // The layer index becomes a mask with a single bit, so the road or other colliders inside the
  // sphere cannot add to the count.
  const platform::LayerMask doors{1u << uint32_t(h.content.layerIndex("Door"))};
  EXPECT_EQ(platform::PhysicsSystem::in(h.world).overlapSphere({0, 1.5f, 10}, 5.0f, doors, hits), 0u);
}

TEST_F(DoorTest, AddAndMultiplyLabelsAreDressedApart) {
  Door& door = place();
  auto* multiply = root->findChild("Door/GateRight/Label")->getComponent<platform::Text3D>();
  auto* add = root->findChild("Door/GateLeft/Label")->getComponent<platform::Text3D>();
  EXPECT_EQ(multiply->backgroundColor, door.multiplyTextBackground);
  EXPECT_EQ(add->backgroundColor, door.addTextBackground);
  EXPECT_NE(multiply->backgroundColor, add->backgroundColor);
  EXPECT_EQ(multiply->color, door.multiplyTextColor);
}

TEST_F(DoorTest, TheTakenGateFlashesAndBurstsWhileTheOtherFades) {
  Door& door = place();
  auto* taken = root->findChild("Door/GateRight/Panel")->getComponent<platform::Renderer>();
  auto* other = root->findChild("Door/GateLeft/Panel")->getComponent<platform::Renderer>();
  // A negative age means that no gate has been taken yet.
  EXPECT_LT(door.usedAge(), 0.0f);
  door.GetRunnersAmountToAdd(gate("GateRight"), 12);
  h.step(2);
  EXPECT_GT(taken->color.r, 1.0f) << "a flash";
  // Turns the flash time into frames at 60 per second, with two spare for truncation and the
  // closing frame. A flash of 0.25 s would give 15 + 2 = 17.
  const int frames = int(door.flashSeconds * 60.0f) + 2;
  h.step(frames);
  EXPECT_FALSE(taken->gameObject().activeSelf());
  EXPECT_FALSE(root->findChild("Door/GateRight/Label")->activeSelf());
  EXPECT_TRUE(other->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(other->color.a, door.fadedAlpha);
  // The label fades in proportion to its authored alpha, whereas the panel ends at fadedAlpha
  // itself.
  EXPECT_FLOAT_EQ(root->findChild("Door/GateLeft/Label")->getComponent<platform::Text3D>()->color.a,
                  door.addTextColor.a * door.fadedAlpha);
}

TEST_F(DoorTest, AGateOnTheCentreLineCountsAsLeft) {
  Door& door = place();
  // The side is judged from the collider's position, not its name: the right gate moved to x = 0
  // pays the left bonus, +10, instead of the 12 that x2 would give.
  gate("GateRight")->gameObject().setPosition({0, 1.5f, 10});
  EXPECT_EQ(door.GetRunnersAmountToAdd(gate("GateRight"), 12), 10);
}

}  // namespace
}  // namespace game
