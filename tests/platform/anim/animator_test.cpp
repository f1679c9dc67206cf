/*
 * Checks a state machine that picks animation clips from named parameters. A controller is parsed
 * from JSON text or fetched by name from a library; a machine then holds the current state and its
 * clip time, and parameter changes take effect when update is called. The first tests use a small
 * controller written out below, so the expected times can be worked out by hand. Later ones run
 * the game's own controllers, and the last build an Animator component in a scene and let the
 * world's frames advance it.
 */
#include "platform/anim/Animator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/AnimatorControllerLibrary.h"
#include "platform/anim/AnimatorStateMachine.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Log.h"
#include "support/Harness.h"

namespace platform {
namespace {

// One transition per condition mode, plus a trigger from any state and an exit-time return.
constexpr const char* kFixture = R"({
  "parameters": [
    {"name": "Speed", "type": "int"},
    {"name": "Mode", "type": "int", "default": 5},
    {"name": "hit", "type": "trigger"}
  ],
  "states": [
    {"name": "Idle", "clip": "idle"},
    {"name": "Run", "clip": "run", "speed": 2.0, "length": 0.5},
    {"name": "Attack", "clip": "attack"},
    {"name": "Hurt", "clip": "hurt", "loop": false, "length": 0.5}
  ],
  "transitions": [
    {"from": "Any", "to": "Hurt", "conditions": [{"parameter": "hit"}]},
    {"from": "Idle", "to": "Run", "blend": 0.2, "conditions": [{"parameter": "Speed", "mode": "greater", "value": 0}]},
    {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "value": 1}]},
    {"from": "Idle", "to": "Attack", "conditions": [{"parameter": "Mode", "mode": "equals", "value": 2}]},
    {"from": "Attack", "to": "Idle", "conditions": [{"parameter": "Mode", "mode": "notEquals", "value": 2}]},
    {"from": "Hurt", "to": "Idle", "exitTime": 1.0}
  ]
})";

// Uses a non-fatal check because the function has to return a machine. After a failed load the
// test carries on with whatever controller the load held, so look at the first reported error.
AnimatorStateMachine machineFor(const AnimatorControllerLoad& load) {
  EXPECT_EQ(load.error, "");
  AnimatorStateMachine machine;
  machine.setController(load.controller);
  return machine;
}

AnimatorStateMachine fixtureMachine() { return machineFor(AnimatorController::parseText(kFixture, "fixture.json")); }

// When trigger is true, the parameter is fired as a trigger and value is not used.
struct TransitionCase {
  const char* from;
  const char* parameter;
  int value;
  bool trigger;
  const char* expected;
};

const TransitionCase kTransitions[] = {
    {"Idle", "Speed", 1, false, "Run"},      // greater
    {"Idle", "Speed", 0, false, "Idle"},     // greater, not met
    {"Run", "Speed", 0, false, "Idle"},      // less
    {"Run", "Speed", 3, false, "Run"},       // less, not met
    {"Idle", "Mode", 2, false, "Attack"},    // equals
    {"Attack", "Mode", 7, false, "Idle"},    // notEquals
    {"Attack", "Mode", 2, false, "Attack"},  // notEquals, not met
    {"Run", "Mode", 2, false, "Run"},        // only transitions of the current state apply
    {"Attack", "hit", 0, true, "Hurt"},      // trigger from any state
};

TEST(Animator, TransitionsOnParameterConditionsAndTriggers) {
  for (const TransitionCase& c : kTransitions) {
    SCOPED_TRACE(std::string(c.from) + " with " + c.parameter + " = " + std::to_string(c.value));
    AnimatorStateMachine machine = fixtureMachine();
    machine.play(c.from);
    // Run falls back to Idle whenever Speed is below 1, and Speed starts at 0. Without this, the
    // row that changes just Mode would leave Run for a reason it does not test. A row that sets
    // Speed itself overwrites the 1.
    if (c.from == std::string("Run")) machine.setInteger("Speed", 1);  // keeps Run until the case
    // Mode starts at 5, and Attack returns to Idle on anything but 2, so the machine has to be
    // given 2 to rest in Attack.
    if (c.from == std::string("Attack")) machine.setInteger("Mode", 2);
    if (c.trigger)
      machine.setTrigger(c.parameter);
    else
      machine.setInteger(c.parameter, c.value);
    machine.update(0.01f);
    EXPECT_EQ(machine.currentStateName(), c.expected);
  }
}

TEST(Animator, TriggerIsConsumedByTheTransitionItFires) {
  AnimatorStateMachine machine = fixtureMachine();
  machine.setTrigger("hit");
  machine.update(0.01f);
  ASSERT_EQ(machine.currentStateName(), "Hurt");
  EXPECT_FALSE(machine.isTriggerSet("hit"));

  // Back in Idle with no new trigger: had the first one survived its transition, this update would
  // lead to Hurt again.
  machine.play("Idle");
  machine.update(0.01f);
  EXPECT_EQ(machine.currentStateName(), "Idle");

  machine.setTrigger("hit");
  // A trigger withdrawn before the next update must leave no trace, since it is looked at only
  // when the machine updates.
  machine.resetTrigger("hit");
  machine.update(0.01f);
  EXPECT_EQ(machine.currentStateName(), "Idle");
}

TEST(Animator, AnyStateTransitionDoesNotRestartItsOwnTarget) {
  AnimatorStateMachine machine = fixtureMachine();
  machine.play("Hurt");
  machine.update(0.1f);
  machine.setTrigger("hit");
  machine.update(0.1f);
  EXPECT_EQ(machine.currentStateName(), "Hurt");
  // Two updates of 0.1 s over a 0.5 s clip give 0.4. Had the trigger restarted Hurt, the time
  // would be smaller.
  EXPECT_FLOAT_EQ(machine.normalizedTime(), 0.4f);
  EXPECT_TRUE(machine.isTriggerSet("hit"));  // kept for a later transition that can use it
}

TEST(Animator, ClipTimeLoopsOrStopsAndExitTimeLeavesTheState) {
  AnimatorStateMachine machine = fixtureMachine();
  machine.setInteger("Speed", 1);
  // A step of zero time still evaluates transitions, so Run is entered with its clip at the very
  // start and the next figure is exact.
  machine.update(0.0f);
  ASSERT_EQ(machine.currentStateName(), "Run");
  machine.update(0.5f);  // speed 2 over a 0.5 s clip: two plays
  // 0.5 s * speed 2 / length 0.5 = 2.0. The time of a looping clip goes on counting whole plays
  // instead of wrapping to 0.
  EXPECT_FLOAT_EQ(machine.normalizedTime(), 2.0f);

  machine.play("Hurt");
  machine.update(0.25f);
  EXPECT_FLOAT_EQ(machine.normalizedTime(), 0.5f);
  EXPECT_EQ(machine.currentStateName(), "Hurt");
  machine.update(0.5f);  // reaches the end, clamps to 1 and returns by exit time
  // Speed is still 1, so Idle could move straight on to Run. Stopping in Idle shows that one
  // update takes a single transition.
  EXPECT_EQ(machine.currentStateName(), "Idle");
}

TEST(Animator, BlendKeepsThePreviousStateUntilTheFadeEnds) {
  AnimatorStateMachine machine = fixtureMachine();
  machine.update(0.3f);
  machine.setInteger("Speed", 1);
  // The clip time moves first and the transition follows: Idle reaches 0.3 + 0.1 = 0.4 and becomes
  // the previous state, while the blend begins at weight 0 in the same update.
  machine.update(0.1f);
  ASSERT_EQ(machine.currentStateName(), "Run");
  EXPECT_EQ(machine.previousState(), machine.controller()->stateIndex("Idle"));
  EXPECT_FLOAT_EQ(machine.previousNormalizedTime(), 0.4f);
  EXPECT_FLOAT_EQ(machine.blendWeight(), 0.0f);

  machine.update(0.1f);
  // 0.1 s of a 0.2 s blend. The state being left keeps playing during the fade, so its time moves
  // on to 0.5.
  EXPECT_FLOAT_EQ(machine.blendWeight(), 0.5f);
  EXPECT_FLOAT_EQ(machine.previousNormalizedTime(), 0.5f);
  machine.update(0.1f);
  EXPECT_FLOAT_EQ(machine.blendWeight(), 1.0f);
  // At full weight the previous state is dropped, so code that mixes two poses has to expect
  // kNoState here.
  EXPECT_EQ(machine.previousState(), AnimatorStateMachine::kNoState);
}

TEST(Animator, ParametersStartAtTheirDefaultsAndUnknownNamesAreLoggedOnce) {
  Log::clear();
  AnimatorStateMachine machine = fixtureMachine();
  EXPECT_EQ(machine.getInteger("Mode"), 5);
  EXPECT_EQ(machine.currentStateName(), "Idle");
  machine.setInteger("Stat", 1);
  // The same unknown name again, with another value, must not add a second log line.
  machine.setInteger("Stat", 2);
  machine.setTrigger("Speed");  // an integer, not a trigger
  machine.play("Jump");
  EXPECT_EQ(machine.currentStateName(), "Idle");
  int lines = 0;
  // Counts the lines that name the controller's file. Three are expected: one for "Stat" despite
  // two calls, one for "Speed" used as a trigger, and one for "Jump".
  for (const LogLine& line : Log::lines()) lines += line.text.find("fixture.json") != std::string::npos;
  EXPECT_EQ(lines, 3);
  EXPECT_TRUE(Log::contains("\"Stat\""));
  EXPECT_TRUE(Log::contains("\"Jump\""));
}

// Serves two tables: text is a whole controller file in the first and the fields of an Animator
// component in the second. The last field is a fragment the error has to contain.
struct BadController {
  const char* name;
  const char* text;
  const char* mentions;
};

// Each row spoils one thing in an otherwise small controller. Some fragments include the position,
// such as states[0] or transitions[0].from, so the place of the fault is part of what is checked.
const BadController kBadControllers[] = {
    {"unknown parameter in a condition",
     R"({"parameters": [], "states": [{"name": "A", "clip": "a"}],
         "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "Stat", "mode": "equals", "value": 1}]}]})",
     "unknown parameter \"Stat\""},
    {"unknown target state",
     R"({"parameters": [{"name": "hit", "type": "trigger"}], "states": [{"name": "A", "clip": "a"}],
         "transitions": [{"from": "Any", "to": "B", "conditions": [{"parameter": "hit"}]}]})",
     "unknown state \"B\" (states: A)"},
    {"unknown source state",
     R"({"parameters": [{"name": "hit", "type": "trigger"}], "states": [{"name": "A", "clip": "a"}],
         "transitions": [{"from": "C", "to": "A", "conditions": [{"parameter": "hit"}]}]})",
     "transitions[0].from: unknown state \"C\""},
    {"unknown entry state", R"({"parameters": [], "states": [{"name": "A", "clip": "a"}], "entry": "Z"})",
     "unknown state \"Z\""},
    {"unknown condition mode",
     R"({"parameters": [{"name": "S", "type": "int"}], "states": [{"name": "A", "clip": "a"}],
         "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "S", "mode": "atLeast", "value": 1}]}]})",
     "unknown mode \"atLeast\""},
    {"unknown key", R"({"parameters": [], "states": [{"name": "A", "clip": "a", "sped": 2}]})",
     "states[0]: unknown key \"sped\""},
    {"negative blend",
     R"({"parameters": [{"name": "hit", "type": "trigger"}], "states": [{"name": "A", "clip": "a"}],
         "transitions": [{"from": "Any", "to": "A", "blend": -1, "conditions": [{"parameter": "hit"}]}]})",
     "blend: must not be negative"},
    {"duplicate state", R"({"parameters": [], "states": [{"name": "A", "clip": "a"}, {"name": "A", "clip": "b"}]})",
     "duplicate state \"A\""},
    {"no states", R"({"parameters": [], "states": []})", "at least one state"},
    {"broken json", R"({"parameters": [,]})", "not valid JSON"},
};

TEST(Animator, BadControllerFilesFailNamingTheFileAndTheFault) {
  for (const BadController& c : kBadControllers) {
    SCOPED_TRACE(c.name);
    const AnimatorControllerLoad load = AnimatorController::parseText(c.text, "content/animators/Bad.json");
    EXPECT_EQ(load.controller, nullptr);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the error begins with the file's name.
    EXPECT_EQ(load.error.rfind("content/animators/Bad.json: ", 0), 0u) << load.error;
    EXPECT_NE(load.error.find(c.mentions), std::string::npos) << load.error;
  }
}

TEST(Animator, LibraryRejectsUnknownAndUnsafeControllerNames) {
  // Empties the library first, so the answers below do not come from controllers fetched by an
  // earlier test.
  AnimatorControllerLibrary::clear();
  EXPECT_NE(AnimatorControllerLibrary::get("Nobody").error.find("unknown animator controller \"Nobody\""),
            std::string::npos);
  // The message differs from the one for an unknown name: a name that climbs out of the folder is
  // turned down for its form, even though a Runner controller exists.
  EXPECT_NE(AnimatorControllerLibrary::get("../Runner").error.find("not a valid controller name"), std::string::npos);
  EXPECT_EQ(AnimatorControllerLibrary::get("Runner").error, "");
}

struct RunnerCase {
  int state;
  const char* expected;
};

TEST(Animator, RunnerControllerFollowsTheStateParameter) {
  AnimatorStateMachine machine = machineFor(AnimatorControllerLibrary::get("Runner"));
  EXPECT_EQ(machine.currentStateName(), "Idle");
  // One machine goes through all the rows, so each row starts in the state the row before it
  // reached, and reordering them tests other transitions. Two values can lead to one state: 2 and
  // 111 both attack, 3 and 112 both win.
  const RunnerCase cases[] = {{1, "Run"},    {111, "Attack"}, {112, "Win"}, {0, "Idle"},
                              {2, "Attack"}, {3, "Win"},      {1, "Run"}};
  for (const RunnerCase& c : cases) {
    machine.setInteger("State", c.state);
    machine.update(1.0f / 60.0f);
    EXPECT_EQ(machine.currentStateName(), c.expected) << "State = " << c.state;
  }
}

TEST(Animator, EnemyControllerRunsOnStateOne) {
  AnimatorStateMachine machine = machineFor(AnimatorControllerLibrary::get("Enemy"));
  machine.setInteger("State", 1);
  machine.update(1.0f / 60.0f);
  EXPECT_EQ(machine.currentStateName(), "Run");
}

TEST(Animator, BossAttacksWhileTriggeredAndStaysDeadAfterDying) {
  AnimatorStateMachine machine = machineFor(AnimatorControllerLibrary::get("Boss"));
  const float frame = 1.0f / 60.0f;
  std::vector<std::string> seen;
  // Triggered every frame for 2 s, as the fight does: attack, return to idle, attack again.
  for (int i = 0; i < 120; ++i) {
    machine.setTrigger("triggerAttack");
    machine.update(frame);
    // Records a state only when it differs from the last one noted, so 120 frames shrink to the
    // order of the states. Idle is not first because the trigger is already set before the first
    // update.
    if (seen.empty() || seen.back() != machine.currentStateName()) seen.emplace_back(machine.currentStateName());
  }
  // The trigger is set again on every frame, yet Idle appears between the attacks: an attack under
  // way is neither prolonged nor restarted by it.
  EXPECT_EQ(seen, (std::vector<std::string>{"Attack", "Idle", "Attack"}));

  // The boss is in its second attack at this point, so dying has to interrupt an attack. Both
  // triggers then stay on for 3 s, and neither may bring it out of Die or start the clip again.
  for (int i = 0; i < 180; ++i) {
    machine.setTrigger("triggerDie");
    machine.setTrigger("triggerAttack");
    machine.update(frame);
  }
  EXPECT_EQ(machine.currentStateName(), "Die");
  // The clip has run out and holds at its end; a looping one would have counted on past 1.
  EXPECT_FLOAT_EQ(machine.normalizedTime(), 1.0f);
}

TEST(Animator, EveryControllerInTheContentFolderLoads) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(AnimatorControllerLibrary::directory())) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(AnimatorControllerLibrary::get(entry.path().stem().string()).error, "");
    ++files;
  }
  // An empty folder would pass the loop without a single check, so a minimum number of files is
  // required.
  EXPECT_GE(files, 3);
}

// Pastes the given fields as raw JSON after the component's type, for example "controller":
// "Runner". Returns the build error, which is empty on success. The file is read during the build
// and can be deleted straight after it.
std::string buildScene(testing::Harness& h, const std::string& animatorFields) {
  const std::filesystem::path file = testing::Harness::tempPath("crowdrun_animator_scene.json");
  std::ofstream(file) << R"({"objects": [{"name": "Runner", "components": [{"type": "Animator", )" << animatorFields
                      << "}]}]}";
  const std::string error = h.content.buildSceneFile(h.world, file);
  std::filesystem::remove(file);
  return error;
}

TEST(Animator, SceneRejectsAMissingOrUnknownController) {
  const BadController cases[] = {
      {"unknown", R"("controller": "Runnerr")", "Animator: controller: unknown animator controller \"Runnerr\""},
      {"empty", R"("controller": "")", "Animator: controller: names no animator controller"},
      {"absent", R"("enabled": true)", "Animator: controller: names no animator controller"},
  };
  for (const BadController& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each row keeps objects left by one failed build out of the next.
    testing::Harness h;
    const std::string error = buildScene(h, c.text);
    EXPECT_NE(error.find("Runner"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(Animator, ComponentAdvancesWithTheFrameWhileActive) {
  testing::Harness h;
  if (!h.world.system<AnimatorSystem>()) h.world.addSystem<AnimatorSystem>();
  ASSERT_EQ(buildScene(h, R"("controller": "Runner")"), "");
  GameObject* runner = h.find("Runner");
  Animator* animator = runner->getComponent<Animator>();
  animator->setInteger("State", 1);
  h.step(1);
  EXPECT_EQ(animator->state().currentStateName(), "Run");
  h.step(20);
  const float running = animator->state().normalizedTime();
  EXPECT_GT(running, 0.0f);

  runner->setActive(false);
  h.step(20);
  // Twenty frames pass without moving the clip, because the object is inactive.
  EXPECT_FLOAT_EQ(animator->state().normalizedTime(), running);
  runner->setActive(true);
  h.step(1);
  // One more frame takes the time beyond the value noted before the pause. A clip restarted from 0
  // would still be far behind it, so the animation resumes where it stopped.
  EXPECT_GT(animator->state().normalizedTime(), running);
}

}  // namespace
}  // namespace platform
