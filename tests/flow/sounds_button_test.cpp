/*
 * Checks the sound switch and the way buttons shrink under a finger, all in loaded scenes. One
 * press of the switch changes three things together: the static state, the volume of the sources
 * directly under Sounds, and the stored SOUNDS value. That value is inverted, with 1 for off and 0
 * for on, and a missing key counts as on. The button's colour follows more slowly, as a fade over
 * several frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "flow/AnimatedElement.h"
#include "flow/SoundsButton.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "support/Harness.h"

namespace Corvane {
namespace {

using platform::testing::Harness;

constexpr const char* kSwitch = "Canvas/Settings/Panel/SoundButton";

// Looks at direct children only, and each of them must carry an AudioSource because the pointer is
// used unchecked.
std::vector<float> effectVolumes(Harness& h) {
  std::vector<float> volumes;
  for (platform::GameObject* child : h.find("Sounds")->children())
    volumes.push_back(child->getComponent<platform::AudioSource>()->volume);
  return volumes;
}

TEST(SoundsButton, AFirstLaunchTurnsSoundOnAndFadesInTheOnColour) {
  Harness h;
  h.load("Main");
  auto* button = h.component<SoundsButton>(kSwitch);
  EXPECT_TRUE(SoundsButton::statics(h.world).state);
  EXPECT_EQ(effectVolumes(h), std::vector<float>(h.find("Sounds")->childCount(), 1.0f));
  // The sound is already on here, but the fade towards the on colour begins at the opposite one.
  EXPECT_EQ(button->image->color, button->offColor);
  h.step(9);
  const platform::Vec4 midway = button->image->color;
  EXPECT_NE(midway, button->offColor);
  EXPECT_NE(midway, button->onColor);
  // Makes 21 frames in all, by which time the fade must have landed exactly on its target.
  h.step(12);
  EXPECT_EQ(button->image->color, button->onColor);
  // Loading the scene only reads the choice; nothing is stored until a press.
  EXPECT_FALSE(h.store.hasKey("SOUNDS"));
}

TEST(SoundsButton, EachPressFlipsEveryEffectAndStoresTheChoice) {
  Harness h;
  h.load("Main");
  auto* button = h.component<SoundsButton>(kSwitch);
  button->SwitchSoundState();
  EXPECT_FALSE(SoundsButton::statics(h.world).state);
  EXPECT_EQ(h.store.getInt("SOUNDS", -1), 1);
  EXPECT_EQ(effectVolumes(h), std::vector<float>(h.find("Sounds")->childCount(), 0.0f));
  // Three frames leave the first fade unfinished, since nine still show a mix in the test above.
  // The second press must therefore restart the colour and not go on from the mix.
  h.step(3);
  button->SwitchSoundState();
  EXPECT_EQ(h.store.getInt("SOUNDS", -1), 0);
  EXPECT_EQ(effectVolumes(h), std::vector<float>(h.find("Sounds")->childCount(), 1.0f));
  EXPECT_EQ(button->image->color, button->offColor) << "a new fade starts from the full opposite colour";
}

TEST(SoundsButton, TheChoiceSurvivesASceneLoadAndReachesOnlyDirectChildren) {
  Harness h;
  h.store.setInt("SOUNDS", 1);
  h.load("Main");
  EXPECT_FALSE(SoundsButton::statics(h.world).state);
  EXPECT_EQ(effectVolumes(h), std::vector<float>(h.find("Sounds")->childCount(), 0.0f));
  platform::GameObject* nested = h.world.createObject("Nested", h.find("Sounds/GunSound"));
  auto* deep = nested->addComponent<platform::AudioSource>();
  // Neither 0 nor 1, so a switch that reached this deeper source would show whichever way it set
  // it.
  deep->volume = 0.5f;
  h.component<SoundsButton>(kSwitch)->SwitchSoundState();
  EXPECT_FLOAT_EQ(deep->volume, 0.5f);
  EXPECT_EQ(effectVolumes(h), std::vector<float>(h.find("Sounds")->childCount(), 1.0f));
}

TEST(SoundsButton, TheMenuSwitchStoresTheChoiceForTheGame) {
  Harness h;
  h.load("MainMenu");
  h.component<SoundsButton>("Canvas/SoundButton")->SwitchSoundState();
  EXPECT_EQ(h.store.getInt("SOUNDS", -1), 1);
  h.load("Main");
  EXPECT_EQ(effectVolumes(h), std::vector<float>(h.find("Sounds")->childCount(), 0.0f));
}

TEST(AnimatedElement, AButtonShrinksWhileHeldAndSpringsBackOnRelease) {
  Harness h;
  h.load("Main");
  h.step();
  platform::GameObject* gear = h.find("Canvas/Menu/SettingsButton");
  ASSERT_NE(gear->getComponent<AnimatedElement>(), nullptr);
  h.touchDown(600, 95);
  h.step(20);
  // Twenty frames, a third of a second, are enough for the scale to settle at 0.9 while the touch
  // is held.
  EXPECT_NEAR(gear->localScale().x, 0.9f, 1e-4f);
  h.touchUp(600, 95);
  h.step(20);
  EXPECT_NEAR(gear->localScale().x, 1.0f, 1e-4f);
}

TEST(AnimatedElement, EveryButtonOfEveryScenePressesDown) {
  for (const char* scene : {"Splash", "MainMenu", "Loading", "Main", "Shop"}) {
    // A new harness for each scene keeps the buttons of the previous one out of the search.
    Harness h;
    h.load(scene);
    for (auto* button : h.world.findComponents<platform::Button>(true))
      EXPECT_NE(button->gameObject().getComponent<AnimatedElement>(), nullptr)
          << scene << ": " << button->gameObject().path();
  }
}

}  // namespace
}  // namespace Corvane
