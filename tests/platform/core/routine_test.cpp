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
