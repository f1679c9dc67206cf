// Loads every scene, template, sound recipe and cloud setting under the content folder and prints each error.
#include <cstdio>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/audio/Synth.h"
#include "platform/cloud/CloudClient.h"
#include "platform/cloud/EmbeddedTransport.h"
#include "platform/core/Log.h"
#include "platform/data/Content.h"

namespace {

// --render-clip NAME FILE.wav: a sound as the game makes it, to listen to and measure.
int renderClip(const std::filesystem::path& contentRoot, const std::string& name, const std::filesystem::path& file) {
  platform::ClipLibrary library(contentRoot);
  std::shared_ptr<const platform::AudioClip> clip;
  std::string err = library.get(name, clip);
  if (err.empty()) err = platform::saveWav(file, *clip);
  if (!err.empty()) {
    std::fprintf(stderr, "crowdrun_validate: %s\n", err.c_str());
    return 1;
  }
  const platform::ClipLevels levels = platform::measureLevels(*clip);
  std::printf("%s: %.2f s, %d Hz, peak %.1f dBFS, RMS %.1f dBFS, %zu clipped samples, written to %s\n", name.c_str(),
              double(clip->duration()), clip->sampleRate, levels.peakDb, levels.rmsDb, levels.clipped,
              file.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::Log::setEchoToStderr(false);
  if (argc >= 2 && std::string(argv[1]) == "--render-clip") {
    if (argc != 4 && argc != 5) {
      std::fprintf(stderr, "usage: crowdrun_validate --render-clip NAME FILE.wav [CONTENT_DIR]\n");
      return 2;
    }
    return renderClip(argc == 5 ? std::filesystem::path(argv[4]) : platform::Content::defaultRoot(), argv[2], argv[3]);
  }
  platform::Content content(argc > 1 ? std::filesystem::path(argv[1]) : platform::Content::defaultRoot());
  platform::Content::setCurrent(&content);
  auto errors = content.validateAll();
  if (std::filesystem::exists(content.root() / "sounds.json")) {
    platform::SoundBank bank;
    if (auto err = platform::SoundBank::load(content.root() / "sounds.json", bank); !err.empty()) errors.push_back(err);
  }
  if (std::filesystem::exists(content.root() / "remote_config.json")) {
    if (auto err = platform::EmbeddedTransport::checkFile(content.root() / "remote_config.json"); !err.empty())
      errors.push_back(err);
  }
  platform::CloudSettings cloud;
  if (auto err = platform::loadCloudSettings(content.root() / "cloud.json", cloud); !err.empty()) errors.push_back(err);
  for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  std::printf("%zu scenes, %zu templates, %zu errors\n", content.sceneNames().size(), content.templateNames().size(),
              errors.size());
  return errors.empty() ? 0 : 1;
}
