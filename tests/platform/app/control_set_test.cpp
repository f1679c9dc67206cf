// A value the control line refuses leaves the field exactly as it was, references included, and
// the game plays on: checked for the fields that once came back null, then for every settable
// field of every component kind in the shipped scenes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "platform/app/Control.h"
#include "platform/data/Registry.h"
#include "platform/data/Values.h"
#include "support/Harness.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// Values of every wrong kind: no field takes all of them, reference fields take none.
const char* const kProbes[] = {"null", "[]", "[null]", "[null,null]", "\"NoSuchObject\"", "[\"NoSuchObject\"]",
                               "{}", "-1", "1e999", "2147483648", "true", "\"\""};

class ControlSet : public ::testing::Test {
 protected:
  testing::Harness h;
  Control control{h.world, h.store};
  bool quit = false;
  Json send(const std::string& line) { return Json::parse(control.handle(line, quit)); }
};

struct ReferenceField {
  const char* path;
  const char* component;
  const char* field;
};

const ReferenceField kOnceNulled[] = {
    {"PetController", "PetController", "tempPointMovePets"},
    {"PetController", "PetController", "listPointMovePets"},
    {"PetController", "PetController", "endPointPet"},
    {"SquadDetection", "SquadDetection", "squadFormation"},
};

TEST_F(ControlSet, RefusedReferencesStayAsTheyWereAndTheRunGoesOn) {
  h.load("Main");
  ASSERT_EQ(send("call Canvas UIManager SetGame")["ok"], true);
  for (const auto& f : kOnceNulled) {
    const std::string field = std::string(f.path) + " " + f.component + " " + f.field;
    const Json before = send("get " + field)["value"];
    for (const char* probe : kProbes) {
      const Json answer = send("set " + field + " " + probe);
      EXPECT_EQ(answer["ok"], false) << field << " took " << probe;
      EXPECT_EQ(send("get " + field)["value"], before) << field << " after " << probe;
    }
  }
  // The frames after the refused lines are where the null references used to crash.
  EXPECT_EQ(send("step 240")["ok"], true);
}

// A level won at the top of the coin range leaves the balance at the top, not wrapped negative.
TEST_F(ControlSet, ARewardAtTheTopOfTheCoinRangeHoldsThere) {
  h.store.setInt("COINS", 2147483600);
  h.load("Main");
  ASSERT_EQ(send("call Canvas UIManager SetGame")["ok"], true);
  ASSERT_EQ(send("static ConstanceGame CURRENT_PLAYER 2147483647")["ok"], true);
  send("step 30");
  send("key C");
  send("step 10");
  EXPECT_EQ(send("store get COINS")["value"], 2147483647);
}

// Times the clock's 64-bit nanoseconds cannot hold are refused with an answer; the clock stays.
TEST_F(ControlSet, TheClockRefusesTimesItCannotHold) {
  h.load("Main");
  struct Case {
    const char* line;
    bool ok;
  };
  const Case cases[] = {{"clock freeze 1700000000", true}, {"clock advance 5", true},
                        {"clock freeze 1e20", false},      {"clock freeze -1", false},
                        {"clock freeze 1e999", false},     {"clock advance 9223372036", false},
                        {"clock advance -1e12", false},    {"clock advance 86400", true}};
  double expected = 1700000000.0;
  for (const Case& c : cases) {
    const Json answer = send(c.line);
    EXPECT_EQ(answer["ok"], c.ok) << c.line << ": " << answer.dump();
    if (c.ok) expected = answer["unix"].get<double>();
    EXPECT_NEAR(send("clock now")["unix"].get<double>(), expected, 1.0) << c.line;
  }
  send("clock reset");
}

// Every component kind of the shipped scenes (its first instance), every field, every probe.
class ControlSetSweep : public ControlSet, public ::testing::WithParamInterface<const char*> {};

TEST_P(ControlSetSweep, EverySettableFieldKeepsItsValueWhenRefusedAndTheSceneRunsOn) {
  h.load(GetParam());
  // Kept by path: the scene may move on to another while it runs (Splash, Loading).
  std::map<std::string, std::string> firsts;  // component type, object path
  h.world.forEachObject([&](GameObject& o) {
    for (const auto& c : o.components()) {
      if (const ComponentType* type = Registry::instance().typeOf(*c)) firsts.emplace(type->name, o.path());
    }
  });
  ASSERT_GT(firsts.size(), 3u);
  int refused = 0;
  for (const auto& [typeName, path] : firsts) {
    const ComponentType* type = Registry::instance().find(typeName);
    GameObject* o = h.world.find(path);
    Component* component = nullptr;
    if (o) {
      for (const auto& c : o->components())
        if (!component && Registry::instance().typeOf(*c) == type) component = c.get();
    }
    // The control line finds objects by path; a path another object shares is left out.
    if (!component || path.find(' ') != std::string::npos ||
        send("get \"" + path + "\" " + typeName + " enabled")["ok"] != true)
      continue;
    for (const FieldInfo& f : type->fields) {
      const Json before = f.save(*component);
      for (const char* probe : kProbes) {
        const Json answer = send("set \"" + path + "\" " + typeName + " " + f.name + " " + probe);
        if (answer["ok"] == true) {
          // Taken: put back the scene's value, so that only refused lines stay behind.
          (void)f.assign(*component, before, [] { return std::string(); });
          continue;
        }
        ++refused;
        EXPECT_EQ(f.save(*component), before) << typeName << "." << f.name << " after " << probe;
      }
    }
    h.step(2);
  }
  EXPECT_GT(refused, 100);
  h.step(120);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ControlSetSweep, ::testing::Values("Main", "Shop", "MainMenu", "Splash", "Loading"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace platform
