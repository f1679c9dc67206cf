/*
 * Checks that scene files turn into live objects with the right values, and that faulty ones are
 * refused with a message that points at the fault. Three small components register their fields,
 * methods and a check by name, and the scene text refers to them by those names. Each test builds
 * its own Harness on a content directory, either the shared fixture or one written to the
 * temporary directory, then loads a scene and looks at the objects or the error text. The last
 * tests cover what a scene change does to static state, to unknown names and to background
 * progress.
 */
#include "platform/data/Content.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/Log.h"
#include "platform/data/Codecs.h"
#include "platform/data/Reflect.h"
#include "support/Harness.h"

namespace platform {
namespace {

enum class MoverMode { Slow = 0, Fast = 1 };
// Initialising this constant is what registers the names, so it has to stay although nothing reads
// its value. An error lists the names in this order: "expected one of: Slow, Fast".
[[maybe_unused]] const bool kModes = registerEnum<MoverMode>({{"Slow", MoverMode::Slow}, {"Fast", MoverMode::Fast}});

class TestMover : public Component {
 public:
  float speed = 1.0f;
  GameObject* target = nullptr;
  LayerMask mask;
  MoverMode mode = MoverMode::Slow;
  Vec4 tint{1.0f};
  // Left out of the registered fields, so it is no part of the scene format. It counts the
  // onCreated calls, and the tests expect exactly one for a placed object and one for a copy.
  int created = 0;
  void onCreated() override { ++created; }
};
PLATFORM_REGISTER_COMPONENT(TestMover) {
  t.field("speed", &TestMover::speed);
  t.field("target", &TestMover::target);
  t.field("mask", &TestMover::mask);
  t.field("mode", &TestMover::mode);
  t.field("tint", &TestMover::tint);
  // An empty string means the component passes. Other text ends up in the load error behind the
  // object and type, as in "Bad.json: A: TestMover: speed must not be negative". A speed of 0
  // passes.
  t.check([](const TestMover& m) { return m.speed < 0 ? std::string("speed must not be negative") : std::string(); });
}

class TestCounter : public Component {
 public:
  int total = 0;
  TemplateRef spawn;
  GameObject* label = nullptr;
  void Add(int n) { total += n; }
  int Total() const { return total; }
};
PLATFORM_REGISTER_COMPONENT(TestCounter) {
  t.field("total", &TestCounter::total);
  t.field("spawn", &TestCounter::spawn);
  t.field("label", &TestCounter::label);
  // A binding in a scene file calls an operation by name, so the method has to be registered under
  // one. A name that is not found fails the load, as the "Fly" case below shows.
  t.method("Add", &TestCounter::Add);
  t.method("Total", &TestCounter::Total);
}

class TestButton : public Component {
 public:
  BindingList onClick;
};
PLATFORM_REGISTER_COMPONENT(TestButton) { t.field("onClick", &TestButton::onClick); }

std::filesystem::path fixtureContent() { return testing::Harness::fixture("content"); }

TEST(Content, LoadsObjectsFieldsReferencesAndBindings) {
  testing::Harness h(1, fixtureContent());
  h.load("Good");
  auto* counter = h.component<TestCounter>("Counter");
  ASSERT_NE(counter, nullptr);
  // The scene text gives a reference as a path. After loading, the field must hold the very object
  // that find returns, hence the comparison of pointers.
  EXPECT_EQ(counter->label, h.find("Panel"));
  EXPECT_FALSE(h.component<TestMover>("Counter")->enabled());
  h.component<TestButton>("Panel")->onClick.invoke();
  EXPECT_EQ(counter->total, 3);

  auto* placed = h.component<TestMover>("Placed");
  ASSERT_NE(placed, nullptr);
  EXPECT_FLOAT_EQ(placed->speed, 7.0f);  // the override wins over the template
  EXPECT_EQ(placed->target, h.find("Placed/Eye"));
  // Layers 3 and 4 each set their own bit: 8 + 16 = 24.
  EXPECT_EQ(placed->mask.bits, (1u << 3) | (1u << 4));
  EXPECT_EQ(placed->mode, MoverMode::Fast);
  // The object comes from a template with overrides on top, yet onCreated must run once for the
  // finished component, not once for each stage.
  EXPECT_EQ(placed->created, 1);
  EXPECT_EQ(h.find("Placed")->tag(), "mRunner");
  EXPECT_FLOAT_EQ(h.find("Placed/Eye")->position().z, 5.0f);
}

TEST(Content, InstantiatedCopiesAreNamedCloneAndWhole) {
  testing::Harness h(1, fixtureContent());
  h.load("Good");
  GameObject* copy = instantiate(h.component<TestCounter>("Counter")->spawn, Vec3(0, 0, 9), Quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Mover(Clone)");
  EXPECT_EQ(copy->childCount(), 1u);
  // A reference inside the template must point into the new copy. If it still led to the template
  // or to another copy, moving or destroying one would affect the other.
  EXPECT_EQ(copy->getComponent<TestMover>()->target, copy->child(0));
  EXPECT_EQ(copy->getComponent<TestMover>()->created, 1);
}

TEST(Content, ASetActiveBindingSwitchesItsTargetObjectOnAndOff) {
  const auto dir = std::filesystem::temp_directory_path() / "crowdrun_content_set_active";
  // Empties what an earlier run may have left. It has to come first, because copy_file without
  // options fails when the destination already exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::copy_file(fixtureContent() / "layers.json", dir / "layers.json");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the Harness reads the directory.
  std::ofstream(dir / "scenes" / "Toggle.json") << R"({"objects": [
    {"name": "Panel", "active": false},
    {"name": "Open", "components": [{"type": "TestButton", "onClick": [{"target": "Panel", "method": "SetActive", "arg": true}]}]},
    {"name": "Close", "components": [{"type": "TestButton", "onClick": [{"target": "Panel", "method": "SetActive", "arg": false}]}]}]})";
  testing::Harness h(1, dir);
  h.load("Toggle");
  h.component<TestButton>("Open")->onClick.invoke();
  // Panel starts inactive, and find gives nullptr for it once it is switched off again below. A
  // non-null result here therefore already shows the binding worked, and it guards the call on the
  // next line.
  ASSERT_NE(h.find("Panel"), nullptr);
  EXPECT_TRUE(h.find("Panel")->activeSelf());
  h.component<TestButton>("Close")->onClick.invoke();
  EXPECT_EQ(h.find("Panel"), nullptr);
}

// One faulty scene. The name becomes part of both the directory and the test name, so it must be
// unique and made of letters, digits or underscores. The text is a std::string because one case is
// joined together at run time. The expected text need only occur somewhere in the error.
struct BadCase {
  const char* name;
  std::string text;
  const char* expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the short name
// instead of the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ContentErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(ContentErrors, NameTheFileObjectComponentAndField) {
  // The case name gives each case a directory of its own, so cases running side by side do not
  // overwrite each other's Bad.json.
  const auto dir = testing::Harness::tempPath(std::string("crowdrun_content_errors_") + GetParam().name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "templates");
  std::filesystem::copy_file(fixtureContent() / "layers.json", dir / "layers.json");
  std::filesystem::copy_file(fixtureContent() / "templates" / "Mover.json", dir / "templates" / "Mover.json");
  std::ofstream(dir / "scenes" / "Bad.json") << GetParam().text;
  testing::Harness h(1, dir);
  // loadSceneNow hands the error back as text. An empty result would fail the search below, so a
  // faulty scene that loads quietly is caught too.
  const std::string err = h.world.loadSceneNow("Bad");
  EXPECT_NE(err.find(GetParam().expected), std::string::npos) << err;
  EXPECT_EQ(h.world.roots().size(), 0u);  // nothing is left behind
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentErrors,
    ::testing::Values(
        BadCase{"Malformed", "{\"objects\": [\n  {\"name\": \"A\",, }\n]}", "Bad.json:2:16: malformed JSON"},
        BadCase{"UnknownComponent", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "Bad.json: A: Nope: unknown component type"},
        BadCase{"UnknownField", R"({"objects": [{"name": "A", "components": [{"type": "TestMover", "sped": 1}]}]})",
                "Bad.json: A: TestMover.sped: unknown field"},
        BadCase{
            "WrongType",
            R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "TestMover", "speed": "fast"}]}]}]})",
            "Bad.json: A/B: TestMover.speed: expected a number"},
        BadCase{"UnresolvedReference",
                R"({"objects": [{"name": "A", "components": [{"type": "TestCounter", "label": "Missing/Thing"}]}]})",
                "Bad.json: A: TestCounter.label: no object at path \"Missing/Thing\""},
        BadCase{"UnknownTemplate",
                R"({"objects": [{"name": "A", "components": [{"type": "TestCounter", "spawn": "Ghost"}]}]})",
                "TestCounter.spawn: unknown template \"Ghost\""},
        BadCase{
            "UnknownMethod",
            R"({"objects": [{"name": "A", "components": [{"type": "TestButton", "onClick": [{"target": "A", "method": "Fly"}]}]}]})",
            "Bad.json: A: TestButton.onClick: no operation \"Fly\""},
        BadCase{
            "SetActiveWithoutABool",
            R"({"objects": [{"name": "A", "components": [{"type": "TestButton", "onClick": [{"target": "A", "method": "SetActive"}]}]}]})",
            "Bad.json: A: TestButton.onClick: \"SetActive\" needs a boolean \"arg\""},
        BadCase{"UnknownEnum", R"({"objects": [{"name": "A", "components": [{"type": "TestMover", "mode": "Warp"}]}]})",
                "TestMover.mode: unknown value \"Warp\" (expected one of: Slow, Fast)"},
        BadCase{"UnknownLayer",
                R"({"objects": [{"name": "A", "components": [{"type": "TestMover", "mask": ["Sky"]}]}]})",
                "TestMover.mask: unknown layer \"Sky\""},
        BadCase{"FailedCheck", R"({"objects": [{"name": "A", "components": [{"type": "TestMover", "speed": -1}]}]})",
                "Bad.json: A: TestMover: speed must not be negative"},
        BadCase{"UnknownKey", R"({"objects": [{"name": "A", "colour": 1}]})", "Bad.json: A: unknown key \"colour\""},
        // Values no field type can hold: each one error, never an abort, a wrap or undefined behaviour.
        BadCase{"NumberBeyondADouble",
                "{\"objects\": [{\"name\": \"A\",\n \"components\": [{\"type\": \"TestMover\", \"speed\": 1e334}]}]}",
                "Bad.json:2:48: malformed JSON: objects[0].components[0].speed: number overflow parsing '1e334'"},
        BadCase{"NumberBeyondAFloat",
                R"({"objects": [{"name": "A", "components": [{"type": "TestMover", "speed": 1e300}]}]})",
                "Bad.json: A: TestMover.speed: expected a number a float can hold, got 1e+300"},
        BadCase{"ColourNotHex",
                R"({"objects": [{"name": "A", "components": [{"type": "TestMover", "tint": "#GGGGGG"}]}]})",
                "Bad.json: A: TestMover.tint: expected a colour \"#RRGGBB\" of hexadecimal digits, got \"#GGGGGG\""},
        BadCase{
            "IntFromAFloatBeyondInt",
            R"({"objects": [{"name": "A", "components": [{"type": "TestCounter", "total": 3e9}]}]})",
            "Bad.json: A: TestCounter.total: expected a whole number from -2147483648 to 2147483647, got 3000000000.0"},
        BadCase{"IntBeyondInt",
                R"({"objects": [{"name": "A", "components": [{"type": "TestCounter", "total": 99999999999}]}]})",
                "TestCounter.total: expected a whole number from -2147483648 to 2147483647, got 99999999999"},
        BadCase{"EnumNumberWithoutAName",
                R"({"objects": [{"name": "A", "components": [{"type": "TestMover", "mode": 99}]}]})",
                "Bad.json: A: TestMover.mode: unknown value 99 (expected one of: Slow, Fast)"},
        BadCase{"LayerMaskBeyondItsBits",
                R"({"objects": [{"name": "A", "components": [{"type": "TestMover", "mask": 4294967296}]}]})",
                "Bad.json: A: TestMover.mask: expected a whole number from 0 to 4294967295"},
        BadCase{"LayerNumberThatWraps", R"({"objects": [{"name": "A", "layer": 4294967297}]})",
                "Bad.json: A: layer: unknown layer"},
        BadCase{"TemplateNameTooLongForAFile",
                R"({"objects": [{"name": "A", "components": [{"type": "TestCounter", "spawn": ")" +
                    std::string(300, 'x') + R"("}]}]})",
                "TestCounter.spawn: unknown template \"xxxx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Content, StaticStateSurvivesASceneLoad) {
  static int survivor = 0;
  testing::Harness h(1, fixtureContent());
  h.load("Good");
  survivor = 42;
  // The load is only requested here, and the step after it lets the switch happen. The static
  // variable lives outside the world, so replacing the objects must not touch it.
  h.world.loadScene("Good");
  h.step();
  EXPECT_EQ(survivor, 42);
  EXPECT_NE(h.find("Counter"), nullptr);
}

TEST(Content, ALoadOfAnUnknownSceneIsRefusedAndTheCurrentSceneStays) {
  testing::Harness h(1, fixtureContent());
  h.load("Good");
  h.world.loadScene("Nowhere");
  // Even for an unknown scene an operation object comes back, but it is still not done after ten
  // steps. Code that waits for isDone would keep waiting, so the log message is the sign of the
  // refusal.
  auto op = h.world.loadSceneAsync("Nowhere");
  h.step(10);
  EXPECT_NE(h.find("Counter"), nullptr);
  EXPECT_FALSE(op->isDone());
  EXPECT_TRUE(Log::contains("no scene named \"Nowhere\""));
}

TEST(Content, BackgroundLoadReportsRisingProgressThenSwitches) {
  testing::Harness h(1, fixtureContent());
  h.load("Good");
  // The id is kept by value because the object it belongs to is replaced by the switch. A
  // different id afterwards proves that Counter was built anew.
  const uint64_t before = h.find("Counter")->id();
  auto op = h.world.loadSceneAsync("Good", 5);
  std::vector<float> progress;
  while (!op->isDone()) {
    h.step();
    // Sampled after the step, so the list includes the value of the step that finishes the load.
    progress.push_back(op->progress());
  }
  // The 5 passed to loadSceneAsync gives exactly five steps. The size is asserted first because
  // back() on an empty vector is undefined.
  ASSERT_EQ(progress.size(), 5u);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  ASSERT_NE(h.find("Counter"), nullptr);
  EXPECT_NE(h.find("Counter")->id(), before);
}

}  // namespace
}  // namespace platform
