/*
 * Checks tween playback by stepping time by hand and reading the driven value afterwards. The
 * early cases wire a Prop's callbacks into a bare TweenSystem, while a later one uses game objects
 * and lets World::step drive the system. With the default ease the expected numbers follow start +
 * (end - start) * elapsed / duration, so 0.25 s of a one-second run to 10 gives 2.5. The last case
 * leaves time out and checks how eases are loaded and saved by name.
 */
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/World.h"
#include "platform/data/Codecs.h"
#include "platform/data/Reflect.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectTransform.h"

namespace platform {
namespace {

// A property the tweens drive, standing in for a transform or a UI rect.
struct Prop {
  glm::vec3 value{0.0f};
  bool alive = true;
  int writes = 0;

  // The callbacks capture this, so the Prop must stay in place and outlive the tweens that were
  // given its target.
  TweenTarget target(uint64_t ownerKey = 1) {
    return TweenTarget{ownerKey, [this] { return alive; }, [this] { return value; },
                       [this](const glm::vec3& v) {
                         value = v;
                         // Counts writes, so a test can notice a write that leaves the value
                         // unchanged.
                         ++writes;
                       }};
  }
};

const glm::vec3 kTen{10.0f, 0.0f, 0.0f};

// Takes whole steps until seconds is covered. The 1e-4 margin keeps rounding in t from adding an
// extra step: 0.5 s in 0.25 s steps runs at t = 0 and 0.25, then stops.
void advance(TweenSystem& tweens, float seconds, float step = 0.125f) {
  for (float t = 0.0f; t < seconds - 1e-4f; t += step) tweens.advance(step);
}

TEST(Tween, RunsToTheEndWritesTheExactEndValueAndCompletesOnce) {
  TweenSystem tweens;
  Prop prop;
  int completions = 0;
  Tween tween = tweens.start(prop.target(), kTen, 1.0f).onComplete([&] { ++completions; });

  advance(tweens, 0.25f, 0.25f);
  EXPECT_FLOAT_EQ(prop.value.x, 2.5f);
  advance(tweens, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(prop.value.x, 7.5f);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(tween.isActive());

  tweens.advance(0.3f);  // overshoots the duration: clamps to the end
  EXPECT_EQ(prop.value, kTen);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.isActive());

  // Another second after the end shows that completion does not fire twice.
  advance(tweens, 1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST(Tween, AppliesItsEaseBetweenStartAndEnd) {
  TweenSystem tweens;
  Prop prop;
  prop.value = glm::vec3(2.0f);
  tweens.start(prop.target(), glm::vec3(4.0f), 1.0f).setEase(Ease::Spring);
  tweens.advance(0.5f);
  EXPECT_NEAR(prop.value.y, 2.0f + 2.0f * evaluate(Ease::Spring, 0.5f), 1e-5f);
}

TEST(Tween, ReadsItsStartValueWhenTheDelayHasPassed) {
  TweenSystem tweens;
  Prop prop;
  tweens.start(prop.target(), kTen, 1.0f).setDelay(0.5f);
  tweens.advance(0.25f);
  EXPECT_EQ(prop.writes, 0);

  prop.value.x = 6.0f;  // moved by someone else while the tween waits
  // This step uses up the 0.5 s delay, and the start is read as 6. Half of the run from 6 to 10
  // then gives 8; a start captured at creation would have given 5.
  tweens.advance(0.25f);
  tweens.advance(0.5f);
  EXPECT_FLOAT_EQ(prop.value.x, 8.0f);
}

TEST(Tween, ZeroDurationJumpsToTheEndOnItsFirstStep) {
  TweenSystem tweens;
  Prop prop;
  int completions = 0;
  tweens.start(prop.target(), kTen, 0.0f).onComplete([&] { ++completions; });
  // With a zero duration there is no elapsed / duration ratio to work with, so any step has to
  // land on the end value and complete.
  tweens.advance(1.0f / 60.0f);
  EXPECT_EQ(prop.value, kTen);
  EXPECT_EQ(completions, 1);
}

TEST(Tween, KilledOrOrphanedTweensStopWithoutCompleting) {
  TweenSystem tweens;
  Prop killed, orphan, sameOwner, otherOwner;
  int completions = 0;
  auto count = [&] { ++completions; };
  // Each target gets its own owner key, so killAll(3) below reaches sameOwner alone.
  Tween byHandle = tweens.start(killed.target(1), kTen, 1.0f).onComplete(count);
  tweens.start(orphan.target(2), kTen, 1.0f).onComplete(count);
  tweens.start(sameOwner.target(3), kTen, 1.0f).onComplete(count);
  tweens.start(otherOwner.target(4), kTen, 1.0f);
  tweens.advance(0.25f);

  byHandle.kill();
  // Nothing is called on the system here; the tween has to notice through its alive callback on a
  // later advance.
  orphan.alive = false;
  tweens.killAll(3);
  const int writesAfterStop = killed.writes + orphan.writes + sameOwner.writes;
  advance(tweens, 2.0f);

  EXPECT_EQ(killed.writes + orphan.writes + sameOwner.writes, writesAfterStop);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(byHandle.isActive());
  // The untouched tween is the control: 0.25 s plus 2 s carries it past its one-second duration.
  EXPECT_EQ(otherOwner.value, kTen);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

// One row of the loop table: the state expected after `at` seconds of one-second plays from 0 to
// 10.
struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  float at;
  float expectedX;
  bool active;
};

// Whole seconds give the play index and the rest the position within it. At 101.25 s, play 101 is
// odd, so yoyo runs backwards and a quarter of the way gives 7.5. A loop count of -1 never
// finishes.
const LoopCase kLoopCases[] = {
    {"restart jumps back each play", 3, LoopType::Restart, 1.25f, 2.5f, true},
    {"restart ends at the end value", 3, LoopType::Restart, 3.5f, 10.0f, false},
    {"yoyo runs back on odd plays", 2, LoopType::Yoyo, 1.25f, 7.5f, true},
    {"even yoyo ends at the start", 2, LoopType::Yoyo, 2.5f, 0.0f, false},
    {"odd yoyo ends at the end", 3, LoopType::Yoyo, 3.5f, 10.0f, false},
    {"endless yoyo keeps going", -1, LoopType::Yoyo, 101.25f, 7.5f, true},
    {"endless restart keeps going", -1, LoopType::Restart, 100.75f, 7.5f, true},
};

TEST(Tween, LoopsRestartOrPingPong) {
  for (const LoopCase& c : kLoopCases) {
    SCOPED_TRACE(c.name);
    TweenSystem tweens;
    Prop prop;
    int completions = 0;
    Tween tween = tweens.start(prop.target(), kTen, 1.0f).setLoops(c.loops, c.type).onComplete([&] { ++completions; });
    advance(tweens, c.at);
    EXPECT_NEAR(prop.value.x, c.expectedX, 1e-3f);
    EXPECT_EQ(tween.isActive(), c.active);
    EXPECT_EQ(completions, c.active ? 0 : 1);
  }
}

TEST(Tween, CompletionCanChainTheNextLegAndStaleHandlesMissTheReusedSlot) {
  TweenSystem tweens;
  Prop prop;
  int legs = 0;
  // Held in a std::function because the callback has to name itself to start the following leg,
  // which happens while the system is still advancing.
  std::function<void()> nextLeg = [&] {
    ++legs;
    // legs is already incremented here, so the first completion (1) heads back to 0 and the second
    // (2) goes to 10 again.
    tweens.start(prop.target(), legs % 2 ? glm::vec3(0.0f) : kTen, 1.0f).onComplete(nextLeg);
  };
  Tween first = tweens.start(prop.target(), kTen, 1.0f).onComplete(nextLeg);

  advance(tweens, 1.0f);
  EXPECT_EQ(legs, 1);
  // The second leg starts from 10 with no time carried over, so half a second brings it to 5.
  tweens.advance(0.5f);
  EXPECT_FLOAT_EQ(prop.value.x, 5.0f);
  advance(tweens, 0.5f);
  EXPECT_EQ(legs, 2);
  EXPECT_FLOAT_EQ(prop.value.x, 0.0f);

  first.kill();  // stale by now; the third leg has taken over its slot
  // Reaching 5 with one active tween proves that the stale kill left the third leg running.
  tweens.advance(0.5f);
  EXPECT_FLOAT_EQ(prop.value.x, 5.0f);
  EXPECT_EQ(tweens.activeCount(), 1u);
}

TEST(Tween, DrivesObjectsThroughTheWorldAndStopsForDestroyedOnes) {
  World world;
  world.addSystem<TweenSystem>();
  GameObject* mover = world.createObject("Mover");
  GameObject* doomed = world.createObject("Doomed");
  GameObject* button = world.createObject("Button");
  mover->setPosition({1.0f, 2.0f, 0.0f});
  auto* buttonRect = button->addComponent<RectTransform>();
  buttonRect->anchoredPosition = {0.0f, 250.0f};
  int completions = 0;
  auto count = [&] { ++completions; };
  tweenPosition(*mover, {1.0f, 2.0f, 10.0f}, 0.5f).onComplete(count);
  tweenScale(*doomed, Vec3(2.0f), 0.5f).onComplete(count);
  tweenScale(*button, Vec3(0.9f), 0.5f).onComplete(count);
  tweenAnchoredPosition(*buttonRect, {0.0f, 0.0f}, 0.5f);
  auto* ribbon = world.createObject("Ribbon")->addComponent<RectTransform>();
  ribbon->anchoredPosition = {20.0f, 100.0f};
  tweenAnchoredPosition(*ribbon, {20.0f, 0.0f}, 0.5f).onComplete(count);

  // Three steps make 0.15 s of 0.5 s, a progress of 0.3: z reaches 3, 250 falls to 175 and 100
  // falls to 70.
  for (int i = 0; i < 3; ++i) world.step(0.05f);
  EXPECT_NEAR(mover->position().z, 3.0f, 1e-4f);
  EXPECT_NEAR(buttonRect->anchoredPosition.y, 175.0f, 1e-3f);
  EXPECT_NEAR(ribbon->anchoredPosition.y, 70.0f, 1e-3f);
  world.destroy(doomed);
  // Stops both the scale and the anchored position tween of the button, which therefore stay at 30
  // percent in the checks below.
  killTweens(*button);
  for (int i = 0; i < 10; ++i) world.step(0.05f);

  EXPECT_EQ(mover->position(), Vec3(1.0f, 2.0f, 10.0f));
  EXPECT_NEAR(buttonRect->anchoredPosition.y, 175.0f, 1e-3f);
  EXPECT_NEAR(button->localScale().x, 1.0f - 0.1f * 0.3f, 1e-4f);
  EXPECT_EQ(ribbon->anchoredPosition, Vec2(20.0f, 0.0f));
  // Only mover and ribbon finish; the destroyed object and the killed button never report
  // completion.
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(world.system<TweenSystem>()->activeCount(), 0u);
}

TEST(Tween, SceneDataNamesEasesAndRejectsUnknownOnes) {
  Ease ease = Ease::Linear;
  EXPECT_EQ(ValueCodec<Ease>::load(ease, Json("OutExpo"), nullptr), "");
  EXPECT_EQ(ease, Ease::OutExpo);
  EXPECT_EQ(ValueCodec<Ease>::save(Ease::Spring), Json("Spring"));
  const std::string error = ValueCodec<Ease>::load(ease, Json("Bouncy"), nullptr);
  EXPECT_NE(error.find("unknown ease \"Bouncy\""), std::string::npos);
  EXPECT_NE(error.find(easeNameList()), std::string::npos);
  EXPECT_NE(ValueCodec<Ease>::load(ease, Json(3), nullptr), "");
  // Failed loads must leave the earlier value alone: after "Bouncy" and the number 3, ease is
  // still OutExpo.
  EXPECT_EQ(ease, Ease::OutExpo);
}

}  // namespace
}  // namespace platform
