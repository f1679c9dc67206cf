// Loads every scene, template, sound recipe and cloud setting under the content folder and prints each error.
#include <cstdio>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Synth.h"
#include "platform/cloud/CloudClient.h"
#include "platform/cloud/EmbeddedTransport.h"
#include "platform/core/Log.h"
#include "platform/data/Content.h"

// Collects error strings from the content tree and the separate JSON files into one list, so a
// failed check doesn't stop later ones, and exits with 1 if the list has entries, otherwise 0.
int main(int argc, char** argv) {
  platform::Log::setEchoToStderr(false);
  platform::Content content(argc > 1 ? std::filesystem::path(argv[1]) : platform::Content::defaultRoot());
  // Passes the address of a local, so the pointer is valid only until main returns.
  platform::Content::setCurrent(&content);
  auto errors = content.validateAll();
  // A missing sounds.json is skipped, not reported; an empty string from load means success.
  if (std::filesystem::exists(content.root() / "sounds.json")) {
    platform::SoundBank bank;
    if (auto err = platform::SoundBank::load(content.root() / "sounds.json", bank); !err.empty()) errors.push_back(err);
  }
  if (std::filesystem::exists(content.root() / "remote_config.json")) {
    if (auto err = platform::EmbeddedTransport::checkFile(content.root() / "remote_config.json"); !err.empty())
      errors.push_back(err);
  }
  platform::CloudSettings cloud;
  // Unlike the two files above, cloud.json has no existence check here, so the loader decides how
  // a missing one is treated.
  if (auto err = platform::loadCloudSettings(content.root() / "cloud.json", cloud); !err.empty()) errors.push_back(err);
  for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  // The summary goes to stdout and the errors to stderr, so scripts can capture them separately.
  std::printf("%zu scenes, %zu templates, %zu errors\n", content.sceneNames().size(), content.templateNames().size(),
              errors.size());
  return errors.empty() ? 0 : 1;
}
