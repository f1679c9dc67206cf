#include <gtest/gtest.h>

#include "flow/VibrationButton.h"
#include "platform/input/Haptics.h"
#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "support/Harness.h"

namespace {

// Runners lost in the run, with the switch as stored; the buzzes asked for meanwhile.
int buzzesForALoss(platform::testing::Harness& h) {
  h.component<Corvane::UIManager>("Canvas")->SetGame();
  game::ConstanceGame::of(h.world).CURRENT_PLAYER = 20;
  h.step(2);
  const int before = platform::haptics::requested();
  game::ConstanceGame::of(h.world).CURRENT_PLAYER = 12;
  h.step(60);
  return platform::haptics::requested() - before;
}

// The switch is remembered like SOUND and MUSIC, and a loss buzzes only while it is on.
TEST(VibrationSwitch, IsRememberedAndSilencesTheBuzz) {
  platform::testing::Harness h;
  h.load("Main");
  h.step(2);
  EXPECT_EQ(buzzesForALoss(h), 1) << "on by default";
  auto* button = h.world.findComponent<Corvane::VibrationButton>(true);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->IsOn());
  button->SwitchVibrationState();
  EXPECT_EQ(h.store.getInt("VIBRATION", 0), 1);
  h.load("Main");
  h.step(2);
  EXPECT_FALSE(h.world.findComponent<Corvane::VibrationButton>(true)->IsOn()) << "remembered";
  EXPECT_EQ(buzzesForALoss(h), 0);
}

}  // namespace

#include <string>

#include "flow/MusicButton.h"
#include "flow/SoundsButton.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

struct SwitchPlace {
  const char* scene;
  const char* prefix;  // where the three switches sit
};

class Switches : public ::testing::TestWithParam<SwitchPlace> {
 protected:
  std::string iconOf(const char* button) {
    return h.component<platform::Image>(std::string(GetParam().prefix) + button + "/Icon")->sprite;
  }
  platform::testing::Harness h;
};

// Every screen with the switches has all three, an off switch's icon is struck (not only a grey
// button), and each label fits its button with room on both sides.
TEST_P(Switches, AllThreeShowOffByAStruckIconAndTheirLabelsFit) {
  h.load(GetParam().scene);
  h.step(2);
  const char* buttons[] = {"SoundButton", "MusicButton", "VibrationButton"};
  for (const char* b : buttons) {
    ASSERT_NE(h.world.find(std::string(GetParam().prefix) + b), nullptr) << b;
    EXPECT_FALSE(iconOf(b).ends_with("_off")) << b << " starts on";
    const std::string path = std::string(GetParam().prefix) + b;
    const platform::Rect button = h.component<platform::RectTransform>(path)->worldRect();
    const platform::Rect label = h.component<platform::RectTransform>(path + "/Label")->worldRect();
    const float scale = h.component<platform::RectTransform>(path)->pixelScale().y;
    // A bold capital is at most about 0.72 of the font size wide.
    const auto* text = h.component<platform::Text>(path + "/Label");
    const float width = 0.72f * text->fontSize * scale * float(text->text.size());
    EXPECT_LT(width, label.max.x - label.min.x) << b << " label fits its rect";
    EXPECT_GE(label.min.x, button.min.x + 8.0f * scale) << b << " margin on the left";
    EXPECT_LE(label.max.x, button.max.x - 8.0f * scale) << b << " margin on the right";
    const platform::Rect icon = h.component<platform::RectTransform>(path + "/Icon")->worldRect();
    const platform::Rect overlap = icon.intersect(label);
    EXPECT_TRUE(overlap.max.x - overlap.min.x <= 0.0f || overlap.max.y - overlap.min.y <= 0.0f)
        << b << " icon and label apart";
  }
  h.world.findComponent<Corvane::SoundsButton>(true)->SwitchSoundState();
  h.world.findComponent<Corvane::MusicButton>(true)->SwitchMusicState();
  h.world.findComponent<Corvane::VibrationButton>(true)->SwitchVibrationState();
  for (const char* b : buttons) EXPECT_TRUE(iconOf(b).ends_with("_off")) << b << " off is struck";
  h.load(GetParam().scene);
  h.step(2);
  for (const char* b : buttons) EXPECT_TRUE(iconOf(b).ends_with("_off")) << b << " still struck after a reload";
}

INSTANTIATE_TEST_SUITE_P(Screens, Switches,
                         ::testing::Values(SwitchPlace{"MainMenu", "Canvas/"},
                                           SwitchPlace{"Main", "Canvas/Settings/Panel/"}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
