/*
 * Checks two sound players in a Harness world, where playback moves on as the test calls step. The
 * first test loads the Main scene and drives its AudioManager through method pointers; the
 * NamedSounds tests build an Audio_Manager in code and look at the source each entry gets. The
 * fixture steps once before any source is examined, since the entries receive theirs on the first
 * frame.
 */
#include "audio/Audio_Manager.h"

#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "support/Harness.h"

namespace {

using game::Audio_Manager;
using game::AudioManager;
using game::AudioType;
using game::Sound;

TEST(AudioManager, EachEffectPlaysOnceUntilItEnds) {
  platform::testing::Harness h;
  h.load("Main");
  h.step(1);
  ASSERT_NE(AudioManager::statics(h.world).instance, nullptr);
  struct Case {
    void (AudioManager::*play)();
    const char* source;
  };
  const Case cases[] = {{&AudioManager::playDieRunnerSound, "DieRunnerSound"},
                        {&AudioManager::playGunSound, "GunSound"},
                        {&AudioManager::playLevelCompleteSound, "LevelCompleteSound"},
                        {&AudioManager::playGameOverSound, "GameOverSound"},
                        {&AudioManager::playStartGameSound, "PlayGameSound"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto* source = h.component<platform::AudioSource>(std::string("Sounds/") + c.source);
    EXPECT_FALSE(source->isPlaying());
    (AudioManager::statics(h.world).instance->*c.play)();
    EXPECT_TRUE(source->isPlaying());
    // Asking again every frame does not restart it: it ends within its own length.
    int frames = 0;
    // A play that restarted the clip would keep it playing for good; the cap of 300 frames ends
    // the loop and fails the check after it.
    while (source->isPlaying() && frames < 300) {
      (AudioManager::statics(h.world).instance->*c.play)();
      h.step(1);
      ++frames;
    }
    EXPECT_LT(frames, 300);
  }
}

class NamedSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* o = h.world.createObject("Music");
    player = o->addComponent<Audio_Manager>();
    // "tap" appears at 0 and 2 with different clips, which lets a test see which one a name picks.
    player->sounds = {Sound{"tap", AudioType::Sound, "button_click"}, Sound{"theme", AudioType::Music, "coin"},
                      Sound{"tap", AudioType::Sound, "coin"}};
    h.step(1);
  }
  bool playing(size_t i) const { return player->sounds[i].Source->isPlaying(); }

  platform::testing::Harness h;
  Audio_Manager* player = nullptr;
};

TEST_F(NamedSounds, EachEntryGetsItsOwnSourceOnTheFirstFrame) {
  EXPECT_EQ(Audio_Manager::statics(h.world).instance, player);
  for (const auto& s : player->sounds) {
    ASSERT_NE(s.Source, nullptr);
    EXPECT_EQ(s.Source->clip, s.Clip);
  }
}

TEST_F(NamedSounds, PlayHonoursTheMuteOfItsTypeAndOnlyTheFirstOfAName) {
  struct Case {
    bool soundMute, musicMute;
    const char* name;
    std::vector<bool> playingAfter;
  };
  // Results are in the order of the entries: tap, theme, second tap. With only the music muted
  // "tap" still plays, giving true, false, false, while "theme" gives none.
  const Case cases[] = {{false, false, "tap", {true, false, false}},  {true, false, "tap", {false, false, false}},
                        {false, true, "tap", {true, false, false}},   {false, true, "theme", {false, false, false}},
                        {true, false, "theme", {false, true, false}}, {false, false, "missing", {false, false, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sources are kept between cases, so what the last one started has to be silenced first.
    for (auto& s : player->sounds) s.Source->stop();
    player->soundMute = c.soundMute;
    player->musicMute = c.musicMute;
    player->play(c.name);
    EXPECT_EQ((std::vector<bool>{playing(0), playing(1), playing(2)}), c.playingAfter);
  }
}

TEST_F(NamedSounds, StopWorksWhateverTheMutesAndNamesAMissingSound) {
  player->play("theme");
  player->musicMute = true;
  player->stop("theme");
  EXPECT_FALSE(playing(1));
  // Cleared so that the count of one covers just the failed stop.
  platform::Log::clear();
  player->stop("nothing");
  ASSERT_EQ(platform::Log::lines().size(), 1u);
  EXPECT_EQ(platform::Log::lines()[0].level, platform::LogLevel::Error);
  EXPECT_EQ(platform::Log::lines()[0].text, "Sound with name nothing doesn't exist!");
}

}  // namespace
