#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/audio/ClipLibrary.h"
#include "platform/audio/wav_builder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A throw-away content folder with a sounds file and one WAV clip.
class ClipLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("clip_library_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    writeFile(root / "sounds.json",
              R"({"sounds": {"beep": {"waveform": "sine", "frequency": 440, "duration": 0.25, "volume": 0.5}}})");
    using namespace wav_builder;
    const auto wav = riff({fmtChunk({1, 1, 8000, 8}), dataChunk(std::vector<uint8_t>(800, 200))});
    writeFile(root / "sounds/step.wav", std::string(wav.begin(), wav.end()));
    writeFile(root / "sounds/broken.wav", "RIFF");
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
};

TEST_F(ClipLibraryTest, ResolvesSynthNamesAndWavPathsAndDecodesEachOnce) {
  ClipLibrary library(root);
  std::shared_ptr<const AudioClip> beep, again, step;
  ASSERT_EQ(library.get("beep", beep), "");
  EXPECT_FLOAT_EQ(beep->duration(), 0.25f);
  ASSERT_EQ(library.get("beep", again), "");
  EXPECT_EQ(again, beep);
  ASSERT_EQ(library.get("sounds/step.wav", step), "");
  EXPECT_FLOAT_EQ(step->duration(), 0.1f);
}

TEST_F(ClipLibraryTest, UnresolvableNamesSayWhy) {
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {"bep", "unknown sound \"bep\" (not in sounds.json and not a .wav path)"},
      {"sounds/none.wav", (root / "sounds/none.wav").string() + ": cannot open sound file"},
      {"sounds/broken.wav", (root / "sounds/broken.wav").string() + ": not a RIFF/WAVE file"},
      {"../outside.wav", "sound file \"../outside.wav\" must be a path inside the content folder"},
      {"/etc/outside.wav", "sound file \"/etc/outside.wav\" must be a path inside the content folder"},
  };
  ClipLibrary library(root);
  for (const Case& c : cases) EXPECT_EQ(library.check(c.name), c.reason) << c.name;
  EXPECT_EQ(library.check("beep"), "");
}

TEST_F(ClipLibraryTest, ABrokenSoundsFileIsTheReasonEverySynthNameFails) {
  writeFile(root / "sounds.json", R"({"sounds": {"beep": {"waveform": "sine"}}})");
  ClipLibrary library(root);
  const std::string reason = (root / "sounds.json").string() + ": sound \"beep\": field \"frequency\": missing";
  EXPECT_EQ(library.bankError(), reason);
  EXPECT_EQ(library.check("beep"), reason);
  EXPECT_EQ(library.check("sounds/step.wav"), "");
}

}  // namespace
}  // namespace platform
