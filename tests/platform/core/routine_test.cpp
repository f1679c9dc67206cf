#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Delegate.h"
#include "platform/core/World.h"

namespace platform {
namespace {

class Ticker : public Component {
 public:
  std::vector<double> marks;
  Routine waitTwice() {
    marks.push_back(world().time().time);
    co_await WaitSeconds{0.5f};
    marks.push_back(world().time().time);
    co_await NextFrame{};
    marks.push_back(world().time().time);
  }
};

constexpr float kFrame = 0.1f;

TEST(Routines, WaitSecondsOfGameTimeThenOneFrame) {
  World world;
  auto* t = world.createObject("t")->addComponent<Ticker>();
  t->startRoutine(t->waitTwice());
  ASSERT_EQ(t->marks.size(), 1u);  // runs to its first wait at once
  for (int i = 0; i < 4; ++i) world.step(kFrame);
  EXPECT_EQ(t->marks.size(), 1u);
  world.step(kFrame);
  ASSERT_EQ(t->marks.size(), 2u);
  EXPECT_NEAR(t->marks[1], 0.5, 1e-6);
  world.step(kFrame);
  ASSERT_EQ(t->marks.size(), 3u);
  EXPECT_NEAR(t->marks[2], 0.6, 1e-6);
  EXPECT_EQ(world.routines().activeRoutines(), 0u);
}

TEST(Routines, StopWhenTheObjectIsDeactivatedOrDestroyed) {
  World world;
  GameObject* a = world.createObject("a");
  auto* t = a->addComponent<Ticker>();
  t->startRoutine(t->waitTwice());
  a->setActive(false);
  for (int i = 0; i < 10; ++i) world.step(kFrame);
  EXPECT_EQ(t->marks.size(), 1u);

  GameObject* b = world.createObject("b");
  auto* u = b->addComponent<Ticker>();
  u->startRoutine(u->waitTwice());
  world.destroy(b);
  for (int i = 0; i < 10; ++i) world.step(kFrame);
  EXPECT_EQ(world.routines().activeRoutines(), 0u);
}

TEST(Routines, CancelledRoutineCanBeReplaced) {
  World world;
  auto* t = world.createObject("t")->addComponent<Ticker>();
  const uint64_t first = t->startRoutine(t->waitTwice());
  t->stopRoutine(first);
  t->startRoutine(t->waitTwice());
  for (int i = 0; i < 10; ++i) world.step(kFrame);
  EXPECT_EQ(t->marks.size(), 4u);  // one start of the cancelled one, three of the second
}

TEST(DelayedCalls, RunOnceAfterTheDelayAndDieWithTheirComponent) {
  World world;
  GameObject* a = world.createObject("a");
  auto* t = a->addComponent<Ticker>();
  int calls = 0;
  t->invoke([&] { ++calls; }, 2.0f);
  for (int i = 0; i < 19; ++i) world.step(kFrame);
  EXPECT_EQ(calls, 0);
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_EQ(calls, 1);
  t->invoke([&] { ++calls; }, 0.5f);
  world.destroy(a);
  for (int i = 0; i < 5; ++i) world.step(kFrame);
  EXPECT_EQ(calls, 1);
}

// Starts a wait and a delayed call from a chosen hook of a chosen frame, and records the frame
// each one ends in.
class WaitProbe : public Component {
 public:
  enum class Hook { Start, Update, FixedUpdate };
  Hook hook = Hook::Update;
  uint64_t startFrame = 0;  // frame count in which the waits start (Start: the first frame)
  float seconds = 2.0f;
  uint64_t startedIn = 0, routineEndedIn = 0, callEndedIn = 0;

  void onStart() override {
    if (hook == Hook::Start) begin();
  }
  void onUpdate() override {
    if (hook == Hook::Update && world().time().frameCount == startFrame) begin();
  }
  void onFixedUpdate() override {
    if (hook == Hook::FixedUpdate && startedIn == 0 && world().time().frameCount >= startFrame) begin();
  }

 private:
  void begin() {
    startedIn = world().time().frameCount;
    startRoutine(waitThenMark());
    invoke([this] { callEndedIn = world().time().frameCount; }, seconds);
  }
  Routine waitThenMark() {
    co_await WaitSeconds{seconds};
    routineEndedIn = world().time().frameCount;
  }
};

struct WaitCase {
  const char* name;
  WaitProbe::Hook hook;
  float seconds;
  float fps;
  uint64_t frames;  // frames from the starting frame to the frame the wait ends in
};

class TimedWaits : public ::testing::TestWithParam<WaitCase> {};

// A wait of t seconds ends in the first frame whose game time is at least t after the frame that
// started it: 2 s at 60 fps is 120 frames later, whichever hook started it.
TEST_P(TimedWaits, EndInTheFirstFrameAtLeastTheWaitAfterTheStartingFrame) {
  const WaitCase& c = GetParam();
  World world;
  auto* p = world.createObject("p")->addComponent<WaitProbe>();
  p->hook = c.hook;
  p->seconds = c.seconds;
  p->startFrame = 5;
  for (int i = 0; i < 400 && p->callEndedIn == 0; ++i) world.step(1.0f / c.fps);
  ASSERT_NE(p->startedIn, 0u);
  EXPECT_EQ(p->routineEndedIn - p->startedIn, c.frames) << "routine";
  EXPECT_EQ(p->callEndedIn - p->startedIn, c.frames) << "delayed call";
}

INSTANTIATE_TEST_SUITE_P(Hooks, TimedWaits,
                         ::testing::Values(WaitCase{"splash", WaitProbe::Hook::Start, 2.0f, 60.0f, 120},
                                           WaitCase{"runnerBackToPool", WaitProbe::Hook::FixedUpdate, 1.5f, 60.0f, 90},
                                           WaitCase{"fromUpdate", WaitProbe::Hook::Update, 2.0f, 60.0f, 120},
                                           WaitCase{"thirtyFps", WaitProbe::Hook::Update, 1.0f, 30.0f, 30},
                                           WaitCase{"notAWholeFrame", WaitProbe::Hook::Update, 0.25f, 10.0f, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Listener {
  std::vector<int>* log;
  int id;
  Delegate<int>* list = nullptr;
  void onValue(int v) { log->push_back(id * 100 + v); }
  void onValueAndLeave(int v) {
    log->push_back(id * 100 + v);
    list->remove(this, &Listener::onValueAndLeave);
  }
};

TEST(Delegates, MulticastSemantics) {
  std::vector<int> log;
  Delegate<int> list;
  list.invoke(1);  // empty: nothing happens
  Listener a{&log, 1}, b{&log, 2, &list}, c{&log, 3};
  list.add(&a, &Listener::onValue);
  list.add(&b, &Listener::onValueAndLeave);
  list.add(&c, &Listener::onValue);
  list.invoke(5);
  list.invoke(6);
  EXPECT_EQ(log, (std::vector<int>{105, 205, 305, 106, 306}));
  list.remove(&a, &Listener::onValue);
  list.remove(&a, &Listener::onValue);  // not there any more: no effect
  log.clear();
  list.invoke(7);
  EXPECT_EQ(log, (std::vector<int>{307}));
  // Same target, other method: not removed.
  list.remove(&c, &Listener::onValueAndLeave);
  EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace platform
