/*
 * Checks which music sounds and when: the track for each level's theme, the music switch and its
 * stored choice, and the track Audio_Manager remembers while muted. The scene tests read the
 * entries whose source is playing, while the NamedMusic test builds a bare manager with three
 * sounds. MUSIC is stored inverted: 1 means off, 0 means on, and a missing key counts as on. A
 * last test covers the crowd that runs in the menu.
 */
#include <gtest/gtest.h>

#include "audio/Audio_Manager.h"
#include "flow/MenuParade.h"
#include "flow/MusicButton.h"
#include "level/LevelTheme.h"
#include "level/MusicControl.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "support/Harness.h"

namespace {

using Corvane::MusicButton;
using game::Audio_Manager;
using game::MusicControl;
using platform::testing::Harness;

constexpr const char* kSwitch = "Canvas/Settings/Panel/MusicButton";

// The named music entries that are sounding.
std::vector<std::string> playing(const Harness& h) {
  // Names come out in the order of the manager's list, and entries without a source are skipped.
  std::vector<std::string> out;
  for (const auto& s : h.component<Audio_Manager>("Music")->sounds)
    if (s.Source && s.Source->isPlaying()) out.push_back(s.name);
  return out;
}

TEST(Music, EachThemeHasItsOwnLoopingTrack) {
  struct Case {
    int level;
    std::string track;
  };
  // The theme changes every five levels and starts again after three: 4 / 5 = 0 is Meadow, 5 gives
  // Desert, 10 gives Snow and 15 is Meadow again. A negative level must also end up on a valid
  // theme.
  const Case cases[] = {{0, "Meadow"}, {4, "Meadow"}, {5, "Desert"}, {10, "Snow"}, {15, "Meadow"}, {-5, "Meadow"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Harness h;
    h.store.setInt("LEVEL", c.level);
    h.load("Main");
    h.step(2);
    EXPECT_EQ(h.component<MusicControl>("Music")->track, c.track);
    EXPECT_EQ(h.world.findComponents<game::LevelTheme>().front()->currentTheme(), c.track) << "the theme on show";
    EXPECT_EQ(playing(h), std::vector<std::string>{c.track});
    for (const auto& s : h.component<Audio_Manager>("Music")->sounds) EXPECT_TRUE(s.Source->loop) << s.name;
  }
}

TEST(Music, TheSwitchStopsTheTrackAndTheChoiceSurvivesARestart) {
  // Lives outside the block because the first harness is destroyed at its end; this number is all
  // that passes to the second launch.
  int stored = -1;
  {
    Harness h;
    h.load("Main");
    h.step(2);
    ASSERT_EQ(playing(h).size(), 1u);
    EXPECT_FALSE(h.store.hasKey("MUSIC"));
    h.component<MusicButton>(kSwitch)->SwitchMusicState();
    h.step(1);
    EXPECT_TRUE(playing(h).empty());
    EXPECT_FALSE(MusicButton::IsMusicOn(h.world));
    stored = h.store.getInt("MUSIC", -1);
    EXPECT_EQ(stored, 1);
  }
  Harness h;  // a new launch: static state reset, the store kept
  h.store.setInt("MUSIC", stored);
  h.store.setInt("LEVEL", 5);
  h.load("Main");
  // Half a second instead of two frames, so that a track starting late would be noticed too.
  h.step(30);
  EXPECT_TRUE(playing(h).empty());
  EXPECT_FALSE(MusicButton::IsMusicOn(h.world));
  h.component<MusicButton>(kSwitch)->SwitchMusicState();
  EXPECT_EQ(playing(h), std::vector<std::string>{"Desert"}) << "switched back on, the theme's track plays";
  EXPECT_EQ(h.store.getInt("MUSIC", -1), 0);
}

TEST(Music, TheMenuSwitchReachesTheGameAndLeavesTheEffectsAlone) {
  Harness h;
  h.load("MainMenu");
  h.step(2);
  EXPECT_EQ(playing(h), std::vector<std::string>{"menu"});
  h.component<MusicButton>("Canvas/MusicButton")->SwitchMusicState();
  // No frame is stepped after the switch, so the music has to stop within the call itself.
  EXPECT_TRUE(playing(h).empty());
  h.load("Main");
  h.step(2);
  EXPECT_TRUE(playing(h).empty());
  for (platform::GameObject* child : h.find("Sounds")->children())
    EXPECT_EQ(child->getComponent<platform::AudioSource>()->volume > 0.0f, true) << child->name();
}

TEST(NamedMusic, UnmutingPlaysTheLastTrackAskedForAndStopForgetsIt) {
  Harness h;
  auto* player = h.world.createObject("Player")->addComponent<Audio_Manager>();
  // Both music entries use the same clip, so only their separate sources tell which one is
  // playing.
  player->sounds = {game::Sound{"a", game::AudioType::Music, "coin"}, game::Sound{"b", game::AudioType::Music, "coin"},
                    game::Sound{"tap", game::AudioType::Sound, "button_click"}};
  h.step(1);
  player->setMusicMute(true);
  player->play("b");  // asked for while muted: remembered, not played
  EXPECT_FALSE(player->sounds[1].Source->isPlaying());
  player->setMusicMute(false);
  EXPECT_TRUE(player->sounds[1].Source->isPlaying());
  EXPECT_FALSE(player->sounds[0].Source->isPlaying());
  player->setMusicMute(true);
  // Muting silences the source but keeps the request for \"b\"; only the stop() below clears it,
  // which leaves the next unmute nothing to resume.
  EXPECT_FALSE(player->sounds[1].Source->isPlaying());
  player->play("tap");
  EXPECT_TRUE(player->sounds[2].Source->isPlaying()) << "the music switch leaves effects alone";
  player->stop("b");
  player->setMusicMute(false);
  EXPECT_FALSE(player->sounds[1].Source->isPlaying()) << "a stopped track does not come back";
}

TEST(MenuParade, ACrowdInThePlayersSkinRunsAlongTheRoadAndLoops) {
  Harness h;
  h.store.setInt("IndexPlayer", 2);
  h.store.setInt("GDPR", 1);
  h.load("MainMenu");
  h.step(2);
  auto* parade = h.component<game::MenuParade>("MenuWorld/Parade");
  ASSERT_NE(parade, nullptr);
  platform::GameObject* crowd = h.find("MenuWorld/Parade/Crowd");
  ASSERT_EQ(int(crowd->childCount()), parade->count);
  for (platform::GameObject* body : crowd->children()) {
    EXPECT_EQ(body->getComponent<platform::Animator>()->currentStateName(), "Run");
    EXPECT_EQ(h.component<platform::SkinnedMeshRenderer>(body->path() + "/Body")->material, "RunnerGreen");
  }
  const float start = parade->gameObject().localPosition().z;
  h.step(60);
  // Sixty frames are one second, so the distance covered should equal the speed.
  EXPECT_NEAR(parade->gameObject().localPosition().z - start, parade->speed, 0.2f);
  // Length over speed gives the seconds for a lap, times 60 for frames. The cast drops the
  // fraction, so the lap can be up to one frame short.
  const int lap = int(parade->loopLength / parade->speed * 60.0f);
  h.step(lap);
  const float z = parade->gameObject().localPosition().z;
  EXPECT_GE(z, start);
  EXPECT_LT(z, start + parade->loopLength);
  // Counted from start, one second plus one lap has passed. The lap cancels out, so the parade
  // stands one second of running ahead of start, not at start itself.
  EXPECT_NEAR(z - start, parade->speed, 0.3f) << "one lap later it is back where it was";
}

}  // namespace
